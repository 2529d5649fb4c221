// Starting and stopping the root's KVM server (kvm_server.h).

#include "sim/kvm_server.h"

#include <unistd.h>

#include <string>

#include "bmc/command.h"
#include "bmc/sysroot.h"

namespace bmcsim {

void follow_kvm_service(bool enabled) {
  constexpr const char *kScript = "/etc/init.d/kvmhostd.sh";
  const std::string root = bmc_sysroot();
  if (root.empty() || access((root + kScript).c_str(), X_OK) != 0) return;
  bmc_system(enabled ? "/etc/init.d/kvmhostd.sh start" : "/etc/init.d/kvmhostd.sh stop");
}

}  // namespace bmcsim
