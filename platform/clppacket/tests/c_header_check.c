/* Compiling this file as C checks that the public header is C; the header's
   own assertions check the record layouts. */
#include <clppacket.h>

_Static_assert(sizeof(SmpPacket) >= 12, "type, length and data");
