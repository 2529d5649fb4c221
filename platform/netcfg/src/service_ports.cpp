// The BMC's service ports by service name (see service_ports.h).

#include "service_ports.h"

#include "local_session.h"

namespace netcfg {
namespace {

// A service of the BMC's service list, and the names of its two ports.
struct ServiceNames {
  uint32_t mask;
  const char *nonsecure;
  const char *secure;  // nullptr: the service has no secure port
};

constexpr ServiceNames kServices[] = {
    {LIBIPMI_SERVICE_WEB, "http", "https"},
    {LIBIPMI_SERVICE_KVM, "kvm", "kvm-secure"},
    {LIBIPMI_SERVICE_CD_MEDIA, "cd-media", "cd-media-secure"},
    {LIBIPMI_SERVICE_FD_MEDIA, "fd-media", "fd-media-secure"},
    {LIBIPMI_SERVICE_HD_MEDIA, "hd-media", "hd-media-secure"},
    {LIBIPMI_SERVICE_SSH, "ssh", nullptr},
    {LIBIPMI_SERVICE_TELNET, "telnet", nullptr},
};

}  // namespace

bool enabled_service_ports(std::vector<ServicePort> *ports) {
  LocalSession session;
  if (!session.open()) return false;
  for (const auto &service : kServices) {
    ServiceConf_T conf{};
    if (LIBIPMI_HL_ZOQGetServiceConf(session.get(), service.mask, &conf, kTimeout) != 0)
      return false;
    if (conf.CurrentState != 1) continue;
    const uint32_t nonsecure = conf.NonSecureAccessPort, secure = conf.SecureAccessPort;
    if (nonsecure && nonsecure <= 0xFFFF)
      ports->push_back({service.nonsecure, static_cast<int>(nonsecure)});
    if (service.secure && secure && secure <= 0xFFFF)
      ports->push_back({service.secure, static_cast<int>(secure)});
  }
  return true;
}

}  // namespace netcfg
