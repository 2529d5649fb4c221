/*
 * The CLP service classes' exchanges with the CLP server daemon clpshelld
 * (through libclppacket, see ClpClient.h): its configuration, and the change
 * of a live session's settings.
 */
#ifndef ACCESS_CLPSERVICE_H
#define ACCESS_CLPSERVICE_H

#include <cmpimacs.h>
#include <stdint.h>

#include "ClpClient.h"

BMC_BEGIN_C

/* One live CLP session as CIM_CLPProtocolEndpoint publishes it. */
typedef struct CLPProtocolEndpointRecord {
  char SystemCreationClassName[256];
  char CreationClassName[256];
  char SystemName[256];
  char Name[256];
  char NameFormat[256];
  uint16_t ProtocolIFType;
  char OtherTypeDescription[64];
  char ElementName[256];
  char CurrentDefaultTarget[64];
  uint16_t KeepTime;
  uint8_t WaitBehavior;
  uint16_t OutputFormat;
  uint16_t OutputVerbosity;
  char OutputLanguage[64];
  uint16_t OutputPosition;
  uint16_t OutputOrder;
  uint32_t OutputCount;
  char DisplayOption[64];
} CLPProtocolEndpointRecord;

/* The daemon's configuration reply: 0 with *reply set (its data a
   ClpConfig; free it with cw::clp::free_reply), -2 when the daemon cannot
   be connected or its reply has no data, -1 for every other failure
   (library or function missing, exchange failed, wrong reply type). */
BMC_EXPORT int PH_Get_SMCLPData(SmpPacket **reply);

/* The body of ModifyInstance on a session: checks the changes of the
   modified instance against the reference instance (or, with a property
   list, the listed properties) -- CurrentDefaultTarget (at most 255
   characters), KeepTime (uint16) and OutputFormat (2, 4 or 5) may change --
   and sends the changed ones to the daemon in one request.  0, or -1 with a
   message (512 bytes); a refused property name leaves a message with 0. */
BMC_EXPORT int PH_Modify_CLPProtocolEndpoint(const CMPIBroker *broker,
                                             const CMPIInstance *reference,
                                             const CMPIContext *context, const char **properties,
                                             const CMPIObjectPath *path,
                                             const CLPProtocolEndpointRecord *record,
                                             const CMPIInstance *modified, char *message);

/* Sends the session's flagged settings (mask bits 1 CurrentDefaultTarget,
   2 KeepTime, 8 OutputFormat) to the daemon.  0 when the daemon applied
   them, -1 otherwise. */
BMC_EXPORT int SetPropertyCLPProtocolEndpoint(const ClpSessionRecord *session, uint32_t mask);

BMC_END_C

#ifdef __cplusplus
#include "AccessCommon.h"

namespace mgmt {

// The output settings that a CLP session and the CLP's setting sets publish
// after their texts.
template <class R>
constexpr std::array<cw::Property<R>, 7> kClpOutputSettings = {
    cw::uint16<&R::KeepTime>("KeepTime"),
    cw::uint16<&R::OutputFormat>("OutputFormat"),
    cw::uint16<&R::OutputVerbosity>("OutputVerbosity"),
    cw::uint16<&R::OutputPosition>("OutputPosition"),
    cw::uint16<&R::OutputOrder>("OutputOrder"),
    cw::uint32<&R::OutputCount>("OutputCount"),
    cw::boolean<&R::WaitBehavior>("WaitBehavior"),
};

}  // namespace mgmt
#endif

#endif /* ACCESS_CLPSERVICE_H */
