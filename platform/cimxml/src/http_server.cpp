// The HTTP side of the CIM-XML server on libmicrohttpd (see
// cimxml/server.h).  libmicrohttpd calls the access handler once when a
// request's headers are in, then once per piece of body, then once more
// with no data; the exchange state lives from the first call to the
// request's completion notice.  Nothing thrown leaves the handlers: they
// are called from C.

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <string.h>

#include <cctype>
#include <cstdlib>
#include <optional>

#include "cimxml/server.h"

namespace cimxml {

namespace {

constexpr const char* kPath = "/cimom";
constexpr const char* kMapping = "http://www.dmtf.org/cim/mapping/http/v1.0";
constexpr std::size_t kMaxCredential = 255;

struct Exchange {
  OperationHeaders headers;
  std::string prefix;  // "NN-" of an M-POST's header extension
  bool mpost = false;
  std::string principal;
  std::string body;
  std::size_t received = 0;  // body bytes, kept or not
  bool answered = false;
};

// A credential libmicrohttpd decoded for us; wiped and freed when dropped.
class Secret {
 public:
  explicit Secret(char* text) : text_(text) {}
  ~Secret() {
    if (text_) {
      explicit_bzero(text_, strlen(text_));
      MHD_free(text_);
    }
  }
  Secret(const Secret&) = delete;
  Secret& operator=(const Secret&) = delete;
  const char* get() const { return text_; }

 private:
  char* text_;
};

std::optional<std::string> header(MHD_Connection* c, const std::string& name) {
  const char* value = MHD_lookup_connection_value(c, MHD_HEADER_KIND, name.c_str());
  if (!value) return std::nullopt;
  return std::string(value);
}

// The "NN-" prefix an M-POST's Man header declares for the CIM mapping.
std::optional<std::string> mpost_prefix(MHD_Connection* c) {
  auto man = header(c, "Man");
  if (!man) return std::nullopt;
  std::size_t at = man->find(kMapping);
  if (at == std::string::npos) return std::nullopt;
  std::size_t ns = man->find("ns=", at);
  if (ns == std::string::npos) return std::nullopt;
  std::string digits;
  for (std::size_t i = ns + 3; i < man->size() && isdigit(static_cast<unsigned char>((*man)[i]));
       ++i)
    digits += (*man)[i];
  if (digits.empty() || digits.size() > 2) return std::nullopt;
  return digits + "-";
}

}  // namespace

struct Server::Impl {
  const Front& front;
  ServerOptions options;
  MHD_Daemon* daemon = nullptr;
  std::uint16_t port = 0;

  Impl(const Front& f, ServerOptions o) : front(f), options(std::move(o)) {}

  MHD_Result send(MHD_Connection* c, Exchange& ex, const Answer& a, bool challenge = false,
                  const char* allow = nullptr) {
    ex.answered = true;
    MHD_Response* r = MHD_create_response_from_buffer(
        a.body.size(), const_cast<char*>(a.body.data()), MHD_RESPMEM_MUST_COPY);
    if (!r) return MHD_NO;
    if (!a.body.empty())
      MHD_add_response_header(r, MHD_HTTP_HEADER_CONTENT_TYPE,
                              "application/xml; charset=\"utf-8\"");
    if (!a.body.empty() || !a.cim_error.empty())
      MHD_add_response_header(r, (ex.prefix + "CIMOperation").c_str(), "MethodResponse");
    if (!a.cim_error.empty())
      MHD_add_response_header(r, (ex.prefix + "CIMError").c_str(), a.cim_error.c_str());
    // An M-POST answer acknowledges the mandatory extension with an empty
    // Ext header; libmicrohttpd refuses empty values, a blank reads the same.
    if (ex.mpost) MHD_add_response_header(r, "Ext", " ");
    if (allow) MHD_add_response_header(r, MHD_HTTP_HEADER_ALLOW, allow);
    MHD_Result queued = challenge ? MHD_queue_basic_auth_fail_response(c, options.realm.c_str(), r)
                                  : MHD_queue_response(c, static_cast<unsigned>(a.http_status), r);
    MHD_destroy_response(r);
    return queued;
  }

  // Checks the credentials of a Basic header; sets the principal.
  bool authenticate(MHD_Connection* c, Exchange& ex) {
    char* password_text = nullptr;
    Secret user(MHD_basic_auth_get_username_password(c, &password_text));
    Secret password(password_text);
    if (!options.authenticator) {
      if (user.get()) ex.principal = user.get();
      return true;
    }
    if (!user.get() || !password.get()) return false;
    const std::size_t user_length = strlen(user.get());
    if (user_length == 0 || user_length > kMaxCredential || strlen(password.get()) > kMaxCredential)
      return false;
    std::string secret(password.get());
    bool ok = false;
    try {
      ok = options.authenticator(user.get(), secret);
    } catch (...) {
      ok = false;
    }
    explicit_bzero(secret.data(), secret.size());
    if (ok) ex.principal = user.get();
    return ok;
  }

