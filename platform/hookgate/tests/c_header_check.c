/* The public header compiles as C. */
#include "hookgate.h"
