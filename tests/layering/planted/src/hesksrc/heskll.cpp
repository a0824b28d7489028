#include "rfunc.h"
#include "likehood.h"
#include "realmat_detail.h"
  // #include "mcmc.h" in a comment is not an include
