// The HTTP side of the CIM-XML server on libmicrohttpd (see
// cimxml/server.h).
//
// One libmicrohttpd thread moves every connection's bytes (epoll).  It
// calls the access handler once when a request's headers are in, then once
// per piece of body, then once more with no data; the handler answers at
// once what the headers decide, and otherwise suspends the connection and
// hands the slow parts to the worker pool: the login check after the
// headers, the request itself after the body.  Whoever ends a wait first (a
// worker, the guard's delay, the deadline, the stop) sets the exchange's
// outcome and resumes the connection, exactly once; libmicrohttpd then
// calls the handler again, which answers.  A watchdog thread enforces the
// read timeout, the deadlines and the delays.
//
// Nothing thrown leaves the handlers: they are called from C.

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <string.h>
#include <sys/socket.h>

#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdlib>
#include <optional>
#include <set>
#include <thread>
#include <unordered_set>

#include "cimxml/server.h"
#include "http_framing.h"
#include "login_guard.h"
#include "worker_pool.h"

namespace cimxml {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kPath = "/cimom";
constexpr const char* kMapping = "http://www.dmtf.org/cim/mapping/http/v1.0";
constexpr std::size_t kMaxCredential = 255;
// How long a connection opened while the server is full may take to send
// its request before it is closed.
constexpr std::chrono::seconds kOverflowReadTime{2};
// Connections accepted beyond max_connections, to be answered 503.
constexpr unsigned kMinOverflow = 16;
// A worker pool may grow to this many times its size to replace workers
// held past a deadline.
constexpr unsigned kHeldWorkersFactor = 4;
constexpr auto kWatchdogTick = std::chrono::milliseconds(50);

// Answers written straight to the socket when libmicrohttpd ends a request
// that has no answer (it can only answer from the handler): a request the
// client did not finish in time, or whose body ended early.
constexpr const char* kTimeoutAnswer =
    "HTTP/1.1 408 Request Timeout\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
constexpr const char* kShortBodyAnswer =
    "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
constexpr const char* kFullAnswer =
    "HTTP/1.1 503 Service Unavailable\r\nRetry-After: 5\r\nContent-Length: 0\r\n"
    "Connection: close\r\n\r\n";

struct Exchange;

// One client connection (libmicrohttpd's socket context).  The fields
// after `peer` belong to Impl::links_mutex.
struct Link {
  int fd = -1;
  std::string peer;
  bool overflow = false;  // opened while the server was full
  bool reading = true;    // the client owes (part of) a request
  Clock::time_point reading_since;
  bool request_started = false;  // its request line has come
  const char* farewell = nullptr;      // written when the request ends unanswered
  std::shared_ptr<Exchange> exchange;  // the request in progress
};

// One request.  `phase` moves on the libmicrohttpd thread; while the
// connection waits (`waiting`), a worker, the watchdog or the stop may set
// the outcome, under `mutex`, and resume it.
struct Exchange {
  enum class Phase { kHeaders, kLogin, kLoginDone, kBody, kWork, kDone };

  MHD_Connection* connection = nullptr;
  Link* link = nullptr;
  std::string peer;
  Phase phase = Phase::kHeaders;
  OperationHeaders headers;
  std::string prefix;  // "NN-" of an M-POST's header extension
  bool mpost = false;
  std::optional<Credentials> credentials;
  std::string principal;
  std::string body;
  std::size_t received = 0;  // body bytes, kept or not
  Clock::time_point arrived;

  std::mutex mutex;
  bool waiting = false;
  Clock::time_point resume_at = Clock::time_point::max();  // a delayed answer
  Login verdict = Login::kRefused;
  Answer answer;
};

Link* link_of(MHD_Connection* c) {
  const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
  return info ? static_cast<Link*>(info->socket_context) : nullptr;
}

std::string address_text(const sockaddr* a) {
  char text[INET6_ADDRSTRLEN] = "?";
  if (a && a->sa_family == AF_INET)
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a)->sin_addr, text, sizeof text);
  else if (a && a->sa_family == AF_INET6)
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(a)->sin6_addr, text, sizeof text);
  return text;
}

