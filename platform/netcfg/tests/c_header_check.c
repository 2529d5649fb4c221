/* The public headers compile as C. */
#include "netcfg.h"
#include "tcpports.h"
