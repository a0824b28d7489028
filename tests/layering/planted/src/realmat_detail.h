#include "realmat.h"