// A name from a client, fit for a log line.
std::string printable(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      out += escaped;
    }
  }
  return out;
}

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

// Every value of a header, in order (libmicrohttpd keeps repeated ones).
std::vector<std::string> header_values(MHD_Connection* c, const char* name) {
  struct Collect {
    const char* name;
    std::vector<std::string> values;
  } collect{name, {}};
  MHD_get_connection_values(
      c, MHD_HEADER_KIND,
      [](void* cls, MHD_ValueKind, const char* key, const char* value) -> MHD_Result {
        auto* out = static_cast<Collect*>(cls);
        if (key && strcasecmp(key, out->name) == 0) out->values.push_back(value ? value : "");
        return MHD_YES;
      },
      &collect);
  return collect.values;
}

}  // namespace

struct Server::Impl {
  const Front& front;
  ServerOptions options;
  MHD_Daemon* daemon = nullptr;
  std::uint16_t port = 0;
  LoginGuard guard;
  std::unique_ptr<WorkerPool> workers;

  std::mutex links_mutex;
  std::unordered_set<Link*> links;
  unsigned open_links = 0;

  std::mutex waiting_mutex;  // also orders the stop against new waits
  std::set<std::shared_ptr<Exchange>> waiting;
  bool stopping = false;

  std::thread watchdog;
  std::mutex watchdog_mutex;
  std::condition_variable watchdog_wake;
  bool watchdog_stop = false;

  Impl(const Front& f, ServerOptions o) : front(f), options(std::move(o)) {}

  void log(const std::string& line) {
    if (!options.log) return;
    try {
      options.log(line);
    } catch (...) {
    }
  }

  std::chrono::seconds deadline() const { return std::chrono::seconds(options.deadline_seconds); }

  // --- answers -----------------------------------------------------------

  MHD_Result send(Exchange& ex, const Answer& a, bool challenge = false,
                  const char* allow = nullptr) {
    MHD_Connection* c = ex.connection;
    set_phase(ex, Exchange::Phase::kDone);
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
    if (a.http_status == MHD_HTTP_SERVICE_UNAVAILABLE)
      MHD_add_response_header(r, MHD_HTTP_HEADER_RETRY_AFTER, "5");
    MHD_Result queued = challenge ? MHD_queue_basic_auth_fail_response(c, options.realm.c_str(), r)
                                  : MHD_queue_response(c, static_cast<unsigned>(a.http_status), r);
    MHD_destroy_response(r);
    return queued;
  }

  // --- waits -------------------------------------------------------------

  // Suspends the connection until finish_wait; false when the server is
  // stopping (then nothing waits).  On the libmicrohttpd thread.
  bool start_wait(const std::shared_ptr<Exchange>& ex, Exchange::Phase phase) {
    std::lock_guard<std::mutex> lock(waiting_mutex);
    if (stopping) return false;
    {
      std::lock_guard<std::mutex> guard(ex->mutex);
      ex->phase = phase;
      ex->waiting = true;
    }
    waiting.insert(ex);
    MHD_suspend_connection(ex->connection);
    return true;
  }

  // Gives a waiting exchange its outcome and resumes it, once; false when
  // someone else did first.  `outcome` runs under the exchange's mutex.
  template <class Outcome>
  bool finish_wait(const std::shared_ptr<Exchange>& ex, Outcome&& outcome) {
    {
      std::lock_guard<std::mutex> lock(ex->mutex);
      if (!ex->waiting) return false;
      outcome(*ex);
      ex->waiting = false;
    }
    {
      std::lock_guard<std::mutex> lock(waiting_mutex);
      waiting.erase(ex);
    }
    MHD_resume_connection(ex->connection);
    return true;
  }

