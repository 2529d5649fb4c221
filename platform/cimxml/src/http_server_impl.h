// The server's insides, shared by http_server.cpp (the handler, the
// libmicrohttpd callbacks, start and stop) and http_waits.cpp (the waits:
// the workers' jobs and the watchdog).  See cimxml/server.h for what the
// server does.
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
// read timeout, the deadlines and the delays, replaces the workers of long
// jobs and writes the count of log lines held back.
#ifndef CIMXML_SRC_HTTP_SERVER_IMPL_H
#define CIMXML_SRC_HTTP_SERVER_IMPL_H

#include <microhttpd.h>
#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <unordered_set>

#include "admission.h"
#include "cimxml/server.h"
#include "log_cap.h"
#include "login_guard.h"
#include "worker_pool.h"

namespace cimxml {

using Clock = std::chrono::steady_clock;

inline constexpr const char* kPath = "/cimom";
inline constexpr std::size_t kMaxCredential = 255;
// How long a connection opened while the server is full may take to send
// its request before it is closed.
inline constexpr std::chrono::seconds kOverflowReadTime{2};
// Connections accepted beyond max_connections, to be answered 503.
inline constexpr unsigned kMinOverflow = 16;
// A worker pool may grow to this many times its size to replace workers
// held past a deadline.
inline constexpr unsigned kHeldWorkersFactor = 4;
inline constexpr auto kWatchdogTick = std::chrono::milliseconds(50);
// How long the stop lets libmicrohttpd send the answers it gave the waits.
inline constexpr auto kStopFlushTime = std::chrono::seconds(2);

// Answers written straight to the socket (see write_raw): to a request the
// client did not finish in time, or whose body ended early.
inline constexpr const char* kTimeoutAnswer =
    "HTTP/1.1 408 Request Timeout\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
inline constexpr const char* kShortBodyAnswer =
    "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
inline constexpr const char* kFullAnswer =
    "HTTP/1.1 503 Service Unavailable\r\nRetry-After: 5\r\nContent-Length: 0\r\n"
    "Connection: close\r\n\r\n";

struct Exchange;

// One client connection (libmicrohttpd's socket context); what the
// admission counts (its address key, whether it owes a request, whether it
// has logged in) is its Member part.  The fields after `peer` belong to
// Impl::links_mutex, and so does the Member part.
struct Link : Admission::Member {
  int fd = -1;
  std::string peer;
  bool overflow = false;  // opened while the server was full
  bool request_started = false;        // its request line has come
  bool answered = false;               // an answer was written straight to the socket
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
  std::string address;  // the peer's address key
  Phase phase = Phase::kHeaders;
  OperationHeaders headers;
  std::string prefix;  // "NN-" of an M-POST's header extension
  bool mpost = false;
  std::string user;  // of the credentials
  // Who the request is from: the caller the login found once it is
  // accepted (without authentication, the credentials' user unchecked).
  Caller caller;
  std::string body;
  std::size_t received = 0;  // body bytes, kept or not
  Clock::time_point arrived;
  std::chrono::seconds retry_after{5};  // of a 503 answer
  bool ended = false;  // libmicrohttpd is done with it; under links_mutex

  std::mutex mutex;
  bool waiting = false;
  bool started = false;   // the wait's job is at work (holds a worker)
  Clock::time_point started_at;
  bool replaced = false;  // ... and that worker was replaced (a long job, or past the deadline)
  bool late = false;      // answered at the deadline: the late answer is to be built
  Clock::time_point resume_at = Clock::time_point::max();  // a delayed answer
  Login verdict = Login::kRefused;
  Answer answer;
};

// Writes an answer libmicrohttpd cannot give (it answers only from the
// access handler) straight to the connection's socket.  Under the server's
// links_mutex.
inline void write_raw(Link& link, const char* answer) {
  if (link.fd >= 0 && !link.answered)
    ::send(link.fd, answer, std::char_traits<char>::length(answer), MSG_NOSIGNAL | MSG_DONTWAIT);
  link.answered = true;
}

inline Link* link_of(MHD_Connection* c) {
  const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
  return info ? static_cast<Link*>(info->socket_context) : nullptr;
}

struct Server::Impl {
  const Front& front;
  ServerOptions options;
  MHD_Daemon* daemon = nullptr;
  std::uint16_t port = 0;
  LoginGuard guard;
  LogCap log_cap;
  std::unique_ptr<WorkerPool> workers;

  std::mutex links_mutex;
  std::unordered_set<Link*> links;
  Admission admission;
  std::condition_variable exchange_ended;  // with links_mutex

  std::mutex waiting_mutex;  // also orders the stop against new waits
  std::set<std::shared_ptr<Exchange>> waiting;
  bool stopping = false;

  std::thread watchdog;
  std::mutex watchdog_mutex;
  std::condition_variable watchdog_wake;
  bool watchdog_stop = false;

  Impl(const Front& f, ServerOptions o)
      : front(f),
        options(std::move(o)),
        admission(options.max_per_address, options.max_unauthenticated) {}

  void log(const std::string& line) {
    if (!options.log) return;
    try {
      options.log(line);
    } catch (...) {
    }
  }

  // A line about what a client did, under the log's cap (see LogCap).
  void log_client(const std::string& line) {
    if (options.log && log_cap.take()) log(line);
  }

