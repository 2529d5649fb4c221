// The CIM-XML exchange (see wbemclient.h): a request rendered with the
// shared DSP0201 writer, posted with libcurl to http://<host>:<port>/cimom,
// and the answer read back into records.
//
// Every exchange is bounded: the connection and the whole request by the
// client's time-out, and the answer by kMaxAnswer bytes, so a server that
// stalls or floods cannot hold or exhaust the caller.  The password goes
// only to libcurl's Basic authentication and is wiped when the client is
// freed.

#include <arpa/inet.h>
#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <mutex>
#include <optional>
#include <string>

#include "cimxml/xml_doc.h"
#include "cimxml/xml_writer.h"
#include "dsp0201.h"
#include "records.h"

// Sends each CIM operation as one XML POST and turns the reply into C records. The public
// operations run inside guarded, build their body with request, and pass it to exchange, which
// posts it and picks out the method's response. The records are then read from that response by
// named_instances or read_instance_path. A failure travels as a CIMError until report gives it to
// the caller. The client object holds settings alone, so no connection is kept between calls.
struct CIMClient {
  std::string host, name_space, user, password;
  int port = 0;
  long timeout = 0;
  ~CIMClient() {
    // explicit_bzero is used because a compiler may drop a plain memset on memory that is about to
    // be freed. The destructor body runs before the string member releases its buffer.
    if (!password.empty()) explicit_bzero(password.data(), password.size());
  }
};

namespace {

namespace xml = cimxml::xml;

constexpr long kDefaultTimeout = 600;
// Caps the connection phase; a shorter client time-out takes precedence in post.
constexpr long kConnectTimeout = 10;
// 16 shifted left by 20 is 16,777,216 bytes.
constexpr std::size_t kMaxAnswer = 16u << 20;
constexpr const char *kFailed = "1";  // CIM_ERR_FAILED

// Letters, digits, dots and hyphens (a name or an IPv4 address), or an IPv6
// address: nothing that could end or change the URL.
bool usable_host(const std::string &host) {
  if (host.empty() || host.size() > 253) return false;
  // Names and IPv4 addresses contain no colon, so one can only mean IPv6: "::1" passes and
  // "host:80" is refused. post relies on the same test to decide on brackets.
  if (host.find(':') != std::string::npos) {
    in6_addr a;
    return inet_pton(AF_INET6, host.c_str(), &a) == 1;
  }
  return std::all_of(host.begin(), host.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-';
  });
}

// What one exchange gave: the IMETHODRESPONSE's IRETURNVALUE (absent for
// an operation that returns nothing), or the error.
struct Answer {
  xml::Doc doc;
  // Points into doc, so it may be read only while this Answer lives.
  const xmlNode *value = nullptr;
  // Answer does not free this; the operation that receives it must pass it to report.
  CIMError *error = nullptr;
};

struct Received {
  std::string body;
  std::string cim_error;  // the CIMError header
  bool too_long = false;
};

size_t keep_body(char *data, size_t size, size_t count, void *user) {
  auto *r = static_cast<Received *>(user);
  const std::size_t n = size * count;
  // libcurl delivers the body in pieces, so the limit is tested against the sum before appending.
  // Returning fewer bytes than offered makes libcurl abort, and too_long tells post why.
  if (r->body.size() + n > kMaxAnswer) {
    r->too_long = true;
    return 0;  // ends the transfer
  }
  r->body.append(data, n);
  return n;
}

size_t keep_header(char *data, size_t size, size_t count, void *user) {
  const std::size_t n = size * count;
  std::string line(data, n);
  constexpr std::string_view kName = "cimerror:";
  // Header names are case-insensitive, so the received side is lower-cased for the comparison.
  if (line.size() > kName.size() &&
      std::equal(kName.begin(), kName.end(), line.begin(),
                 [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); })) {
    line.erase(0, kName.size());
    line.erase(0, line.find_first_not_of(" \t"));
    // The line still carries its CR LF. When nothing but blanks remains, the search gives npos,
    // npos + 1 wraps to 0, and the whole text is erased.
    line.erase(line.find_last_not_of(" \t\r\n") + 1);
    static_cast<Received *>(user)->cim_error = line;
  }
  // Lines of no interest return their full length too, since a short count would end the transfer.
  return n;
}

