/* The public header compiles as C. */
#include "virtmedia.h"
