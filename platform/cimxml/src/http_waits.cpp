// The server's waits (see http_server_impl.h): a suspended exchange is
// resumed once, by the worker that finished its job, by the watchdog when
// a delayed answer is due or a deadline has passed, or by the stop.

#include <sys/socket.h>

#include <algorithm>

#include "http_headers.h"
#include "http_server_impl.h"

namespace cimxml {

bool Server::Impl::start_wait(const std::shared_ptr<Exchange>& ex, Exchange::Phase phase) {
  std::lock_guard<std::mutex> lock(waiting_mutex);
  if (stopping) return false;
  {
    std::lock_guard<std::mutex> guard(ex->mutex);
    ex->phase = phase;
    ex->waiting = true;
    ex->started = false;
    ex->replaced = false;
  }
  waiting.insert(ex);
  MHD_suspend_connection(ex->connection);
  return true;
}

bool Server::Impl::start_job(Exchange& e) {
  std::lock_guard<std::mutex> lock(e.mutex);
  if (!e.waiting || Clock::now() - e.arrived >= deadline()) return false;
  e.started = true;
  return true;
}

void Server::Impl::job_overran(Exchange& e) {
  bool replaced;
  {
    std::lock_guard<std::mutex> lock(e.mutex);
    replaced = e.replaced;
  }
  if (replaced) workers->held_job_ended();
}

void Server::Impl::replace_if_started(Exchange& e) {
  if (e.started) e.replaced = workers->replace_held();
}

void Server::Impl::check_login(const std::shared_ptr<Exchange>& ex, const Credentials& login) {
  if (!start_job(*ex)) return;
  LoginResult result;
  result.login = Login::kUnavailable;
  try {
    result = options.authenticator(login.user, login.password);
  } catch (...) {
  }
  const Login verdict = result.login;
  const std::string who = "user \"" + printable(login.user) + "\" from " + ex->peer;
  std::chrono::milliseconds delay{0};
  if (verdict == Login::kRefused) {
    LoginGuard::Failure f = guard.failed(ex->peer);
    delay = f.delay;
    if (f.worth_logging)
      log("login refused for " + who + " (" + std::to_string(f.in_a_row) +
          " in a row from that address" +
          (delay.count() ? "; answered after " + std::to_string(delay.count()) + " ms)" : ")"));
  } else if (verdict == Login::kUnavailable) {
    LoginGuard::Failure f = guard.unanswered();
    if (f.worth_logging)
      log("login of " + who + " not checked: the BMC did not answer (" +
          std::to_string(f.in_a_row) + " in a row)");
  }
  if (delay.count() > 0) {
    // The refusal waits in the watchdog's hands, never past the request's
    // deadline; the worker goes on.
    std::lock_guard<std::mutex> lock(ex->mutex);
    if (ex->waiting) {
      ex->verdict = verdict;
      ex->phase = Exchange::Phase::kLoginDone;
      ex->started = false;  // no worker holds it any more
      ex->resume_at = std::min(Clock::now() + delay, ex->arrived + deadline());
      return;
    }
  }
  if (!finish_wait(ex, [&](Exchange& e) {
        e.verdict = verdict;
        if (verdict == Login::kAccepted) {
          e.caller = std::move(result.caller);
          e.caller.user = e.user;  // the name the client logged in with
        }
        e.phase = Exchange::Phase::kLoginDone;
      }))
    job_overran(*ex);
}

void Server::Impl::carry_out(const std::shared_ptr<Exchange>& ex) {
  if (!start_job(*ex)) return;
  Answer a = front.handle(ex->headers, ex->body, ex->caller);
  if (!a.refusal.empty()) {
    LoginGuard::Failure f = guard.denied();
    if (f.worth_logging)
      log("request of user \"" + printable(ex->caller.user) + "\" from " + ex->peer +
          " refused: " + a.refusal + " (" + std::to_string(f.in_a_row) + " in a row)");
  }
  if (!finish_wait(ex, [&](Exchange& e) {
        e.answer = std::move(a);
        e.phase = Exchange::Phase::kDone;
      }))
    job_overran(*ex);
}

void Server::Impl::watch() {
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

void Server::Impl::close_slow_readers(Clock::time_point now) {
  const auto limit = std::chrono::seconds(options.read_timeout_seconds);
  std::lock_guard<std::mutex> lock(links_mutex);
  for (Link* l : links) {
    if (!l->reading || now - l->reading_since < (l->overflow ? kOverflowReadTime : limit)) continue;
    l->reading = false;
    // Nothing of an answer can be on its way while the client owes its
    // request, so the answer is written here, before the connection is
    // shut: libmicrohttpd sees it end and closes it.
    if (l->request_started) write_raw(*l, l->overflow ? kFullAnswer : kTimeoutAnswer);
    ::shutdown(l->fd, SHUT_RDWR);
  }
}

void Server::Impl::end_due_waits(Clock::time_point now) {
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
      if (finish_wait(ex, [&](Exchange& e) {
            e.verdict = Login::kUnavailable;
            e.phase = Exchange::Phase::kLoginDone;
            replace_if_started(e);
          }))
        log("login from " + ex->peer + " not checked within the deadline of " +
            std::to_string(options.deadline_seconds) + " s");
    } else if (phase == Exchange::Phase::kWork) {
      // The late answer is built on the libmicrohttpd thread once resumed
      // (see on_request), so the watchdog's round stays short.
      if (finish_wait(ex, [&](Exchange& e) {
            e.late = true;
            e.phase = Exchange::Phase::kDone;
            replace_if_started(e);
          }))
        log(ex->headers.method.value_or("request") + " from " + ex->peer +
            " passed its deadline of " + std::to_string(options.deadline_seconds) + " s");
    }
  }
}

}  // namespace cimxml
