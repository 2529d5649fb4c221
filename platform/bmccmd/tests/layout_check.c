/* The command library's header compiles as C with its layout checks. */
#include "libbmccmd.h"
