// The TCP ports the BMC's enabled services are configured on, named after
// the service, read from the simulated BMC's service configuration.

#ifndef NETCFG_SERVICE_PORTS_H
#define NETCFG_SERVICE_PORTS_H

#include <string>
#include <vector>

namespace netcfg {

struct ServicePort {
  std::string name;
  int port;
};

// Every configured port of an enabled service; false when the BMC could not
// be asked.
bool enabled_service_ports(std::vector<ServicePort> *ports);

}  // namespace netcfg

#endif  // NETCFG_SERVICE_PORTS_H
