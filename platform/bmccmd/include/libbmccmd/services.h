/*
 * libbmccmd: the BMC's own services — the network service configuration,
 * the time zone and the dual firmware image.
 */
#ifndef LIBBMCCMD_SERVICES_H
#define LIBBMCCMD_SERVICES_H

#include "libbmccmd/session.h"

/* Service masks: bit n for service n of the BMC's service list.  The
   service id of a reply and request is its mask. */
#define LIBIPMI_SERVICE_WEB 0x01
#define LIBIPMI_SERVICE_KVM 0x02
#define LIBIPMI_SERVICE_CD_MEDIA 0x04
#define LIBIPMI_SERVICE_FD_MEDIA 0x08
#define LIBIPMI_SERVICE_HD_MEDIA 0x10
#define LIBIPMI_SERVICE_SSH 0x20
#define LIBIPMI_SERVICE_TELNET 0x40

#define LIBIPMI_SERVICE_IFNAME_SIZE 17

/* A service's configuration, the reply of the get (37 bytes; the callers
   provide 48). */
typedef struct LIBIPMI_PACKED ServiceConf_T {
  uint8_t CompletionCode;
  uint32_t ServiceID;
  uint8_t CurrentState;                            /* 1 enabled, 0 disabled */
  char InterfaceName[LIBIPMI_SERVICE_IFNAME_SIZE]; /* NUL-terminated */
  uint32_t NonSecureAccessPort;
  uint32_t SecureAccessPort;
  uint32_t SessionInactivityTimeout; /* seconds */
  uint8_t MaxAllowSession;
  uint8_t CurrentActiveSession;
} ServiceConf_T;
LIBIPMI_LAYOUT(ServiceConf_T, 37);
LIBIPMI_FIELD_AT(ServiceConf_T, ServiceID, 1);
LIBIPMI_FIELD_AT(ServiceConf_T, CurrentState, 5);
LIBIPMI_FIELD_AT(ServiceConf_T, InterfaceName, 6);
LIBIPMI_FIELD_AT(ServiceConf_T, NonSecureAccessPort, 23);
LIBIPMI_FIELD_AT(ServiceConf_T, SecureAccessPort, 27);
LIBIPMI_FIELD_AT(ServiceConf_T, SessionInactivityTimeout, 31);
LIBIPMI_FIELD_AT(ServiceConf_T, MaxAllowSession, 35);
LIBIPMI_FIELD_AT(ServiceConf_T, CurrentActiveSession, 36);

/* A change of a service's configuration (36 bytes). */
typedef struct LIBIPMI_PACKED ServiceConfRequest_T {
  uint32_t ServiceID;
  uint8_t Enable; /* 1 enable, 0 disable */
  char InterfaceName[LIBIPMI_SERVICE_IFNAME_SIZE];
  uint32_t NonSecureAccessPort;
  uint32_t SecureAccessPort;
  uint32_t SessionInactivityTimeout;
  uint8_t MaxAllowSession;
  uint8_t CurrentActiveSession;
} ServiceConfRequest_T;
LIBIPMI_LAYOUT(ServiceConfRequest_T, 36);
LIBIPMI_FIELD_AT(ServiceConfRequest_T, InterfaceName, 5);
LIBIPMI_FIELD_AT(ServiceConfRequest_T, NonSecureAccessPort, 22);
LIBIPMI_FIELD_AT(ServiceConfRequest_T, SecureAccessPort, 26);
LIBIPMI_FIELD_AT(ServiceConfRequest_T, SessionInactivityTimeout, 30);
LIBIPMI_FIELD_AT(ServiceConfRequest_T, MaxAllowSession, 34);

#define LIBIPMI_TIME_ZONE_SIZE 64
#define LIBIPMI_FW_VERSION_SIZE 32

BMC_BEGIN_C

/* One service's configuration by its mask (a mask naming no single known
   service: 0xCC).  (Protocol services, KVM and media redirection.) */
BMC_EXPORT int LIBIPMI_HL_ZOQGetServiceConf(IPMISession *session, uint32_t service_mask,
                                            ServiceConf_T *conf, int timeout);

/* Changes a service.  Enable and the session time-out are always taken; an
   interface name, port or session limit of 0 (or an empty name) leaves the
   current value, since the callers send 0 for the fields a service does not
   use; the active-session count is the BMC's own and is not taken.
   (Protocol services, KVM redirection.) */
BMC_EXPORT int LIBIPMI_HL_ZOQSetServiceConf(IPMISession *session,
                                            const ServiceConfRequest_T *request, int timeout);

/* The BMC's time zone text, for example "GMT+5:30" (at most 63 characters
   are kept; an empty text: 0xCC).  (Time service.) */
BMC_EXPORT int LIBIPMI_HL_ZOQSetTimeZone(IPMISession *session, const char *zone, int timeout);

/* Dual firmware image.  On a BMC with a single image every one of these
   fails with 0xC1, so the boot-selector get (session and time-out only, as
   its callers pass it) answers 0 exactly when the BMC has a dual image.
   Selectors: 0 automatic (the newer image), 1 image 1, 2 image 2.  A boot
   selector other than the active image leaves a reboot pending (reboot
   status 1).  (Firmware identity, boot order; the others our own.) */
BMC_EXPORT int LIBIPMI_HL_ZOQGetDualImage_FWBootSelector(IPMISession *session, int timeout);
BMC_EXPORT int LIBIPMI_HL_ZOQSetDualImage_FWBootSelector(IPMISession *session, uint8_t selector,
                                                         int timeout);
BMC_EXPORT int LIBIPMI_HL_ZOQGetDualImage_FWUploadSelector(IPMISession *session, uint8_t *selector,
                                                           int timeout);
BMC_EXPORT int LIBIPMI_HL_ZOQSetDualImage_FWUploadSelector(IPMISession *session, uint8_t selector,
                                                           int timeout);
BMC_EXPORT int LIBIPMI_HL_ZOQGetDualImage_RebootStatus(IPMISession *session, uint8_t *status,
                                                       int timeout);
BMC_EXPORT int LIBIPMI_HL_ZOQGetDualImage_CurActiveImg(IPMISession *session, uint8_t *image,
                                                       int timeout);
/* The firmware version of image 1 or 2 as text (LIBIPMI_FW_VERSION_SIZE
   bytes). */
BMC_EXPORT int LIBIPMI_HL_ZOQGetDualImage_GetFWVersion(IPMISession *session, uint8_t image,
                                                       char *version, int timeout);

/* IPMI Cold Reset: the BMC restarts, on the firmware in its flash.  An
   image written into a flash area (libfwflash's /mnt/flash/image<n>.fwx)
   is that image's version from then on.  A dual-image BMC boots the image
   its boot selector names (automatic: the newer of the two, or the one it
   ran when neither is newer), a single-image BMC its one image; Get Device
   ID then reports the booted version "MAJOR.MINOR.AUX" (kept as it was when
   the version is not of that form), and no reboot is pending.  (Firmware
   update.) */
BMC_EXPORT int IPMICMD_ColdReset(IPMISession *session, int timeout);

BMC_END_C

#endif /* LIBBMCCMD_SERVICES_H */
