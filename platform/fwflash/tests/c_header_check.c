/* The public header compiles as C. */
#include "fwflash.h"
