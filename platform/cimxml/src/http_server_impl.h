// The server's insides, shared by http_server.cpp (the handler, the
// libmicrohttpd callbacks, start and stop) and http_waits.cpp (the waits:
// the workers' jobs and the watchdog).  See cimxml/server.h for what the
// server does.
//
// One libmicrohttpd thread moves every connection's bytes (epoll).  It
// calls the access handler once when a request's headers are in, then once
// per piece of body, then once more with no data; the handler answers at
// once what the headers decide, and otherwise hands the slow parts to the
// worker pools: the login check (its own pool) as soon as the headers are
// in, while the body comes, and the request itself once both are done.
// Where the connection must wait for a worker (the body is in and the
// login or the request is not done), the handler suspends it.  Whoever
// ends a wait first (a worker, the guard's delay, the deadline, the stop)
// sets the exchange's outcome and resumes the connection, exactly once;
// libmicrohttpd then calls the handler again, which answers.  A login
// accepted once the body is in goes on to the request without a resume,
// so that a client that has closed its sending side is not taken for gone
// (libmicrohttpd closes a connection that it finds at its end of input
// whenever it reads it).  A watchdog thread enforces the read timeout, the
// deadlines and the delays, replaces the workers of long jobs and writes
// the count of log lines held back.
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
#include "door_log.h"
#include "door_reply.h"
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
// held by long jobs.
inline constexpr unsigned kHeldWorkersFactor = 4;
// The login checks' own pool: a quarter of the request workers, at least
// this many.
inline constexpr unsigned kMinLoginWorkers = 2;
inline constexpr auto kWatchdogTick = std::chrono::milliseconds(50);
// How long the stop lets libmicrohttpd send the answers it gave the waits.
inline constexpr auto kStopFlushTime = std::chrono::seconds(2);

// Body bytes read while the login is still being checked; a longer body
// waits for the verdict before more of it is read.
inline constexpr std::size_t kPreLoginBody = 64 * 1024;

struct Exchange;

// One client connection (libmicrohttpd's socket context); what the
// admission counts (its address key, whether it owes a request, whether it
// has logged in) is its Member part.  The fields after `peer` belong to
// Impl::links_mutex, and so does the Member part.
struct Link : Admission::Member {
  int fd = -1;
  std::string peer;
  bool overflow = false;               // opened while the server was full
  bool request_started = false;        // its request line has come
  bool in_body = false;                // its request's body is being read
  bool answered = false;               // an answer was written straight to the socket
  std::shared_ptr<Exchange> exchange;  // the request in progress
};

// One request.  What the handler learns from the headers (up to `user`)
// and the body are written on the libmicrohttpd thread before any job that
// reads them is submitted.  Everything after `mutex` is under it: the
// libmicrohttpd thread, the workers, the watchdog and the stop all move
// the phase and set the outcome.
struct Exchange {
  enum class Phase {
    kHeaders,  // the first call is to come
    kBody,     // the body comes (the login may still be checked)
    kLogin,    // suspended until the login's verdict
    kWork,     // suspended until the request's job is done
    kDone,     // the reply is set (or, `late`, to be built): to be sent
  };

  MHD_Connection* connection = nullptr;
  Link* link = nullptr;
  std::string peer;
  std::string address;  // the peer's address key
  OperationHeaders headers;
  ReplyContext context;   // M-POST prefix, realm
  std::string user;       // of the credentials
  bool keep_open = true;  // the client did not ask to close the connection after it
  std::string body;
  std::size_t received = 0;  // body bytes, kept or not
  Clock::time_point arrived;
  bool ended = false;  // libmicrohttpd is done with it; under links_mutex

