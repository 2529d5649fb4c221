// The HTTP side of the CIM-XML server on libmicrohttpd: the access
// handler, libmicrohttpd's callbacks, start and stop (see
// http_server_impl.h).  Nothing thrown leaves the handlers: they are called
// from C.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <string.h>
#include <sys/socket.h>

#include <algorithm>

#include "http_framing.h"
#include "http_headers.h"
#include "http_server_impl.h"

namespace cimxml {

MHD_Result Server::Impl::send(Exchange& ex, const Answer& a, bool challenge, const char* allow) {
  MHD_Connection* c = ex.connection;
  set_phase(ex, Exchange::Phase::kDone);
  MHD_Response* r = MHD_create_response_from_buffer(a.body.size(), const_cast<char*>(a.body.data()),
                                                    MHD_RESPMEM_MUST_COPY);
  if (!r) return MHD_NO;
  if (!a.body.empty())
    MHD_add_response_header(r, MHD_HTTP_HEADER_CONTENT_TYPE, "application/xml; charset=\"utf-8\"");
  if (!a.body.empty() || !a.cim_error.empty())
    MHD_add_response_header(r, (ex.prefix + "CIMOperation").c_str(), "MethodResponse");
  if (!a.cim_error.empty())
    MHD_add_response_header(r, (ex.prefix + "CIMError").c_str(), a.cim_error.c_str());
  // An M-POST answer acknowledges the mandatory extension with an empty
  // Ext header; libmicrohttpd refuses empty values, a blank reads the same.
  if (ex.mpost) MHD_add_response_header(r, "Ext", " ");
  if (allow) MHD_add_response_header(r, MHD_HTTP_HEADER_ALLOW, allow);
  if (a.http_status == MHD_HTTP_SERVICE_UNAVAILABLE)
    MHD_add_response_header(r, MHD_HTTP_HEADER_RETRY_AFTER,
                            std::to_string(ex.retry_after.count()).c_str());
  MHD_Result queued = challenge ? MHD_queue_basic_auth_fail_response(c, options.realm.c_str(), r)
                                : MHD_queue_response(c, static_cast<unsigned>(a.http_status), r);
  MHD_destroy_response(r);
  return queued;
}

void Server::Impl::set_reading(Link* link, bool reading) {
  if (!link) return;
  std::lock_guard<std::mutex> lock(links_mutex);
  if (link->admitted) admission.set_reading(*link, reading, Clock::now());
}

void Server::Impl::shut(Link& link, const char* answer) {
  link.reading = false;
  if (link.request_started) write_raw(link, answer);
  ::shutdown(link.fd, SHUT_RDWR);
}

void Server::Impl::admit(Link& link, Clock::time_point now) {
  const Admission::Decision d = admission.open(link, now);
  if (d.displaced) {
    auto& other = static_cast<Link&>(*d.displaced);
    shut(other, kFullAnswer);
    log_client("connection from " + other.peer + " closed for one from " + link.peer + ": " +
               std::to_string(options.max_unauthenticated) +
               " connections that have not logged in are open, more of them from " +
               other.address);
  }
  if (d.verdict == Admission::Verdict::kAdmitted) {
    link.overflow = admission.connections() > options.max_connections;
    return;
  }
  // Refused before it could send anything worth reading: the answer goes
  // first, so that a client that sends its request still reads why.
  link.request_started = true;
  shut(link, kFullAnswer);
  const bool per_address = d.verdict == Admission::Verdict::kAddressFull;
  log_client("connection from " + link.peer + " refused: " +
             (per_address ? link.address + " holds its limit of " +
                                std::to_string(options.max_per_address) + " connections"
                          : std::to_string(options.max_unauthenticated) +
                                " connections that have not logged in are open, none of them "
                                "from an address holding two more than " +
                                link.address));
}

MHD_Result Server::Impl::first_look(const std::shared_ptr<Exchange>& ex, const char* url,
                                    const char* method) {
  MHD_Connection* c = ex->connection;
  Exchange& e = *ex;
  e.arrived = Clock::now();
  {
    std::lock_guard<std::mutex> lock(links_mutex);
    // Let go while its request was still coming: closed without a word.
    if (e.link && !e.link->admitted) return MHD_NO;
    if (e.link) admission.set_reading(*e.link, false, e.arrived);
  }
  if (e.link && e.link->overflow) return send(e, Answer{503, "", ""});
  const std::string verb = method ? method : "";
  e.mpost = verb == "M-POST";
  if (e.mpost) {
    auto prefix = mpost_prefix(c);
    if (!prefix) return send(e, Answer{501, "", ""});
    e.prefix = *prefix;
  }
  if (!url || std::string(url) != kPath) return send(e, Answer{404, "", ""});
  if (verb != "POST" && !e.mpost) return send(e, Answer{405, "", ""}, false, "POST, M-POST");
  const Framing framing = read_framing(header_values(c, MHD_HTTP_HEADER_CONTENT_LENGTH),
                                       header_values(c, MHD_HTTP_HEADER_TRANSFER_ENCODING));
  if (!framing.plain) return send(e, Answer{400, "", ""});
  if (framing.length && *framing.length > options.max_body) return send(e, Answer{413, "", ""});
  auto cim = [&](const char* name) { return header(c, e.prefix + name); };
  e.headers.operation = cim("CIMOperation");
  e.headers.method = cim("CIMMethod");
  e.headers.object = cim("CIMObject");
  if (e.headers.object) {
    // CIMObject is URL-encoded; unescaping only shortens the text.
    std::string& object = *e.headers.object;
    object.resize(MHD_http_unescape(object.data()));
  }
  e.headers.protocol_version = cim("CIMProtocolVersion");
  e.headers.batch = cim("CIMBatch").has_value();
  if (auto refused = Front::check_headers(e.headers)) return send(e, *refused);

  auto authorization = header(c, MHD_HTTP_HEADER_AUTHORIZATION);
  std::optional<Credentials> credentials =
      authorization ? basic_credentials(*authorization, kMaxCredential) : std::nullopt;
  if (!options.authenticator) {
    if (credentials) e.caller.user = credentials->user;
    logged_in(e);
    return start_body(e);
  }
  if (!credentials) {
    // Credentials that cannot be what they seem count as a failed login.
    if (authorization) {
      guard.failed(e.address);
      log_client("unreadable credentials from " + e.peer);
    }
    return send(e, Answer{401, "", ""}, true);
  }
  e.user = credentials->user;
  const LoginGuard::Turn turn = guard.admit(e.address, e.user);
  if (!turn.granted) {
    log_client("login of user \"" + printable(e.user) + "\" from " + e.peer +
               " not checked: too many failed logins " +
               (std::string(turn.held_by) == "rate" ? std::string("from everywhere")
                                                    : "for that " + std::string(turn.held_by)) +
               "; answered 503, retry after " + std::to_string(turn.retry_after.count()) + " s");
    e.retry_after = turn.retry_after;
    return send(e, Answer{503, "", ""});
  }
  if (!start_wait(ex, Exchange::Phase::kLogin)) return send(e, Answer{503, "", ""});
  // The job holds the only copy of the password (wiped when the job is
  // destroyed, run or not); the exchange keeps the user name alone.
  workers->submit([this, ex, login = *credentials] { check_login(ex, login); });
  return MHD_YES;
}

void Server::Impl::set_phase(Exchange& e, Exchange::Phase phase) {
  std::lock_guard<std::mutex> lock(e.mutex);
  e.phase = phase;
}

void Server::Impl::logged_in(Exchange& e) {
  if (!e.link) return;
  std::lock_guard<std::mutex> lock(links_mutex);
  if (e.link->admitted) admission.logged_in(*e.link);
}

MHD_Result Server::Impl::start_body(Exchange& e) {
  set_phase(e, Exchange::Phase::kBody);
  set_reading(e.link, true);
  return MHD_YES;
}

MHD_Result Server::Impl::after_login(Exchange& e) {
  Login verdict;
  {
    std::lock_guard<std::mutex> lock(e.mutex);
    verdict = e.verdict;
  }
  if (verdict == Login::kRefused) return send(e, Answer{401, "", ""}, true);
  if (verdict == Login::kUnavailable) return send(e, Answer{503, "", ""});
  logged_in(e);
  return start_body(e);
}

MHD_Result Server::Impl::take_body(const std::shared_ptr<Exchange>& ex, const char* upload,
                                   std::size_t* upload_size) {
  Exchange& e = *ex;
  if (*upload_size) {
    const std::size_t size = *upload_size;
    *upload_size = 0;
    e.received += size;
    // libmicrohttpd cannot answer in the middle of a body: one that grows
    // past the limit (chunked, so its size was not declared) is drained
    // and refused at its end, or the connection is closed if it goes on
    // past twice the limit.
    if (e.received > 2 * options.max_body) {
      set_phase(e, Exchange::Phase::kDone);  // closed without a word
      return MHD_NO;
    }
    if (e.received > options.max_body) {
      e.body.clear();
      e.body.shrink_to_fit();
    } else {
      e.body.append(upload, size);
    }
    return MHD_YES;
  }
  set_reading(e.link, false);
  if (e.received > options.max_body) return send(e, Answer{413, "", ""});
  if (!start_wait(ex, Exchange::Phase::kWork)) return send(e, Answer{503, "", ""});
  workers->submit([this, ex] { carry_out(ex); });
  return MHD_YES;
}

MHD_Result Server::Impl::on_request(MHD_Connection* c, const char* url, const char* method,
                                    const char* upload, std::size_t* upload_size, void** state) {
  Link* link = link_of(c);
  std::shared_ptr<Exchange> ex = link ? link->exchange : nullptr;
  if (!ex || ex.get() != *state) {
    // No request line was announced (libmicrohttpd always does): start
    // the exchange here.
    ex = begin_exchange(c, link);
    *state = ex.get();
  }
  Exchange::Phase phase;
  bool late;
  {
    std::lock_guard<std::mutex> lock(ex->mutex);
    phase = ex->phase;
    late = ex->late;
  }
  switch (phase) {
    case Exchange::Phase::kHeaders:
      return first_look(ex, url, method);
    case Exchange::Phase::kLoginDone:
      return after_login(*ex);
    case Exchange::Phase::kBody:
      return take_body(ex, upload, upload_size);
    case Exchange::Phase::kDone:
      // Answered at the deadline: the job that may still run never
      // writes the answer any more.
      if (late) ex->answer = front.deadline_passed(ex->headers, ex->body, options.deadline_seconds);
      return send(*ex, ex->answer);
    case Exchange::Phase::kLogin:
    case Exchange::Phase::kWork:
      break;  // waiting: nothing to do until resumed
  }
  if (*upload_size) *upload_size = 0;
  return MHD_YES;
}

std::shared_ptr<Exchange> Server::Impl::begin_exchange(MHD_Connection* c, Link* link) {
  auto ex = std::make_shared<Exchange>();
  ex->connection = c;
  ex->link = link;
  if (link) {
    ex->peer = link->peer;
    ex->address = link->address;
    std::lock_guard<std::mutex> lock(links_mutex);
    link->exchange = ex;
    link->request_started = true;
  }
  return ex;
}

MHD_Result Server::Impl::access(void* cls, MHD_Connection* c, const char* url, const char* method,
                                const char*, const char* upload, std::size_t* upload_size,
                                void** state) noexcept {
  try {
    return static_cast<Impl*>(cls)->on_request(c, url, method, upload, upload_size, state);
  } catch (...) {
    return MHD_NO;  // closes the connection
  }
}

void* Server::Impl::request_line(void* cls, const char*, MHD_Connection* c) noexcept {
  try {
    auto* self = static_cast<Impl*>(cls);
    return self->begin_exchange(c, link_of(c)).get();
  } catch (...) {
    return nullptr;
  }
}

void Server::Impl::completed(void* cls, MHD_Connection* c, void** state,
                             MHD_RequestTerminationCode toe) noexcept {
  auto* self = static_cast<Impl*>(cls);
  *state = nullptr;
  Link* link = link_of(c);
  if (!link) return;
  std::lock_guard<std::mutex> lock(self->links_mutex);
  std::shared_ptr<Exchange> ex = std::move(link->exchange);
  if (ex) {
    ex->ended = true;
    self->exchange_ended.notify_all();
  }
  // A body that ended before its declared length (the client closed its
  // side): the client is told, straight on the socket, whose writing side
  // libmicrohttpd shuts only after this call.
  if (ex && ex->phase == Exchange::Phase::kBody && toe != MHD_REQUEST_TERMINATED_COMPLETED_OK &&
      !link->answered)
    write_raw(*link, kShortBodyAnswer);
  if (link->admitted) self->admission.set_reading(*link, true, Clock::now());
  link->request_started = false;
}

void Server::Impl::connection(void* cls, MHD_Connection* c, void** socket_context,
                              MHD_ConnectionNotificationCode code) noexcept {
  auto* self = static_cast<Impl*>(cls);
  try {
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
      auto link = std::make_unique<Link>();
      const MHD_ConnectionInfo* fd = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CONNECTION_FD);
      link->fd = fd ? fd->connect_fd : -1;
      const MHD_ConnectionInfo* peer =
          MHD_get_connection_info(c, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
      link->peer = address_text(peer ? peer->client_addr : nullptr);
      link->address = address_key(peer ? peer->client_addr : nullptr);
      std::lock_guard<std::mutex> lock(self->links_mutex);
      self->links.insert(link.get());
      try {
        self->admit(*link, Clock::now());
      } catch (...) {
        self->admission.let_go(*link);
        self->links.erase(link.get());
        throw;
      }
      *socket_context = link.release();
      return;
    }
  } catch (...) {
    *socket_context = nullptr;
    return;
  }
  auto* link = static_cast<Link*>(*socket_context);
  if (!link) return;
  {
    std::lock_guard<std::mutex> lock(self->links_mutex);
    self->links.erase(link);
    self->admission.let_go(*link);
  }
  delete link;
  *socket_context = nullptr;
}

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
  impl_->workers = std::make_unique<WorkerPool>(o.workers, o.workers * kHeldWorkersFactor);
  unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME;
  if (v6) flags |= MHD_USE_IPv6;
  const unsigned limit = o.max_connections + std::max(kMinOverflow, o.max_connections / 8);
  impl_->daemon = MHD_start_daemon(
      flags, o.port, nullptr, nullptr, &Impl::access, impl_.get(),  //
      MHD_OPTION_SOCK_ADDR, address,                                //
      MHD_OPTION_CONNECTION_TIMEOUT, static_cast<unsigned>(o.timeout_seconds),
      MHD_OPTION_CONNECTION_LIMIT, limit,  //
      MHD_OPTION_URI_LOG_CALLBACK, &Impl::request_line, impl_.get(), MHD_OPTION_NOTIFY_COMPLETED,
      &Impl::completed, impl_.get(),  //
      MHD_OPTION_NOTIFY_CONNECTION, &Impl::connection, impl_.get(), MHD_OPTION_END);
  if (!impl_->daemon) {
    impl_->workers.reset();
    return {CMPI_RC_ERR_FAILED, "cannot listen on " + o.address + ":" + std::to_string(o.port) +
                                    " (in use, or not an address of this machine)"};
  }
  const MHD_DaemonInfo* info = MHD_get_daemon_info(impl_->daemon, MHD_DAEMON_INFO_BIND_PORT);
  impl_->port = info ? info->port : o.port;
  impl_->watchdog = std::thread([this] { impl_->watch(); });
  return {};
}

