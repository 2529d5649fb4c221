/*
 * libclassquery: maps a class whose name carries a prefix other than the
 * standard one to the provider name that serves it.  The map is the file
 * /etc/classquery.conf under the system root, one "<ClassName> <provider
 * name>" per line ('#' starts a comment); class names compare ignoring case.
 * The entry libraries and the instance-array lookup open this library per
 * request and use the provider name unchanged in the operation's symbol.
 */
#ifndef CLASSQUERY_H
#define CLASSQUERY_H

#include <cmpift.h>

#include "bmc/export.h"

BMC_BEGIN_C

/* Writes the provider name for the path's class into buffer (256 bytes) and
   returns 0; returns -1 with the buffer untouched when the class is not
   mapped or the arguments are missing. */
BMC_EXPORT int vyr_get_classname_for_arbitrary_prefix(const CMPIBroker *broker,
                                                      const CMPIObjectPath *path, char *buffer);

BMC_END_C

#endif /* CLASSQUERY_H */
