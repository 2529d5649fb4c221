// The BMC's network service configuration (whose changes also rewrite the
// service configuration file, and start or stop the KVM server with the KVM
// service), its time zone and its dual firmware image.

#include <cstring>
#include <string>

#include "cmd/command.h"
#include "sim/kvm_server.h"
#include "sim/services_file.h"
#include "sim/state.h"

namespace bmccmd {
namespace {

// Compares the whole mask and tests no single bits: a value combining two services is unknown
// unless a row holds exactly that value.
bool known_service(Database &db, uint32_t mask) {
  return db.integer("SELECT count(*) FROM services WHERE mask = ?", mask) == 1;
}

bool dual_image(Database &db) { return bmcsim::setting(db, "dual_image_supported") != 0; }

// A dual-image command: refused as an unknown command on a single image.
template <class F>
int dual_image_command(const char *command, IPMISession *session, int timeout, F &&body) {
  // The check runs before the body, so on a single-image BMC a setter stores nothing and even a
  // bad argument is answered with the invalid-command code.
  return run(command, session, timeout, nullptr, [&](Database &db) {
    if (!dual_image(db)) return int{IPMI_CC_INVALID_COMMAND};
    return body(db);
  });
}

// Does the null check for the getters below, which pass their output pointer on untested. The
// setting is narrowed to eight bits.
int read_selector(Database &db, const char *name, uint8_t *out) {
  if (!out) return LIBIPMI_E_FAILED;
  *out = static_cast<uint8_t>(bmcsim::setting(db, name));
  return 0;
}

}  // namespace
}  // namespace bmccmd

using namespace bmccmd;

int LIBIPMI_HL_ZOQGetServiceConf(IPMISession *session, uint32_t service_mask, ServiceConf_T *conf,
                                 int timeout) {
  return run(__func__, session, timeout, conf ? &conf->CompletionCode : nullptr, [&](Database &db) {
    if (!present(conf)) return LIBIPMI_E_FAILED;
    // The column order is a contract with the numbered reads below: inserting a column here shifts
    // every index after it.
    bmcsim::Statement s = db.query(
        "SELECT enabled, interface, nonsecure_port, secure_port, timeout, "
        "max_sessions, active_sessions FROM services WHERE mask = ?",
        service_mask);
    // The lookup doubles as the check of the mask, so this command has no need of known_service.
    if (!s.step()) return int{IPMI_CC_INVALID_DATA_FIELD};
    *conf = ServiceConf_T{};
    conf->ServiceID = service_mask;
    conf->CurrentState = s.integer(0) ? 1 : 0;
    bmcsim::copy_text(conf->InterfaceName, sizeof conf->InterfaceName, s.text(1));
    conf->NonSecureAccessPort = static_cast<uint32_t>(s.integer(2));
    conf->SecureAccessPort = static_cast<uint32_t>(s.integer(3));
    conf->SessionInactivityTimeout = static_cast<uint32_t>(s.integer(4));
    conf->MaxAllowSession = static_cast<uint8_t>(s.integer(5));
    conf->CurrentActiveSession = static_cast<uint8_t>(s.integer(6));
    return 0;
  });
}

// Changes the row in part: the enabled flag and the timeout are written each time, while an empty
// interface name or a zero port or session limit keeps the stored value. The request is read again
// after the command only if that returned 0, which the body does only once its null check has
// passed.
int LIBIPMI_HL_ZOQSetServiceConf(IPMISession *session, const ServiceConfRequest_T *request,
                                 int timeout) {
  int rc = run(__func__, session, timeout, nullptr, [&](Database &db) {
    if (!present(request)) return LIBIPMI_E_FAILED;
    const ServiceConfRequest_T r = *request;  // packed fields, read once
    // The mask is checked first because an UPDATE that matches no row is no error in SQL, and the
    // command would report success having changed nothing.
    if (!known_service(db, r.ServiceID) || r.Enable > 1) return int{IPMI_CC_INVALID_DATA_FIELD};
    // Reads at most one byte less than the field, so a name without a terminator can't run on into
    // the fields after it.
    std::string name(r.InterfaceName, strnlen(r.InterfaceName, sizeof r.InterfaceName - 1));
    uint32_t nonsecure = r.NonSecureAccessPort, secure = r.SecureAccessPort;
    uint32_t session_timeout = r.SessionInactivityTimeout;
    // Each optional value is bound twice, once for the test and once for the assignment, so the
    // arguments must keep the order of the placeholders. A request with nonsecure port 0 and
    // secure port 8443 keeps the first and changes the second. A timeout of 0 is stored as 0.
    db.run(
        "UPDATE services SET enabled = ?, timeout = ?, "
        "interface = CASE WHEN ? = '' THEN interface ELSE ? END, "
        "nonsecure_port = CASE WHEN ? = 0 THEN nonsecure_port ELSE ? END, "
        "secure_port = CASE WHEN ? = 0 THEN secure_port ELSE ? END, "
        "max_sessions = CASE WHEN ? = 0 THEN max_sessions ELSE ? END WHERE mask = ?",
        r.Enable, session_timeout, name, name, nonsecure, nonsecure, secure, secure,
        r.MaxAllowSession, r.MaxAllowSession, uint32_t{r.ServiceID});
    // Has to follow the UPDATE, so that the file is made from the new values.
    bmcsim::write_service_file(db);
    return 0;
  });
  // Once the change is made (and the state's lock released) the KVM server
  // follows it.
  if (rc == 0 && request->ServiceID == LIBIPMI_SERVICE_KVM)
    bmcsim::follow_kvm_service(request->Enable == 1);
  // The answer is that of the stored change; the KVM step does not alter it.
  return rc;
}