  std::mutex mutex;
  Phase phase = Phase::kHeaders;
  bool waiting = false;
  bool body_done = false;      // the whole body is in
  bool login_pending = false;  // a login check is to give its verdict
  bool gone = false;           // libmicrohttpd is done with it
  // Who the request is from: the caller the login found once it is
  // accepted (without authentication, the credentials' user unchecked).
  Caller caller;
  std::optional<Reply> owed;  // a refusal to give once the body has ended
  Reply reply;                // the outcome, in kDone
  bool late = false;          // answered at the deadline: the late answer is to be built
  Clock::time_point resume_at = Clock::time_point::min();  // a refusal given no sooner

  // The job at work for it, if any, and whether it runs long.
  WorkerPool* pool = nullptr;
  WorkerPool::Owners owners;
  bool started = false;
  Clock::time_point started_at;
  bool held = false;      // ... it ran long: counted as held by its pool
  bool replaced = false;  // ... and a thread took its place
};

// Writes an answer libmicrohttpd cannot give (it answers only from the
// access handler, and not at all once it has closed the connection)
// straight to the connection's socket.  Under the server's links_mutex.
inline void write_raw(Link& link, const Reply& reply, const ReplyContext& context = {}) {
  if (link.fd >= 0 && !link.answered) {
    const std::string text = raw_reply(reply, context);
    ::send(link.fd, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  }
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
  DoorLog log;
  std::unique_ptr<WorkerPool> workers;  // requests
  std::unique_ptr<WorkerPool> logins;   // login checks, never behind requests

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
        log(options.log),
        admission(options.max_per_address, options.max_unauthenticated) {}

  std::chrono::seconds deadline() const { return std::chrono::seconds(options.deadline_seconds); }
  std::chrono::seconds long_request() const {
    return std::chrono::seconds(options.long_request_seconds);
  }

  // --- answers -----------------------------------------------------------

  // Hands the reply to libmicrohttpd; the exchange is done, with this as
  // its outcome.
  MHD_Result send(Exchange& ex, Reply reply);

  // A refusal the headers decided, logged (under the cap) with why.
  MHD_Result refuse(Exchange& ex, Reply reply, const char* why);

  // --- waits -------------------------------------------------------------

  // Suspends the connection in the phase `decide` (run under the
  // exchange's mutex) returns, until finish_wait; when it returns none,
  // nothing waits and the exchange's reply is what to send (if anything).
  // False when nothing waits, also when the server is stopping (then the
  // reply says so).  On the libmicrohttpd thread.
  template <class Decide>
  bool start_wait(const std::shared_ptr<Exchange>& ex, Decide&& decide) {
    std::lock_guard<std::mutex> lock(waiting_mutex);
    {
      std::lock_guard<std::mutex> guard(ex->mutex);
      if (stopping) {
        ex->reply = Reply::unavailable();
        return false;
      }
      const std::optional<Exchange::Phase> phase = decide(*ex);
      if (!phase) return false;
      ex->phase = *phase;
      ex->waiting = true;
    }
    waiting.insert(ex);
    MHD_suspend_connection(ex->connection);
    return true;
  }

  // Gives a waiting exchange its outcome and resumes it, once; false when
  // someone else did first.  `outcome` runs under the exchange's mutex and
  // may keep it waiting (a job that goes on to the next) by setting
  // `waiting` again.  All of it happens under waiting_mutex (taken before
  // the exchange's), so that the stop, which takes the waits there,
  // proceeds only once every resume it did not do itself is done:
  // libmicrohttpd must not be stopped with a connection still suspended.
  template <class Outcome>
  bool finish_wait(const std::shared_ptr<Exchange>& ex, Outcome&& outcome) {
    std::lock_guard<std::mutex> lock(waiting_mutex);
    {
      std::lock_guard<std::mutex> guard(ex->mutex);
      if (!ex->waiting) return false;
      ex->waiting = false;
      outcome(*ex);
      if (ex->waiting) return true;
    }
    waiting.erase(ex);
    MHD_resume_connection(ex->connection);
    return true;
  }

  // A job's result: `outcome` runs under the exchange's mutex whether or
  // not the exchange waits, and a waiting one is resumed (unless `outcome`
  // keeps it waiting, as in finish_wait).  One that does not wait yet (its
  // body is still coming) takes the outcome when the handler gets to it.
  // Checking the wait and giving the outcome in one hold of both locks
  // keeps the handler from suspending the exchange in between, where no
  // one would resume it.
  template <class Outcome>
  void settle(const std::shared_ptr<Exchange>& ex, Outcome&& outcome) {
    std::lock_guard<std::mutex> lock(waiting_mutex);
    {
      std::lock_guard<std::mutex> guard(ex->mutex);
      const bool waited = ex->waiting;
      ex->waiting = false;
      outcome(*ex);
      if (!waited) {
        ex->waiting = false;  // nothing is suspended, so nothing waits
        return;
      }
      if (ex->waiting) return;
    }
    waiting.erase(ex);
    MHD_resume_connection(ex->connection);
  }

  // Queues a job for the exchange on `pool`, on behalf of `owners`.  Under
  // the exchange's mutex.
  void submit(Exchange& e, WorkerPool& pool, WorkerPool::Owners owners, std::function<void()> job);

  // A worker starting an exchange's job: false when the job is to end at
  // once (it is no longer wanted, or the deadline has passed: the watchdog
  // answers it).
  bool start_job(Exchange& e, Exchange::Phase wanted_in);

  // Under the exchange's mutex: the job holds no worker any more (its
  // pool is told when it had counted it as held).
  static void end_job(Exchange& e);

  // Under the exchange's mutex, when its job has run long or the deadline
  // answers it: a job that has started keeps its thread, so its pool
  // counts it as held and may start another (once per job).
  static void hold_if_started(Exchange& e);

  void check_login(const std::shared_ptr<Exchange>& ex, const Credentials& login);

  // An accepted login's connection counts for its login; false when that
  // login already holds its share (logged).  On a worker.
  bool count_login(Exchange& e, const std::string& user);

  void carry_out(const std::shared_ptr<Exchange>& ex);

  // Under the exchange's mutex: the request's own job, once the login and
  // the body are both done.
  void submit_work(const std::shared_ptr<Exchange>& ex);

  // The watchdog's rounds: reading times, delays, long jobs and deadlines.
  void watch();

  // A connection that owes its request too long is answered 408 (503 when
  // it came while the server was full; nothing when it never began a
  // request) and shut; one whose body ended early (its client closed its
  // sending side) is answered 400 and shut; idle strangers past their
  // limit are let go (see Admission::trim).
  void close_slow_readers(Clock::time_point now);

  void end_due_waits(Clock::time_point now);

  // --- the handler -------------------------------------------------------

  void set_reading(Link* link, bool reading);

  // The connection owes a request or its body from `now`; one of a login
  // that then holds more than its share of such connections is answered
  // 503 (when it has begun a request) and let go.  Under links_mutex.
  void owe(Link& link, Clock::time_point now);

  // A connection the admission let go: answered `reply` when it has begun
  // a request (nothing else can be on its way while it owes one), and
  // shut, so that libmicrohttpd sees it end and closes it.  Under
  // links_mutex.
  static void shut(Link& link, const Reply& reply);

  // A new connection: counted by the admission, or refused (503 and shut).
  // Under links_mutex.
  void admit(Link& link, Clock::time_point now);

  // The first call: everything the headers alone decide.
  MHD_Result first_look(const std::shared_ptr<Exchange>& ex, const char* url, const char* method);

  // The credentials are read: their check is queued, or refused at once.
  MHD_Result start_login(const std::shared_ptr<Exchange>& ex, const Credentials& credentials);

  MHD_Result start_body(Exchange& e);

  MHD_Result take_body(const std::shared_ptr<Exchange>& ex, const char* upload,
                       std::size_t* upload_size);

  // The body is in: the owed refusal, or a wait for the login or the job.
  MHD_Result body_done(const std::shared_ptr<Exchange>& ex);

  // The reply of a done exchange, taken out of it (the late answer built
  // now).
  Reply outcome(Exchange& e);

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