  std::chrono::seconds deadline() const { return std::chrono::seconds(options.deadline_seconds); }
  std::chrono::seconds long_request() const {
    return std::chrono::seconds(options.long_request_seconds);
  }

  // --- answers -----------------------------------------------------------

  MHD_Result send(Exchange& ex, const Answer& a, bool challenge = false,
                  const char* allow = nullptr);

  // --- waits -------------------------------------------------------------

  // Suspends the connection until finish_wait; false when the server is
  // stopping (then nothing waits).  On the libmicrohttpd thread.
  bool start_wait(const std::shared_ptr<Exchange>& ex, Exchange::Phase phase);

  // Gives a waiting exchange its outcome and resumes it, once; false when
  // someone else did first.  `outcome` runs under the exchange's mutex.
  // All of it happens under waiting_mutex (taken before the exchange's), so
  // that the stop, which takes the waits there, proceeds only once every
  // resume it did not do itself is done: libmicrohttpd must not be stopped
  // with a connection still suspended.
  template <class Outcome>
  bool finish_wait(const std::shared_ptr<Exchange>& ex, Outcome&& outcome) {
    std::lock_guard<std::mutex> lock(waiting_mutex);
    {
      std::lock_guard<std::mutex> guard(ex->mutex);
      if (!ex->waiting) return false;
      outcome(*ex);
      ex->waiting = false;
    }
    waiting.erase(ex);
    MHD_resume_connection(ex->connection);
    return true;
  }

  // A worker starting an exchange's job: false when the exchange is no
  // longer waiting (the deadline or the stop answered it) or its deadline
  // has passed (the watchdog answers it), and the job is to end at once.
  bool start_job(Exchange& e);

  // Under the exchange's mutex: the job holds no worker any more; true
  // when a thread was started to replace it (to be given back).
  static bool end_job(Exchange& e);

  // A job's end: the exchange gets its outcome (unless someone answered it
  // first) and the thread that replaced the job's worker, if one did, is
  // given back.  The outcome runs under the exchange's mutex.
  template <class Outcome>
  void finish_job(const std::shared_ptr<Exchange>& ex, Outcome&& outcome) {
    bool replaced = false;
    if (!finish_wait(ex, [&](Exchange& e) {
          outcome(e);
          replaced = end_job(e);
        })) {
      // Answered at the deadline or by the stop: nothing waits on it again.
      std::lock_guard<std::mutex> lock(ex->mutex);
      replaced = end_job(*ex);
    }
    if (replaced) workers->held_job_ended();
  }

  // Under the exchange's mutex, when its job has run long or the deadline
  // answers it: a job that has started keeps its thread, so the pool gets
  // one more (once per job).
  void replace_if_started(Exchange& e);

  void check_login(const std::shared_ptr<Exchange>& ex, const Credentials& login);

  void carry_out(const std::shared_ptr<Exchange>& ex);

  // The watchdog's rounds: reading times, delays, long jobs and deadlines.
  void watch();

  // A connection that owes its request too long is answered 408 (503 when
  // it came while the server was full; nothing when it never began a
  // request) and shut.
  void close_slow_readers(Clock::time_point now);

  void end_due_waits(Clock::time_point now);

  // --- the handler -------------------------------------------------------

  void set_reading(Link* link, bool reading);

  // A connection the admission let go: answered 503 when it has begun a
  // request (nothing else can be on its way while it owes one), and shut,
  // so that libmicrohttpd sees it end and closes it.  Under links_mutex.
  static void shut(Link& link, const char* answer);

  // A new connection: counted by the admission, or refused (503 and shut).
  // Under links_mutex.
  void admit(Link& link, Clock::time_point now);

  // The first call: everything the headers alone decide.
  MHD_Result first_look(const std::shared_ptr<Exchange>& ex, const char* url, const char* method);

  static void set_phase(Exchange& e, Exchange::Phase phase);

  MHD_Result start_body(Exchange& e);

  // The exchange's connection has logged in (or needs no login): it is no
  // stranger any more.
  void logged_in(Exchange& e);

  // Called again after the login check: its verdict.
  MHD_Result after_login(Exchange& e);

  MHD_Result take_body(const std::shared_ptr<Exchange>& ex, const char* upload,
                       std::size_t* upload_size);

  MHD_Result on_request(MHD_Connection* c, const char* url, const char* method, const char* upload,
                        std::size_t* upload_size, void** state);

  std::shared_ptr<Exchange> begin_exchange(MHD_Connection* c, Link* link);

  // --- libmicrohttpd's callbacks -----------------------------------------

  static MHD_Result access(void* cls, MHD_Connection* c, const char* url, const char* method,
                           const char*, const char* upload, std::size_t* upload_size,
                           void** state) noexcept;

  // The request line is in: the exchange starts (its reading time runs on).
  static void* request_line(void* cls, const char*, MHD_Connection* c) noexcept;

  static void completed(void* cls, MHD_Connection* c, void** state,
                        MHD_RequestTerminationCode toe) noexcept;

  static void connection(void* cls, MHD_Connection* c, void** socket_context,
                         MHD_ConnectionNotificationCode code) noexcept;
};

}  // namespace cimxml

#endif  // CIMXML_SRC_HTTP_SERVER_IMPL_H