int LIBIPMI_HL_ZOQSetTimeZone(IPMISession *session, const char *zone, int timeout) {
  return run(__func__, session, timeout, nullptr, [&](Database &db) {
    if (!present(zone)) return LIBIPMI_E_FAILED;
    // A name longer than LIBIPMI_TIME_ZONE_SIZE - 1 is cut, not refused. Apart from being
    // non-empty, the text is not compared with any list of zones.
    std::string kept(zone, strnlen(zone, LIBIPMI_TIME_ZONE_SIZE - 1));
    if (kept.empty()) return int{IPMI_CC_INVALID_DATA_FIELD};
    bmcsim::put_setting(db, "time_zone", kept);
    return 0;
  });
}

int LIBIPMI_HL_ZOQGetDualImage_FWBootSelector(IPMISession *session, int timeout) {
  return dual_image_command(__func__, session, timeout, [](Database &) { return 0; });
}

int LIBIPMI_HL_ZOQSetDualImage_FWBootSelector(IPMISession *session, uint8_t selector, int timeout) {
  return dual_image_command(__func__, session, timeout, [&](Database &db) {
    // 1 and 2 name an image; 0 names neither and is accepted too.
    if (selector > 2) return int{IPMI_CC_INVALID_DATA_FIELD};
    bmcsim::put_setting(db, "dual_image_boot_selector", selector);
    // A selector naming the other image takes effect at the next BMC reboot.
    long long active = bmcsim::setting(db, "dual_image_active");
    // Worked out anew on every call, so a later choice can withdraw an earlier one: with image 1
    // active, selector 2 sets the flag, and selector 1 or 0 clears it again.
    bmcsim::put_setting(db, "dual_image_reboot_pending", selector != 0 && selector != active);
    return 0;
  });
}

int LIBIPMI_HL_ZOQGetDualImage_FWUploadSelector(IPMISession *session, uint8_t *selector,
                                                int timeout) {
  return dual_image_command(__func__, session, timeout, [&](Database &db) {
    return read_selector(db, "dual_image_upload_selector", selector);
  });
}

int LIBIPMI_HL_ZOQSetDualImage_FWUploadSelector(IPMISession *session, uint8_t selector,
                                                int timeout) {
  return dual_image_command(__func__, session, timeout, [&](Database &db) {
    if (selector > 2) return int{IPMI_CC_INVALID_DATA_FIELD};
    // Only stores the choice; unlike the boot selector it leaves the reboot-pending flag alone.
    bmcsim::put_setting(db, "dual_image_upload_selector", selector);
    return 0;
  });
}

int LIBIPMI_HL_ZOQGetDualImage_RebootStatus(IPMISession *session, uint8_t *status, int timeout) {
  return dual_image_command(__func__, session, timeout, [&](Database &db) {
    // Returns the flag that the boot selector's setter derived, and does not compare the images
    // again.
    return read_selector(db, "dual_image_reboot_pending", status);
  });
}

int LIBIPMI_HL_ZOQGetDualImage_CurActiveImg(IPMISession *session, uint8_t *image, int timeout) {
  return dual_image_command(__func__, session, timeout, [&](Database &db) {
    return read_selector(db, "dual_image_active", image);
  });
}

// No buffer length is passed, so `version` must have room for LIBIPMI_FW_VERSION_SIZE bytes.
int LIBIPMI_HL_ZOQGetDualImage_GetFWVersion(IPMISession *session, uint8_t image, char *version,
                                            int timeout) {
  return dual_image_command(__func__, session, timeout, [&](Database &db) {
    if (!present(version)) return LIBIPMI_E_FAILED;
    // Here 0 is refused, unlike in the selectors, because the number becomes part of the setting's
    // name: image 2 reads "dual_image_version_2", and only 1 and 2 name images.
    if (image != 1 && image != 2) return int{IPMI_CC_INVALID_DATA_FIELD};
    bmcsim::copy_text(version, LIBIPMI_FW_VERSION_SIZE,
                      bmcsim::setting_text(db, "dual_image_version_" + std::to_string(image)));
    return 0;
  });
}
