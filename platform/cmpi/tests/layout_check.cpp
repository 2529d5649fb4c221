// Compiling this file as C++ runs the layout checks of the CMPI header.
#include <cmpimacs.h>

#include <cstddef>

static_assert(offsetof(CMPIBrokerFT, invokeMethod) == 16 + 15 * sizeof(void *));
static_assert(offsetof(CMPIBrokerEncFT, newCMPIError) == 8 + 16 * sizeof(void *));
static_assert(offsetof(CMPIInstanceMIFT, execQuery) == 16 + 7 * sizeof(void *));
static_assert(offsetof(CMPIIndicationMIFT, disableIndications) == 16 + 6 * sizeof(void *));
static_assert(offsetof(CMPIResultFT, returnError) == 8 + 6 * sizeof(void *));
static_assert(offsetof(CMPIObjectPathFT, toString) == 8 + 18 * sizeof(void *));
