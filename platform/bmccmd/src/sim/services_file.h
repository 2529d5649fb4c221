// The simulated BMC's service configuration as its service-configuration
// component publishes it: /conf/svcconf.conf under the system root, written
// from the services table (the one source of both) when the table is seeded
// and after every change, so the file says what the service commands
// answer.
#ifndef BMCSIM_SERVICES_FILE_H
#define BMCSIM_SERVICES_FILE_H

#include "sim/db.h"

namespace bmcsim {

// Rewrites the file from the services table as this connection sees it
// (inside the caller's transaction); throws Error when it cannot be written.
void write_service_file(Database &db);

}  // namespace bmcsim

#endif  // BMCSIM_SERVICES_FILE_H
