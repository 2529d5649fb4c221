/* The public headers compile as C. */
#include "zoqhooks.h"
