/*
 * A provider library registered for a class but built without the factory
 * its registration names: the object manager must report it by name.
 */
#include <cmpift.h>

CMPI_EXPORT int OmNoFactory_Version(void) { return 1; }
