/* The public headers compile as C. */
#include "fwflash.h"
#include "fwupdate.h"
