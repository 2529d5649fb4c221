/* The public header compiles as C. */
#include "dmitable.h"
