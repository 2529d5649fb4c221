// Seeding the simulated BMC's state from a fixture: one function per
// fixture section, each writing its tables inside the seeding transaction.
// Each throws bmcsim::Error naming what it refused.

#ifndef BMCSIM_SEED_H
#define BMCSIM_SEED_H

#include "sim/db.h"
#include "sim/fixture.h"

namespace bmcsim {

void seed_device(Database &db, const json &fixture);  // device, chassis, boot flags, FRU
void seed_users(Database &db, const json &fixture);   // after the LAN channels
void seed_sel(Database &db, const json &fixture);
void seed_sensors(Database &db, const json &fixture);   // sensors and their SDRs
void seed_lan(Database &db, const json &fixture);       // interfaces, bond, channels
void seed_alerting(Database &db, const json &fixture);  // destinations, SMTP, PEF, policies
void seed_dns(Database &db, const json &fixture);
void seed_services(Database &db, const json &fixture);  // services, time zone, dual image

// The FRU inventory area (IPMI FRU format) of one fixture "fru" entry.
Bytes build_fru(const json &fru);

}  // namespace bmcsim

#endif  // BMCSIM_SEED_H
