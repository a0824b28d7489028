#include "realmat_detail.h"
#include "gone.h"