std::string next_message_id() {
  // The counter is atomic so that calls on different threads take different IDs: 1000, then 1001,
  // and so on.
  static std::atomic<unsigned> counter{1000};
  return std::to_string(counter++);
}

// <CIM><MESSAGE><SIMPLEREQ><IMETHODCALL NAME=method> around the parameters
// that `params` writes.
template <class Params>
std::string request(const CIMClient &c, const char *method, Params params) {
  cimxml::Writer w;
  w.start("CIM");
  w.attribute("CIMVERSION", "2.0");
  w.attribute("DTDVERSION", "2.0");
  w.start("MESSAGE");
  w.attribute("ID", next_message_id());
  w.attribute("PROTOCOLVERSION", "1.0");
  w.start("SIMPLEREQ");
  w.start("IMETHODCALL");
  w.attribute("NAME", method);
  wbem::write_namespace_path(w, c.name_space);
  // IMETHODCALL is still open here, so params must end each element it starts.
  params(w);
  return w.finish();
}

// Leaves IPARAMVALUE open: the caller writes the value and then calls end().
void parameter(cimxml::Writer &w, const char *name) {
  w.start("IPARAMVALUE");
  w.attribute("NAME", name);
}
void flag(cimxml::Writer &w, const char *name, bool value) {
  parameter(w, name);
  w.element("VALUE", value ? "TRUE" : "FALSE");
  w.end();
}
void class_name(cimxml::Writer &w, const char *name, const char *cls) {
  parameter(w, name);
  w.start("CLASSNAME");
  w.attribute("NAME", cls);
  // Closes CLASSNAME; the second end() closes the IPARAMVALUE that parameter opened.
  w.end();
  w.end();
}

std::optional<std::string> post(const CIMClient &c, const char *method, const std::string &body,
                                Received *r) {
  static std::once_flag curl_ready;
  // libcurl's global set-up has to come before the first handle, and call_once keeps concurrent
  // first calls from running it twice.
  std::call_once(curl_ready, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  CURL *curl = curl_easy_init();
  if (!curl) return "libcurl cannot start";
  const bool v6 = c.host.find(':') != std::string::npos;
  const std::string url =
      "http://" + (v6 ? "[" + c.host + "]" : c.host) + ":" + std::to_string(c.port) + "/cimom";
  // Length 0 makes libcurl measure the string itself. Slashes are escaped as well, so "root/cimv2"
  // goes into the CIMObject header as "root%2Fcimv2".
  char *escaped = curl_easy_escape(curl, c.name_space.c_str(), 0);
  curl_slist *headers = nullptr;
  // The bare "Expect:" removes the header libcurl may add by itself for larger bodies, and with it
  // the wait for a 100 Continue answer.
  for (const std::string &h :
       {std::string("Content-Type: application/xml; charset=\"utf-8\""),
        std::string("CIMOperation: MethodCall"), "CIMMethod: " + std::string(method),
        "CIMObject: " + std::string(escaped ? escaped : ""), std::string("Expect:")})
    headers = curl_slist_append(headers, h.c_str());
  curl_free(escaped);
  char error[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http");
  // A redirect is not followed, so it ends as a status other than 200 and is reported below.
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  // Keeps libcurl from using signals for time-outs, which a program with several threads needs.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  // A client time-out of 5 seconds also limits connecting to 5; the default of 600 leaves it at
  // 10.
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, std::min(c.timeout, kConnectTimeout));
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, c.timeout);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  // libcurl keeps this pointer without copying the text, so body must outlive curl_easy_perform.
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, keep_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, r);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, keep_header);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, r);
  if (!c.user.empty()) {
    curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
    curl_easy_setopt(curl, CURLOPT_USERNAME, c.user.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, c.password.c_str());
  }
  const CURLcode rc = curl_easy_perform(curl);
  long status = 0;
  // The status belongs to the handle and has to be read before the clean-up.
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  const std::string where = " (" + c.host + " port " + std::to_string(c.port) + ")";
  // Tested ahead of rc, because stopping an overlong answer also makes rc an error, and its text
  // would hide the real cause.
  if (r->too_long) return "the answer is longer than " + std::to_string(kMaxAnswer) + " bytes";
  // libcurl does not fill the buffer for each failure, so the general text for the code stands in
  // when it is empty.
  if (rc != CURLE_OK) return std::string(error[0] ? error : curl_easy_strerror(rc)) + where;
  if (status != 200)
    return "the CIM server answered HTTP " + std::to_string(status) +
           (r->cim_error.empty() ? "" : " (" + r->cim_error + ")") + where;
  return std::nullopt;
}