  // The first call: everything the headers alone decide.
  MHD_Result first_look(MHD_Connection* c, const char* url, const char* method, Exchange& ex) {
    const std::string verb = method ? method : "";
    ex.mpost = verb == "M-POST";
    if (ex.mpost) {
      auto prefix = mpost_prefix(c);
      if (!prefix) return send(c, ex, Answer{501, "", ""});
      ex.prefix = *prefix;
    }
    if (!url || std::string(url) != kPath) return send(c, ex, Answer{404, "", ""});
    if (verb != "POST" && !ex.mpost) return send(c, ex, Answer{405, "", ""}, false, "POST, M-POST");
    if (!authenticate(c, ex)) return send(c, ex, Answer{401, "", ""}, true);
    if (auto length = header(c, MHD_HTTP_HEADER_CONTENT_LENGTH)) {
      char* end = nullptr;
      unsigned long long declared = std::strtoull(length->c_str(), &end, 10);
      if (end && *end == '\0' && declared > options.max_body)
        return send(c, ex, Answer{413, "", ""});
    }
    auto cim = [&](const char* name) { return header(c, ex.prefix + name); };
    ex.headers.operation = cim("CIMOperation");
    ex.headers.method = cim("CIMMethod");
    ex.headers.object = cim("CIMObject");
    if (ex.headers.object) {
      // CIMObject is URL-encoded; unescaping only shortens the text.
      std::string& object = *ex.headers.object;
      object.resize(MHD_http_unescape(object.data()));
    }
    ex.headers.protocol_version = cim("CIMProtocolVersion");
    ex.headers.batch = cim("CIMBatch").has_value();
    if (auto refused = Front::check_headers(ex.headers)) return send(c, ex, *refused);
    return MHD_YES;
  }

  MHD_Result on_request(MHD_Connection* c, const char* url, const char* method, const char* upload,
                        std::size_t* upload_size, void** state) {
    auto* ex = static_cast<Exchange*>(*state);
    if (!ex) {
      ex = new Exchange;
      *state = ex;
      return first_look(c, url, method, *ex);
    }
    if (ex->answered) {
      *upload_size = 0;  // refused already: the rest of the body is dropped
      return MHD_YES;
    }
    if (*upload_size) {
      const std::size_t size = *upload_size;
      *upload_size = 0;
      ex->received += size;
      // libmicrohttpd cannot answer in the middle of a body: one that grows
      // past the limit (chunked, so its size was not declared) is drained
      // and refused at its end, or the connection is closed if it goes on
      // past twice the limit.
      if (ex->received > 2 * options.max_body) return MHD_NO;
      if (ex->received > options.max_body) {
        ex->body.clear();
        ex->body.shrink_to_fit();
      } else {
        ex->body.append(upload, size);
      }
      return MHD_YES;
    }
    if (ex->received > options.max_body) return send(c, *ex, Answer{413, "", ""});
    return send(c, *ex, front.handle(ex->headers, ex->body, ex->principal));
  }

  static MHD_Result access(void* cls, MHD_Connection* c, const char* url, const char* method,
                           const char*, const char* upload, std::size_t* upload_size,
                           void** state) noexcept {
    try {
      return static_cast<Impl*>(cls)->on_request(c, url, method, upload, upload_size, state);
    } catch (...) {
      return MHD_NO;  // closes the connection
    }
  }

  static void completed(void*, MHD_Connection*, void** state, MHD_RequestTerminationCode) noexcept {
    delete static_cast<Exchange*>(*state);
    *state = nullptr;
  }
};

Server::Server(const Front& front, ServerOptions options)
    : impl_(std::make_unique<Impl>(front, std::move(options))) {}

Server::~Server() { stop(); }

om::Status Server::start() {
  if (impl_->daemon) return {};
  const ServerOptions& o = impl_->options;
  const bool v6 = o.address.find(':') != std::string::npos;
  sockaddr_in in4{};
  sockaddr_in6 in6{};
  const sockaddr* address = nullptr;
  if (v6) {
    in6.sin6_family = AF_INET6;
    in6.sin6_port = htons(o.port);
    if (inet_pton(AF_INET6, o.address.c_str(), &in6.sin6_addr) != 1)
      return {CMPI_RC_ERR_FAILED, "not an IPv6 address: " + o.address};
    address = reinterpret_cast<const sockaddr*>(&in6);
  } else {
    in4.sin_family = AF_INET;
    in4.sin_port = htons(o.port);
    if (inet_pton(AF_INET, o.address.c_str(), &in4.sin_addr) != 1)
      return {CMPI_RC_ERR_FAILED, "not an IPv4 address: " + o.address};
    address = reinterpret_cast<const sockaddr*>(&in4);
  }
  unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_THREAD_PER_CONNECTION | MHD_USE_POLL;
  if (v6) flags |= MHD_USE_IPv6;
  impl_->daemon =
      MHD_start_daemon(flags, o.port, nullptr, nullptr, &Impl::access, impl_.get(),  //
                       MHD_OPTION_SOCK_ADDR, address,                                //
                       MHD_OPTION_CONNECTION_TIMEOUT, static_cast<unsigned>(o.timeout_seconds),
                       MHD_OPTION_CONNECTION_LIMIT, static_cast<unsigned>(o.max_connections),
                       MHD_OPTION_NOTIFY_COMPLETED, &Impl::completed, nullptr,  //
                       MHD_OPTION_END);
  if (!impl_->daemon)
    return {CMPI_RC_ERR_FAILED, "cannot listen on " + o.address + ":" + std::to_string(o.port) +
                                    " (in use, or not an address of this machine)"};
  const MHD_DaemonInfo* info = MHD_get_daemon_info(impl_->daemon, MHD_DAEMON_INFO_BIND_PORT);
  impl_->port = info ? info->port : o.port;
  return {};
}

std::uint16_t Server::port() const { return impl_->port; }

void Server::stop() {
  if (impl_->daemon) {
    MHD_stop_daemon(impl_->daemon);
    impl_->daemon = nullptr;
  }
}

}  // namespace cimxml
