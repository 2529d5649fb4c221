// The interop library on the export renderer of the CIM-XML front (see
// indicationlink.h).

#include "indicationlink.h"

#include <cstdlib>
#include <cstring>

#include "cimxml/export.h"
#include "debuglog.h"

int vyr_generate_indication_response(const CMPIInstance *indication, char **text) {
  if (!text) return -1;
  *text = nullptr;
  // No exception, such as std::bad_alloc, may cross the C interface; it becomes -1 with *text
  // still null.
  try {
    const std::string request =
        cimxml::export_request(indication, cimxml::next_export_message_id());
    // An empty request means that the instance could not be rendered.
    if (request.empty()) return -1;
    *text = strdup(request.c_str());
    // strdup allocates with malloc, matching the caller's free, and returns null when memory runs
    // out.
    return *text ? 0 : -1;
  } catch (...) {
    return -1;
  }
}

int vyr_send_indications(const char *url, const char *text) {
  if (!url || !text) return -1;
  try {
    cimxml::PostResult result = cimxml::post_export_request(url, text);
    if (result.delivered) return 0;
    IDBG_LINUXAPP_DbgOut(132, "[IndicationLink]indication to %s not delivered: %s", url,
                         result.problem.c_str());
  } catch (...) {
    IDBG_LINUXAPP_DbgOut(132, "[IndicationLink]indication to %s not delivered", url);
  }
  // Both failure paths end here, after logging.
  return -1;
}