// Posts the call and finds its IMETHODRESPONSE.
Answer exchange(const CIMClient &c, const char *method, const std::string &body) {
  Answer a;
  Received r;
  if (auto problem = post(c, method, body, &r)) {
    a.error = wbem::make_error(kFailed, *problem);
    return a;
  }
  try {
    a.doc = xml::parse(r.body);
  } catch (const std::bad_alloc &) {
    // Passed on so that guarded reports a lack of memory instead of blaming the server's answer.
    throw;
  } catch (...) {
    a.error = wbem::make_error(kFailed, "the CIM server's answer is not XML");
    return a;
  }
  const xmlNode *root = xmlDocGetRootElement(a.doc.get());
  // A missing level is carried along as null, so the single test of response below covers a wrong
  // root as well as an absent MESSAGE or SIMPLERSP.
  const xmlNode *response = xml::child(
      xml::child(xml::is(root, "CIM") ? xml::child(root, "MESSAGE") : nullptr, "SIMPLERSP"),
      "IMETHODRESPONSE");
  if (!response || xml::attribute(response, "NAME").value_or("") != method) {
    a.error = wbem::make_error(
        kFailed, std::string("the CIM server's answer holds no ") + method + " response");
  } else if (const xmlNode *e = xml::child(response, "ERROR")) {
    a.error = wbem::make_error(xml::attribute(e, "CODE").value_or(kFailed),
                               xml::attribute(e, "DESCRIPTION").value_or(""));
  } else {
    // Stays null when the response has no IRETURNVALUE, which is not an error at this point.
    a.value = xml::child(response, "IRETURNVALUE");
  }
  return a;
}

// Hands an error to the caller, or frees it.
void report(CIMError *e, CIMError **error) {
  if (error)
    *error = e;
  else
    Free_Error(e);
}

// The named instances of an IRETURNVALUE: each `wrapper` element holds the
// object's path (`path`, read with read_instance_path) and its INSTANCE.
CIMNamedInstance *named_instances(const Answer &a, const char *wrapper, const char *path,
                                  CIMError **error) {
  CIMNamedInstance *head = nullptr;
  // Takes over the list once it has a first element. From then on, an early return or an exception
  // frees what was gathered so far.
  wbem::NamedInstancePtr owner;
  wbem::Chain<CIMNamedInstance> chain(&head);
  for (const xmlNode *item : xml::elements(a.value)) {
    if (!xml::is(item, wrapper)) continue;
    wbem::NamedInstancePtr one(wbem::zeroed<CIMNamedInstance>());
    one->instanceName = wbem::read_instance_path(xml::child(item, path));
    one->instance = wbem::read_instance(xml::child(item, "INSTANCE"));
    // One malformed item fails the whole call; a shortened list would look like a complete answer.
    if (!one->instanceName || !one->instance) {
      report(wbem::make_error(kFailed, std::string("the CIM server sent a malformed ") + wrapper),
             error);
      return nullptr;
    }
    chain.append(one.release());
    if (!owner) owner.reset(head);
  }
  return owner.release();
}

template <class F>
auto guarded(CIMError **error, F body) noexcept -> decltype(body()) {
  // Cleared first, so that a NULL result with *error still NULL means there was nothing to return.
  if (error) *error = nullptr;
  // No exception may leave through the C interface. An error already stored is freed before it is
  // replaced, and if building the new one throws too, *error stays NULL.
  try {
    return body();
  } catch (...) {
    if (error) {
      Free_Error(*error);
      *error = nullptr;
      try {
        *error = wbem::make_error(kFailed, "out of memory");
      } catch (...) {
      }
    }
    return nullptr;
  }
}

}  // namespace

