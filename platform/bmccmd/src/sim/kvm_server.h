// The KVM server follows the KVM service's configuration, as the BMC's
// service manager starts and stops it: once the service is enabled the
// system root's kvmhostd is started, once it is disabled it is stopped,
// through the root's init script /etc/init.d/kvmhostd.sh run by the command
// runner.  Without a root, or in a root without the script, nothing runs.
#ifndef BMCSIM_KVM_SERVER_H
#define BMCSIM_KVM_SERVER_H

namespace bmcsim {

// Starts or stops the root's KVM server.  How that went is the daemon's
// concern, not the configuration's: the result is not reported.
void follow_kvm_service(bool enabled);

}  // namespace bmcsim

#endif  // BMCSIM_KVM_SERVER_H
