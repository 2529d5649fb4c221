// Export requests: rendering and posting (see cimxml/export.h).

#include "cimxml/export.h"

#include <curl/curl.h>

#include <atomic>
#include <mutex>

#include "cimxml/xml_writer.h"
#include "encode.h"

namespace cimxml {

namespace {

// Renders an indication as an export message and posts such a message over HTTP with libcurl.
// export_request() makes the body and reports failure as an empty string; post_export_request()
// sends a body and judges the result by transfer, status and answer text, in that order.
// keep_answer() gathers the answer for that last test, up to 64 KiB, yet returns the full chunk
// size, because libcurl aborts a transfer whose callback reports fewer bytes.
size_t keep_answer(char* data, size_t size, size_t count, void* user) {
  auto* answer = static_cast<std::string*>(user);
  constexpr std::size_t kKept = 64 * 1024;  // enough to see an ERROR element
  const std::size_t n = size * count;
  if (answer->size() < kKept) answer->append(data, std::min(n, kKept - answer->size()));
  return n;
}

}  // namespace

std::string export_request(const CMPIInstance* indication, std::string_view message_id) {
  if (!indication || !indication->ft) return "";
  try {
    Writer w;
    w.start("CIM");
    w.attribute("CIMVERSION", "2.0");
    w.attribute("DTDVERSION", "2.0");
    w.start("MESSAGE");
    w.attribute("ID", message_id);
    w.attribute("PROTOCOLVERSION", "1.0");
    w.start("SIMPLEEXPREQ");
    w.start("EXPMETHODCALL");
    w.attribute("NAME", "ExportIndication");
    w.start("EXPPARAMVALUE");
    w.attribute("NAME", "NewIndication");
    write_instance(w, indication, std::nullopt);
    // The elements opened above are not ended one by one; this code relies on finish() to close
    // them.
    return w.finish();
  } catch (...) {
    return "";
  }
}

std::string next_export_message_id() {
  static std::atomic<unsigned long> next{1000};
  // The atomic increment gives concurrent callers different IDs. The first is "1000", and the
  // count starts there again in a new process.
  return std::to_string(next++);
}

PostResult post_export_request(const std::string& url, const std::string& body,
                               const PostLimits& limits) {
  static std::once_flag curl_ready;
  // Global setup must happen once, before the first handle; call_once also makes threads that
  // arrive meanwhile wait for it.
  std::call_once(curl_ready, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  CURL* curl = curl_easy_init();
  if (!curl) return {false, "libcurl cannot start"};
  curl_slist* headers = nullptr;
  // "Expect:" with no value removes the Expect: 100-continue header libcurl may add, and with it
  // the wait for an interim answer.
  for (const char* h : {"Content-Type: application/xml; charset=\"utf-8\"",
                        "CIMExport: MethodRequest", "CIMExportMethod: ExportIndication", "Expect:"})
    headers = curl_slist_append(headers, h);
  std::string answer;
  char error[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  // Keeps libcurl from using signals for timeouts, which is needed where several threads run.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, limits.connect_seconds);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, limits.total_seconds);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  // libcurl keeps this pointer without copying, so body must stay unchanged until the transfer is
  // over. The explicit size means it is not measured by a terminating zero.
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, keep_answer);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
  const CURLcode rc = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  if (rc != CURLE_OK) return {false, error[0] ? error : curl_easy_strerror(rc)};
  if (status != 200) return {false, "the listener answered HTTP " + std::to_string(status)};
  if (answer.find("<ERROR") != std::string::npos)
    return {false, "the listener answered with an ERROR element"};
  return {true, ""};
}

}  // namespace cimxml