std::uint16_t Server::port() const { return impl_->port; }

void Server::stop() {
  Impl& s = *impl_;
  if (!s.daemon) return;
  // No new waits; the ones there are get 503 now (the workers' late results
  // are dropped).
  std::vector<std::shared_ptr<Exchange>> waiting;
  {
    std::lock_guard<std::mutex> lock(s.waiting_mutex);
    s.stopping = true;
    waiting.assign(s.waiting.begin(), s.waiting.end());
  }
  for (const auto& ex : waiting)
    s.finish_wait(ex, [](Exchange& e) {
      e.verdict = Login::kUnavailable;
      e.answer = Answer{503, "", ""};
      if (e.phase == Exchange::Phase::kWork) e.phase = Exchange::Phase::kDone;
      if (e.phase == Exchange::Phase::kLogin) e.phase = Exchange::Phase::kLoginDone;
    });
  // libmicrohttpd's thread sends those answers (and the ones the workers
  // and the watchdog gave just before); it is stopped once it has, or after
  // a short while.
  {
    std::unique_lock<std::mutex> lock(s.links_mutex);
    s.exchange_ended.wait_for(lock, kStopFlushTime, [&] {
      return std::all_of(waiting.begin(), waiting.end(),
                         [](const std::shared_ptr<Exchange>& ex) { return ex->ended; });
    });
  }
  {
    std::lock_guard<std::mutex> lock(s.watchdog_mutex);
    s.watchdog_stop = true;
  }
  s.watchdog_wake.notify_all();
  if (s.watchdog.joinable()) s.watchdog.join();
  MHD_stop_daemon(s.daemon);
  s.daemon = nullptr;
  s.workers->stop();
  if (std::string held_back = s.log_cap.summary(Clock::now(), true); !held_back.empty())
    s.log(held_back);
}

}  // namespace cimxml
