// The HTTP side of the CIM-XML server on libmicrohttpd: the access
// handler, libmicrohttpd's callbacks, start and stop (see
// http_server_impl.h).  Nothing thrown leaves the handlers: they are called
// from C.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <string.h>
#include <sys/socket.h>

#include <algorithm>

#include "bmc/text.h"
#include "http_framing.h"
#include "http_headers.h"
#include "http_server_impl.h"

namespace cimxml {

MHD_Result Server::Impl::send(Exchange& ex, Reply reply) {
  // Kept as the outcome: should libmicrohttpd close the connection before
  // it sends it, completed() writes it straight to the socket.
  std::lock_guard<std::mutex> lock(ex.mutex);
  ex.phase = Exchange::Phase::kDone;
  ex.reply = std::move(reply);
  const Answer& a = ex.reply.answer;
  MHD_Response* r = MHD_create_response_from_buffer(a.body.size(), const_cast<char*>(a.body.data()),
                                                    MHD_RESPMEM_MUST_COPY);
  if (!r) return MHD_NO;
  for (const auto& [name, value] : reply_headers(ex.reply, ex.context))
    MHD_add_response_header(r, name.c_str(), value.c_str());
  MHD_Result queued = MHD_queue_response(ex.connection, static_cast<unsigned>(a.http_status), r);
  MHD_destroy_response(r);
  return queued;
}

MHD_Result Server::Impl::refuse(Exchange& ex, Reply reply, const char* why) {
  log.request_refused(ex.peer, reply.answer.http_status, why);
  return send(ex, std::move(reply));
}

void Server::Impl::set_reading(Link* link, bool reading) {
  if (!link) return;
  std::lock_guard<std::mutex> lock(links_mutex);
  link->in_body = reading;
  if (reading)
    owe(*link, Clock::now());
  else if (link->admitted)
    admission.set_reading(*link, false, Clock::now());
}

void Server::Impl::owe(Link& link, Clock::time_point now) {
  if (!link.admitted || admission.set_reading(link, true, now)) return;
  admission.let_go(link);
  log.login_over_share(link.login, link.peer, options.max_per_address);
  shut(link, Reply::over_share());
}

void Server::Impl::shut(Link& link, const Reply& reply) {
  link.reading = false;
  link.in_body = false;
  if (link.request_started) write_raw(link, reply);
  ::shutdown(link.fd, SHUT_RDWR);
}

void Server::Impl::admit(Link& link, Clock::time_point now) {
  const Admission::Decision d = admission.open(link, now);
  if (d.displaced) {
    auto& other = static_cast<Link&>(*d.displaced);
    shut(other, Reply::unavailable());
    log.displaced(other.peer, options.max_unauthenticated);
  }
  if (d.verdict == Admission::Verdict::kAdmitted) {
    link.overflow = admission.connections() > options.max_connections;
    if (link.overflow) log.server_full(link.peer, options.max_connections);
    return;
  }
  // Refused before it could send anything worth reading: the answer goes
  // first, so that a client that sends its request still reads why.
  link.request_started = true;
  shut(link, Reply::unavailable());
  log.address_full(link.peer, link.address, options.max_per_address);
}

MHD_Result Server::Impl::first_look(const std::shared_ptr<Exchange>& ex, const char* url,
                                    const char* method) {
  MHD_Connection* c = ex->connection;
  Exchange& e = *ex;
  e.arrived = Clock::now();
  e.context.realm = options.realm;
  {
    std::lock_guard<std::mutex> lock(links_mutex);
    // Let go while its request was still coming: closed without a word.
    if (e.link && !e.link->admitted) return MHD_NO;
    if (e.link) admission.set_reading(*e.link, false, e.arrived);
  }
  if (auto connection = header(c, MHD_HTTP_HEADER_CONNECTION))
    e.keep_open = bmc::lower_ascii(*connection).find("close") == std::string::npos;
  // Counted and logged when it opened.
  if (e.link && e.link->overflow) return send(e, Reply::unavailable());
  const std::string verb = method ? method : "";
  e.context.mpost = verb == "M-POST";
  if (e.context.mpost) {
    auto prefix = mpost_prefix(c);
    if (!prefix) return refuse(e, Reply::not_implemented(), "an M-POST without the CIM mapping");
    e.context.prefix = *prefix;
  }
  if (!url || std::string(url) != kPath) return refuse(e, Reply::not_found(), "another path");
  if (verb != "POST" && !e.context.mpost)
    return refuse(e, Reply::method_not_allowed(), "neither POST nor M-POST");
  const Framing framing = read_framing(header_values(c, MHD_HTTP_HEADER_CONTENT_LENGTH),
                                       header_values(c, MHD_HTTP_HEADER_TRANSFER_ENCODING));
  if (!framing.plain) return refuse(e, Reply::bad_request(), "framing that is not plain");
  if (framing.length && *framing.length > options.max_body)
    return refuse(e, Reply::too_large(), "a declared body over the limit");
  auto cim = [&](const char* name) { return header(c, e.context.prefix + name); };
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
  if (auto refused = Front::check_headers(e.headers))
    return refuse(e, Reply::of(*refused), "CIM headers");

  auto authorization = header(c, MHD_HTTP_HEADER_AUTHORIZATION);
  std::optional<Credentials> credentials =
      authorization ? basic_credentials(*authorization, kMaxCredential) : std::nullopt;
  if (!options.authenticator) {
    const std::string user = credentials ? credentials->user : "";
    {
      std::lock_guard<std::mutex> lock(e.mutex);
      e.caller.user = user;
    }
    if (!count_login(e, user)) return send(e, Reply::over_share());
    return start_body(e);
  }
  if (credentials) return start_login(ex, *credentials);
  if (!authorization) return send(e, Reply::unauthorized());
  // Credentials that cannot be what they seem count as a failed login of
  // the address, when it is its turn (see LoginGuard::unreadable).
  guard.unreadable(e.address);
  log.unreadable_credentials(e.peer);
  return send(e, Reply::unauthorized());
}

MHD_Result Server::Impl::start_login(const std::shared_ptr<Exchange>& ex,
                                     const Credentials& credentials) {
  Exchange& e = *ex;
  e.user = credentials.user;
  const LoginGuard::Turn turn = guard.admit(e.address, e.user);
  if (!turn.granted) {
    log.login_held(e.user, e.peer, turn.held_by, turn.retry_after);
    return send(e, Reply::unavailable(turn.retry_after));
  }
  {
    std::lock_guard<std::mutex> lock(e.mutex);
    e.login_pending = true;
    // The job holds the only copy of the password (wiped when the job is
    // destroyed, run or not); the exchange keeps the user name alone.
    submit(e, *logins, {"address " + e.address},
           [this, ex, login = credentials] { check_login(ex, login); });
  }
  return start_body(e);
}

MHD_Result Server::Impl::start_body(Exchange& e) {
  {
    std::lock_guard<std::mutex> lock(e.mutex);
    e.phase = Exchange::Phase::kBody;
  }
  set_reading(e.link, true);
  return MHD_YES;
}

MHD_Result Server::Impl::take_body(const std::shared_ptr<Exchange>& ex, const char* upload,
                                   std::size_t* upload_size) {
  Exchange& e = *ex;
  if (*upload_size == 0) return body_done(ex);
  const std::size_t size = *upload_size;
  // A longer body waits for the login's verdict before more is read; the
  // rest is handed over again once resumed.
  if (e.received + size > kPreLoginBody &&
      start_wait(ex, [](Exchange& x) -> std::optional<Exchange::Phase> {
        if (!x.login_pending) return std::nullopt;
        return Exchange::Phase::kLogin;
      }))
    return MHD_YES;
  *upload_size = 0;
  e.received += size;
  // libmicrohttpd cannot answer in the middle of a body: one that grows
  // past the limit (chunked, so its size was not declared) or whose login
  // was refused is drained and refused at its end, or the connection is
  // closed if it goes on past twice the limit.
  if (e.received > 2 * options.max_body) {
    if (e.link) {  // closed without a word
      std::lock_guard<std::mutex> lock(links_mutex);
      e.link->answered = true;
    }
    std::lock_guard<std::mutex> lock(e.mutex);
    e.phase = Exchange::Phase::kDone;
    return MHD_NO;
  }
  std::lock_guard<std::mutex> lock(e.mutex);
  if (e.received > options.max_body && !e.owed) e.owed = Reply::too_large();
  if (e.owed) {
    e.body.clear();
    e.body.shrink_to_fit();
  } else {
    e.body.append(upload, size);
  }
  return MHD_YES;
}

MHD_Result Server::Impl::body_done(const std::shared_ptr<Exchange>& ex) {
  Exchange& e = *ex;
  set_reading(e.link, false);
  const bool waits = start_wait(ex, [&](Exchange& x) -> std::optional<Exchange::Phase> {
    x.body_done = true;
    if (x.owed) {
      x.reply = std::move(*x.owed);
      x.owed.reset();
      // A refused login's answer waits as the guard says.
      if (x.resume_at > Clock::now()) return Exchange::Phase::kDone;
      return std::nullopt;
    }
    if (x.login_pending) return Exchange::Phase::kLogin;
    submit_work(ex);
    return Exchange::Phase::kWork;
  });
  return waits ? MHD_YES : send(e, outcome(e));
}

Reply Server::Impl::outcome(Exchange& e) {
  std::lock_guard<std::mutex> lock(e.mutex);
  // Answered at the deadline: the job that may still run never writes
  // the answer any more.
  if (e.late) {
    e.reply = Reply::of(front.deadline_passed(e.headers, e.body, options.deadline_seconds));
    e.late = false;
  }
  return std::move(e.reply);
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
  {
    std::lock_guard<std::mutex> lock(ex->mutex);
    phase = ex->phase;
  }
  switch (phase) {
    case Exchange::Phase::kHeaders:
      return first_look(ex, url, method);
    case Exchange::Phase::kBody:
      return take_body(ex, upload, upload_size);
    case Exchange::Phase::kDone:
      return send(*ex, outcome(*ex));
    case Exchange::Phase::kLogin:
    case Exchange::Phase::kWork:
      break;  // waiting: nothing to do until resumed
  }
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
  try {
    std::lock_guard<std::mutex> lock(self->links_mutex);
    std::shared_ptr<Exchange> ex = std::move(link->exchange);
    link->in_body = false;
    if (ex) {
      ex->ended = true;
      self->exchange_ended.notify_all();
      Exchange::Phase phase;
      {
        std::lock_guard<std::mutex> guard(ex->mutex);
        ex->gone = true;
        phase = ex->phase;
      }
      // libmicrohttpd closed the connection before it answered: the client
      // is told, straight on the socket, whose writing side libmicrohttpd
      // shuts only after this call.  A body that ended before its declared
      // length (the client closed its side) is answered 400; a request
      // done gets its answer, also when libmicrohttpd found the client's
      // side closed (a client that sends its request and then shuts its
      // sending side) before it could send it.
      if (toe != MHD_REQUEST_TERMINATED_COMPLETED_OK && !link->answered) {
        if (phase == Exchange::Phase::kBody) write_raw(*link, Reply::bad_request());
        if (phase == Exchange::Phase::kDone) write_raw(*link, self->outcome(*ex), ex->context);
      }
    }
    link->request_started = false;
    // A connection kept open owes its next request; one of a login that
    // holds its share of such connections is let go.  One that closes
    // owes nothing.
    if (toe == MHD_REQUEST_TERMINATED_COMPLETED_OK && (!ex || ex->keep_open))
      self->owe(*link, Clock::now());
  } catch (...) {
  }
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
  const unsigned checkers = std::max(kMinLoginWorkers, o.workers / 4);
  impl_->logins = std::make_unique<WorkerPool>(checkers, checkers * kHeldWorkersFactor);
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
    impl_->logins.reset();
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
      e.login_pending = false;
      e.reply = Reply::unavailable();
      e.phase = Exchange::Phase::kDone;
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
  s.logins->stop();
  s.log.held_back(Clock::now(), true);
}

}  // namespace cimxml