  void check_login(const std::shared_ptr<Exchange>& ex) {
    Login verdict = Login::kUnavailable;
    try {
      verdict = options.authenticator(ex->credentials->user, ex->credentials->password);
    } catch (...) {
    }
    const std::string who = "user \"" + printable(ex->credentials->user) + "\" from " + ex->peer;
    std::chrono::milliseconds delay{0};
    if (verdict == Login::kRefused) {
      LoginGuard::Failure f = guard.failed(ex->peer);
      delay = f.delay;
      if (f.worth_logging)
        log("login refused for " + who + " (" + std::to_string(f.in_a_row) +
            " in a row from that address" +
            (delay.count() ? "; answered after " + std::to_string(delay.count()) + " ms)" : ")"));
    } else if (verdict == Login::kUnavailable) {
      log("login of " + who + " not checked: the BMC did not answer");
    }
    if (delay.count() > 0) {
      // The refusal waits in the watchdog's hands; the worker goes on.
      std::lock_guard<std::mutex> lock(ex->mutex);
      if (ex->waiting) {
        ex->verdict = verdict;
        ex->phase = Exchange::Phase::kLoginDone;
        ex->resume_at = Clock::now() + delay;
        return;
      }
    }
    if (!finish_wait(ex, [&](Exchange& e) {
          e.verdict = verdict;
          e.phase = Exchange::Phase::kLoginDone;
        }))
      workers->held_job_ended();
  }

  void carry_out(const std::shared_ptr<Exchange>& ex) {
    Answer a = front.handle(ex->headers, ex->body, ex->principal);
    if (!finish_wait(ex, [&](Exchange& e) {
          e.answer = std::move(a);
          e.phase = Exchange::Phase::kDone;
        }))
      workers->held_job_ended();
  }

  // The watchdog's rounds: reading times, delays and deadlines.
  void watch() {
    std::unique_lock<std::mutex> lock(watchdog_mutex);
    while (!watchdog_stop) {
      watchdog_wake.wait_for(lock, kWatchdogTick);
      if (watchdog_stop) break;
      lock.unlock();
      const Clock::time_point now = Clock::now();
      close_slow_readers(now);
      end_due_waits(now);
      lock.lock();
    }
  }

  // A connection that owes its request too long has its reading side shut:
  // libmicrohttpd sees the end and closes it, and the farewell goes out if
  // a request had begun (a bare connection is just closed).
  void close_slow_readers(Clock::time_point now) {
    const auto limit = std::chrono::seconds(options.read_timeout_seconds);
    std::lock_guard<std::mutex> lock(links_mutex);
    for (Link* l : links) {
      if (!l->reading || now - l->reading_since < (l->overflow ? kOverflowReadTime : limit))
        continue;
      l->reading = false;
      if (l->request_started) l->farewell = l->overflow ? kFullAnswer : kTimeoutAnswer;
      ::shutdown(l->fd, SHUT_RD);
    }
  }

  void end_due_waits(Clock::time_point now) {
    std::vector<std::shared_ptr<Exchange>> due;
    {
      std::lock_guard<std::mutex> lock(waiting_mutex);
      due.assign(waiting.begin(), waiting.end());
    }
    for (const auto& ex : due) {
      Exchange::Phase phase;
      Clock::time_point resume_at;
      {
        std::lock_guard<std::mutex> lock(ex->mutex);
        phase = ex->phase;
        resume_at = ex->resume_at;
      }
      if (resume_at <= now) {
        finish_wait(ex, [](Exchange&) {});
        continue;
      }
      if (now - ex->arrived < deadline()) continue;
      if (phase == Exchange::Phase::kLogin) {
        if (finish_wait(ex, [](Exchange& e) {
              e.verdict = Login::kUnavailable;
              e.phase = Exchange::Phase::kLoginDone;
            })) {
          log("login from " + ex->peer + " not checked within the deadline of " +
              std::to_string(options.deadline_seconds) + " s");
          workers->replace_held();
        }
      } else if (phase == Exchange::Phase::kWork) {
        Answer late = front.deadline_passed(ex->headers, ex->body, options.deadline_seconds);
        if (finish_wait(ex, [&](Exchange& e) {
              e.answer = std::move(late);
              e.phase = Exchange::Phase::kDone;
            })) {
          log(ex->headers.method.value_or("request") + " from " + ex->peer +
              " passed its deadline of " + std::to_string(options.deadline_seconds) + " s");
          workers->replace_held();
        }
      }
    }
  }