CIMClient *client_Configuration(const char *host, int port, const char *name_space, int timeout,
                                const char *user, const char *password) {
  try {
    if (!host || !usable_host(host) || port < 1 || port > 65535 || !name_space || !*name_space)
      return nullptr;
    auto *c = new CIMClient;
    c->host = host;
    c->port = port;
    c->name_space = name_space;
    // Zero and negative values both select the default.
    c->timeout = timeout > 0 ? timeout : kDefaultTimeout;
    // Without a user the password is not stored, and post then sets no login.
    if (user && *user) {
      c->user = user;
      c->password = password ? password : "";
    }
    return c;
  } catch (...) {
    return nullptr;
  }
}

void Free_client_Configuration(CIMClient *client) { delete client; }

CIMNamedInstance *CIM_EnumerateInstances(CIMClient *client, const char *cls, CIMError **error) {
  // The return type is spelled out because the body returns both nullptr and a typed pointer,
  // which deduction would reject.
  return guarded(error, [&]() -> CIMNamedInstance * {
    if (!client || !cls || !*cls) {
      report(wbem::make_error(kFailed, "no client or no class"), error);
      return nullptr;
    }
    const std::string body = request(*client, "EnumerateInstances", [&](cimxml::Writer &w) {
      class_name(w, "ClassName", cls);
      // LocalOnly false asks for inherited properties, and DeepInheritance true for those that
      // subclasses add.
      flag(w, "LocalOnly", false);
      flag(w, "DeepInheritance", true);
      flag(w, "IncludeQualifiers", false);
      flag(w, "IncludeClassOrigin", false);
    });
    Answer a = exchange(*client, "EnumerateInstances", body);
    if (a.error) {
      report(a.error, error);
      return nullptr;
    }
    // This operation names instances by a bare INSTANCENAME, so nameSpace is NULL in the results;
    // the INSTANCEPATH read for associators carries a namespace.
    return named_instances(a, "VALUE.NAMEDINSTANCE", "INSTANCENAME", error);
  });
}

CIMNamedInstance *CIM_Associators(CIMClient *client, const CIMInstanceName *name,
                                  const char *association_class, const char *result_class,
                                  CIMError **error) {
  return guarded(error, [&]() -> CIMNamedInstance * {
    if (!client || !name) {
      report(wbem::make_error(kFailed, "no client or no instance name"), error);
      return nullptr;
    }
    const std::string body = request(*client, "Associators", [&](cimxml::Writer &w) {
      parameter(w, "ObjectName");
      wbem::write_instance_name(w, *name);
      w.end();
      // A NULL filter is left out of the request altogether.
      if (association_class) class_name(w, "AssocClass", association_class);
      if (result_class) class_name(w, "ResultClass", result_class);
      flag(w, "IncludeQualifiers", false);
      flag(w, "IncludeClassOrigin", false);
    });
    Answer a = exchange(*client, "Associators", body);
    if (a.error) {
      report(a.error, error);
      return nullptr;
    }
    return named_instances(a, "VALUE.OBJECTWITHPATH", "INSTANCEPATH", error);
  });
}

CIMInstanceName *CIM_CreateInstance(CIMClient *client, const CIMInstance *instance,
                                    CIMError **error) {
  return guarded(error, [&]() -> CIMInstanceName * {
    if (!client || !instance) {
      report(wbem::make_error(kFailed, "no client or no instance"), error);
      return nullptr;
    }
    const std::string body = request(*client, "CreateInstance", [&](cimxml::Writer &w) {
      parameter(w, "NewInstance");
      wbem::write_instance(w, *instance);
      w.end();
    });
    Answer a = exchange(*client, "CreateInstance", body);
    if (a.error) {
      report(a.error, error);
      return nullptr;
    }
    // Unlike an enumeration, which may be empty, a creation must yield a name, so a missing or
    // unreadable one counts as a failure.
    CIMInstanceName *created = wbem::read_instance_path(xml::child(a.value, "INSTANCENAME"));
    if (!created)
      report(wbem::make_error(kFailed, "the CIM server answered no INSTANCENAME"), error);
    return created;
  });
}
