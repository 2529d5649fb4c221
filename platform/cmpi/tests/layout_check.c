/* Compiling this file as C runs the layout checks of the CMPI header. */
#include <cmpimacs.h>

_Static_assert(CMPI_uint16A == 0x2090, "uint16 array code");
_Static_assert(CMPI_stringA == 0x3600, "string array code");
_Static_assert(CMPI_integerString == 0x16F0 && CMPI_nameString == 0x1E00, "value-string codes");
_Static_assert(CMPI_classNameString == CMPI_chars, "classNameString equals chars");