  // --- the handler -------------------------------------------------------

  void set_reading(Link* link, bool reading) {
    if (!link) return;
    std::lock_guard<std::mutex> lock(links_mutex);
    link->reading = reading;
    link->reading_since = Clock::now();
  }

  // The first call: everything the headers alone decide.
  MHD_Result first_look(const std::shared_ptr<Exchange>& ex, const char* url, const char* method) {
    MHD_Connection* c = ex->connection;
    Exchange& e = *ex;
    e.arrived = Clock::now();
    set_reading(e.link, false);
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
      if (credentials) e.principal = credentials->user;
      return start_body(e);
    }
    if (!credentials) {
      // Credentials that cannot be what they seem count as a failed login.
      if (authorization && guard.failed(e.peer).worth_logging)
        log("unreadable credentials from " + e.peer);
      return send(e, Answer{401, "", ""}, true);
    }
    e.credentials = std::move(credentials);
    if (!start_wait(ex, Exchange::Phase::kLogin)) return send(e, Answer{503, "", ""});
    workers->submit([this, ex] { check_login(ex); });
    return MHD_YES;
  }

  static void set_phase(Exchange& e, Exchange::Phase phase) {
    std::lock_guard<std::mutex> lock(e.mutex);
    e.phase = phase;
  }

  MHD_Result start_body(Exchange& e) {
    set_phase(e, Exchange::Phase::kBody);
    set_reading(e.link, true);
    return MHD_YES;
  }

  // Called again after the login check: its verdict.
  MHD_Result after_login(Exchange& e) {
    Login verdict;
    {
      std::lock_guard<std::mutex> lock(e.mutex);
      verdict = e.verdict;
    }
    if (verdict == Login::kAccepted) e.principal = e.credentials->user;
    e.credentials.reset();
    if (verdict == Login::kRefused) return send(e, Answer{401, "", ""}, true);
    if (verdict == Login::kUnavailable) return send(e, Answer{503, "", ""});
    return start_body(e);
  }

  MHD_Result take_body(const std::shared_ptr<Exchange>& ex, const char* upload,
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

  MHD_Result on_request(MHD_Connection* c, const char* url, const char* method,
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
      case Exchange::Phase::kLoginDone:
        return after_login(*ex);
      case Exchange::Phase::kBody:
        return take_body(ex, upload, upload_size);
      case Exchange::Phase::kDone:
        return send(*ex, ex->answer);
      case Exchange::Phase::kLogin:
      case Exchange::Phase::kWork:
        break;  // waiting: nothing to do until resumed
    }
    if (*upload_size) *upload_size = 0;
    return MHD_YES;
  }

  std::shared_ptr<Exchange> begin_exchange(MHD_Connection* c, Link* link) {
    auto ex = std::make_shared<Exchange>();
    ex->connection = c;
    ex->link = link;
    if (link) {
      ex->peer = link->peer;
      std::lock_guard<std::mutex> lock(links_mutex);
      link->exchange = ex;
      link->request_started = true;
    }
    return ex;
  }

  // --- libmicrohttpd's callbacks -----------------------------------------

  static MHD_Result access(void* cls, MHD_Connection* c, const char* url, const char* method,
                           const char*, const char* upload, std::size_t* upload_size,
                           void** state) noexcept {
    try {
      return static_cast<Impl*>(cls)->on_request(c, url, method, upload, upload_size, state);
    } catch (...) {
      return MHD_NO;  // closes the connection
    }
  }

  // The request line is in: the exchange starts (its reading time runs on).
  static void* request_line(void* cls, const char*, MHD_Connection* c) noexcept {
    try {
      auto* self = static_cast<Impl*>(cls);
      return self->begin_exchange(c, link_of(c)).get();
    } catch (...) {
      return nullptr;
    }
  }

  static void completed(void* cls, MHD_Connection* c, void** state,
                        MHD_RequestTerminationCode toe) noexcept {
    auto* self = static_cast<Impl*>(cls);
    *state = nullptr;
    Link* link = link_of(c);
    if (!link) return;
    std::lock_guard<std::mutex> lock(self->links_mutex);
    std::shared_ptr<Exchange> ex = std::move(link->exchange);
    // A body that ended before its declared length: the client is told.
    if (ex && ex->phase == Exchange::Phase::kBody && toe != MHD_REQUEST_TERMINATED_COMPLETED_OK &&
        !link->farewell)
      link->farewell = kShortBodyAnswer;
    // libmicrohttpd shuts the socket's writing side only after this call.
    if (link->farewell && link->fd >= 0)
      ::send(link->fd, link->farewell, strlen(link->farewell), MSG_NOSIGNAL | MSG_DONTWAIT);
    link->farewell = nullptr;
    link->reading = true;
    link->reading_since = Clock::now();
    link->request_started = false;
  }

  static void connection(void* cls, MHD_Connection* c, void** socket_context,
                         MHD_ConnectionNotificationCode code) noexcept {
    auto* self = static_cast<Impl*>(cls);
    try {
      if (code == MHD_CONNECTION_NOTIFY_STARTED) {
        auto* link = new Link;
        const MHD_ConnectionInfo* fd = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CONNECTION_FD);
        link->fd = fd ? fd->connect_fd : -1;
        const MHD_ConnectionInfo* peer =
            MHD_get_connection_info(c, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
        link->peer = address_text(peer ? peer->client_addr : nullptr);
        link->reading_since = Clock::now();
        std::lock_guard<std::mutex> lock(self->links_mutex);
        link->overflow = ++self->open_links > self->options.max_connections;
        self->links.insert(link);
        *socket_context = link;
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
      --self->open_links;
    }
    delete link;
    *socket_context = nullptr;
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
  impl_->workers = std::make_unique<WorkerPool>(o.workers, o.workers * kHeldWorkersFactor);
  unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME;
  if (v6) flags |= MHD_USE_IPv6;
  const unsigned limit = o.max_connections + std::max(kMinOverflow, o.max_connections / 8);
  impl_->daemon =
      MHD_start_daemon(flags, o.port, nullptr, nullptr, &Impl::access, impl_.get(),  //
                       MHD_OPTION_SOCK_ADDR, address,                                //
                       MHD_OPTION_CONNECTION_TIMEOUT, static_cast<unsigned>(o.timeout_seconds),
                       MHD_OPTION_CONNECTION_LIMIT, limit,                           //
                       MHD_OPTION_URI_LOG_CALLBACK, &Impl::request_line, impl_.get(),
                       MHD_OPTION_NOTIFY_COMPLETED, &Impl::completed, impl_.get(),  //
                       MHD_OPTION_NOTIFY_CONNECTION, &Impl::connection, impl_.get(),
                       MHD_OPTION_END);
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
  {
    std::lock_guard<std::mutex> lock(s.watchdog_mutex);
    s.watchdog_stop = true;
  }
  s.watchdog_wake.notify_all();
  if (s.watchdog.joinable()) s.watchdog.join();
  MHD_stop_daemon(s.daemon);
  s.daemon = nullptr;
  s.workers->stop();
}

}  // namespace cimxml
