/* The public header compiles as C. */
#include "fwversion.h"
