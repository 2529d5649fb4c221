// The CIM-XML walk (see http_walk.h): libcurl for HTTP, libxml2 to read the
// answers.

#include "http_walk.h"

#include <curl/curl.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <stdexcept>

namespace cimbench {

namespace {

std::string namespace_path(const std::string& ns) {
  std::string out = "<LOCALNAMESPACEPATH>";
  std::size_t start = 0;
  while (start <= ns.size()) {
    std::size_t end = ns.find('/', start);
    if (end == std::string::npos) end = ns.size();
    out += "<NAMESPACE NAME=\"" + ns.substr(start, end - start) + "\"/>";
    start = end + 1;
  }
  return out + "</LOCALNAMESPACEPATH>";
}

size_t collect(char* data, size_t size, size_t n, void* out) {
  static_cast<std::string*>(out)->append(data, size * n);
  return size * n;
}

// A parsed answer: whether it holds an ERROR, and the nodes asked for.
class Answer {
 public:
  explicit Answer(const std::string& text)
      : doc_(xmlReadMemory(text.data(), static_cast<int>(text.size()), "a.xml", nullptr,
                           XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING)) {}
  ~Answer() { xmlFreeDoc(doc_); }
  Answer(const Answer&) = delete;
  Answer& operator=(const Answer&) = delete;

  bool ok() const { return doc_ && nodes("//ERROR").empty(); }

  std::vector<xmlNode*> nodes(const char* expression) const {
    std::vector<xmlNode*> out;
    if (!doc_) return out;
    xmlXPathContext* ctx = xmlXPathNewContext(doc_);
    xmlXPathObject* r = xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(expression), ctx);
    if (r && r->nodesetval)
      for (int i = 0; i < r->nodesetval->nodeNr; ++i) out.push_back(r->nodesetval->nodeTab[i]);
    xmlXPathFreeObject(r);
    xmlXPathFreeContext(ctx);
    return out;
  }

  std::string node_text(xmlNode* node) const {
    xmlBuffer* buffer = xmlBufferCreate();
    xmlNodeDump(buffer, doc_, node, 0, 0);
    std::string out(reinterpret_cast<const char*>(xmlBufferContent(buffer)),
                    static_cast<std::size_t>(xmlBufferLength(buffer)));
    xmlBufferFree(buffer);
    return out;
  }

 private:
  xmlDoc* doc_;
};

}  // namespace

Call intrinsic(const std::string& method, const std::string& ns, const std::string& params) {
  return {method, ns,
          "<?xml version=\"1.0\" encoding=\"utf-8\"?><CIM CIMVERSION=\"2.0\" DTDVERSION=\"2.0\">"
          "<MESSAGE ID=\"1\" PROTOCOLVERSION=\"1.0\"><SIMPLEREQ><IMETHODCALL NAME=\"" +
              method + "\">" + namespace_path(ns) + params +
              "</IMETHODCALL></SIMPLEREQ></MESSAGE></CIM>"};
}

std::string class_param(const std::string& cls) {
  return "<IPARAMVALUE NAME=\"ClassName\"><CLASSNAME NAME=\"" + cls + "\"/></IPARAMVALUE>";
}

std::string instance_param(const std::string& instance_name) {
  return "<IPARAMVALUE NAME=\"InstanceName\">" + instance_name + "</IPARAMVALUE>";
}

std::vector<std::string> instance_names(const std::string& response) {
  Answer a(response);
  std::vector<std::string> out;
  for (xmlNode* n : a.nodes("//IRETURNVALUE/INSTANCENAME")) out.push_back(a.node_text(n));
  return out;
}

long instance_count(const std::string& response) {
  return static_cast<long>(Answer(response).nodes("//VALUE.NAMEDINSTANCE").size());
}

bool answer_ok(const std::string& response) { return Answer(response).ok(); }

struct CimClient::Impl {
  CURL* curl = nullptr;
  std::string url;
  long status = 0;
  long timeout_ms = 60000;
};

CimClient::CimClient(const std::string& url) : impl_(std::make_unique<Impl>()) {
  impl_->curl = curl_easy_init();
  if (!impl_->curl) throw std::runtime_error("curl_easy_init failed");
  impl_->url = url + "/cimom";
}

CimClient::~CimClient() { curl_easy_cleanup(impl_->curl); }

long CimClient::status() const { return impl_->status; }

void CimClient::set_timeout(std::chrono::milliseconds limit) {
  impl_->timeout_ms = static_cast<long>(limit.count());
}

bool CimClient::send(const Call& call, std::string* response) {
  CURL* c = impl_->curl;
  response->clear();
  curl_slist* headers = nullptr;
  std::string ns = call.name_space;
  for (std::size_t at = ns.find('/'); at != std::string::npos; at = ns.find('/', at))
    ns.replace(at, 1, "%2F");
  for (const std::string& h :
       {std::string("Content-Type: application/xml; charset=\"utf-8\""),
        std::string("CIMProtocolVersion: 1.0"), std::string("CIMOperation: MethodCall"),
        "CIMMethod: " + call.method, "CIMObject: " + ns, std::string("Expect:")})
    headers = curl_slist_append(headers, h.c_str());
  curl_easy_setopt(c, CURLOPT_URL, impl_->url.c_str());
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(c, CURLOPT_POSTFIELDS, call.body.c_str());
  curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, static_cast<long>(call.body.size()));
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, response);
  curl_easy_setopt(c, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, impl_->timeout_ms);
  CURLcode rc = curl_easy_perform(c);
  curl_slist_free_all(headers);
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  impl_->status = status;
  if (rc != CURLE_OK || status != 200) {
    *response = rc != CURLE_OK ? curl_easy_strerror(rc) : "HTTP " + std::to_string(status);
    return false;
  }
  return true;
}

Call enumerate_call(const Target& target, bool names_only) {
  return intrinsic(names_only ? "EnumerateInstanceNames" : "EnumerateInstances", target.name_space,
                   class_param(target.name));
}

std::vector<Tally> walk_http(CimClient& client, const std::vector<Target>& targets,
                             std::vector<Call>* calls) {
  std::vector<Tally> out;
  std::string response;
  for (const Target& t : targets) {
    Tally tally{t.name, {}, 0, 0};
    auto timed = [&](const Call& call) {
      calls->push_back(call);
      auto start = std::chrono::steady_clock::now();
      bool sent = client.send(call, &response);
      tally.add(std::chrono::steady_clock::now() - start);
      return sent;
    };
    std::vector<std::string> names;
    if (timed(enumerate_call(t, true))) {
      if (!answer_ok(response)) ++tally.errors;
      names = instance_names(response);
    } else {
      ++tally.errors;
    }
    if (timed(enumerate_call(t, false))) {
      if (!answer_ok(response)) ++tally.errors;
      tally.instances += instance_count(response);
    } else {
      ++tally.errors;
    }
    for (const std::string& name : names)
      if (!timed(intrinsic("GetInstance", t.name_space, instance_param(name))) ||
          !answer_ok(response))
        ++tally.errors;
    out.push_back(std::move(tally));
  }
  return out;
}

void replay_http(CimClient& client, const std::vector<Call>& calls, long count,
                 const std::function<void(long)>& after) {
  std::string response;
  for (long sent = 0; sent < count && !calls.empty(); ++sent) {
    client.send(calls[static_cast<std::size_t>(sent) % calls.size()], &response);
    after(sent + 1);
  }
}

}  // namespace cimbench
