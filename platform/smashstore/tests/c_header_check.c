/* Compiling this file as C checks that the public header is C and that the
   records keep the byte layouts their callers read. */
#include <smashstore.h>
#include <stddef.h>

/* These checks run while the file is compiled: a record whose layout moves stops the build. An
   offset catches a field that was inserted or resized before it, and a size catches growth at the
   end. Here number_e starts at 900 and leaves 64 bytes to the end at 964. */
_Static_assert(sizeof(ipmi_session_info) == 964, "ipmi_session_info size");
_Static_assert(offsetof(ipmi_session_info, user_name) == 132, "user name offset");
_Static_assert(offsetof(ipmi_session_info, number_e) == 900, "number text E offset");
_Static_assert(sizeof(device) == 528, "device size");
_Static_assert(offsetof(device, identifier) == 256, "identifier offset");
_Static_assert(offsetof(device, requested_state) == 516, "requested state offset");
/* operational_status and percent_complete lie 520 - 264 = 256 bytes apart. */
_Static_assert(sizeof(concretejob) == 528, "concretejob size");
_Static_assert(offsetof(concretejob, operational_status) == 264, "operational status offset");
_Static_assert(offsetof(concretejob, percent_complete) == 520, "percent complete offset");
_Static_assert(sizeof(error_info) == 276, "error_info size");
_Static_assert(offsetof(error_info, error_source) == 12, "error source offset");
_Static_assert(offsetof(error_info, cim_status_code) == 272, "status code offset");
/* event_data3 at 44 leaves four bytes to the end at 48. */
_Static_assert(sizeof(sel_record) == 48, "sel_record size");
_Static_assert(offsetof(sel_record, generator_id) == 12, "generator id offset");
_Static_assert(offsetof(sel_record, event_data3) == 44, "event data 3 offset");
/* The destination takes up at most the second half of the record, bytes 256 to 511. */
_Static_assert(sizeof(listener_destination) == 512, "listener_destination size");
_Static_assert(offsetof(listener_destination, destination) == 256, "destination offset");
_Static_assert(sizeof(indication_filter_cimxml) == 780, "indication_filter_cimxml size");
_Static_assert(offsetof(indication_filter_cimxml, event_severity) == 776, "severity offset");
_Static_assert(sizeof(indication_service) == 276, "indication_service size");
_Static_assert(sizeof(MessageID) == 516, "MessageID size");
/* The terminate sequence has 780 - 524 = 256 bytes up to the end. */
_Static_assert(sizeof(textSAP) == 780, "textSAP size");
_Static_assert(offsetof(textSAP, session_terminate_sequence) == 524, "terminate sequence offset");
_Static_assert(sizeof(trs) == 532, "trs size");
_Static_assert(offsetof(trs, redirection_service_type) == 528, "service type offset");
_Static_assert(sizeof(req_state_change) == 772, "req_state_change size");
_Static_assert(offsetof(req_state_change, key_value) == 516, "key value offset");
_Static_assert(sizeof(ip_assignment_settingdata) == 516, "ip_assignment_settingdata size");
/* The gateway has 1544 - 1288 = 256 bytes up to the end, so a change to any field before it shows
   in its offset. */
_Static_assert(sizeof(static_ip_assignment_settingdata) == 1544, "static IP row size");
_Static_assert(offsetof(static_ip_assignment_settingdata, ipv6_gateway) == 1288,
               "IPv6 gateway offset");
