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
  const Clock::time_point now = Clock::now();
  if (!e.waiting || now - e.arrived >= deadline()) return false;
  e.started = true;
  e.started_at = now;
  return true;
}

bool Server::Impl::end_job(Exchange& e) {
  const bool replaced = e.replaced;
  e.started = false;
  e.replaced = false;
  return replaced;
}

void Server::Impl::replace_if_started(Exchange& e) {
  if (e.started && !e.replaced) e.replaced = workers->replace_held();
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
  const Clock::time_point now = Clock::now();
  std::chrono::milliseconds delay{0};
  if (verdict == Login::kAccepted) {
    guard.succeeded(ex->address, login.user, now);
  } else if (verdict == Login::kRefused) {
    LoginGuard::Failure f = guard.failed(ex->address, login.user, now);
    delay = f.delay;
    log_client("login refused for " + who + " (" + std::to_string(f.in_a_row) +
               " in a row from that address, " + std::to_string(f.for_user) +
               " for that user name" +
               (delay.count() ? "; answered after " + std::to_string(delay.count()) + " ms)"
                              : ")"));
  } else {
    log_client("login of " + who + " not checked: the BMC did not answer (" +
               std::to_string(guard.unanswered(now).in_a_row) + " in a row)");
  }
  if (delay.count() > 0) {
    // The refusal waits in the watchdog's hands, never past the request's
    // deadline; the worker goes on.
    std::unique_lock<std::mutex> lock(ex->mutex);
    if (ex->waiting) {
      ex->verdict = verdict;
      ex->phase = Exchange::Phase::kLoginDone;
      ex->resume_at = std::min(now + delay, ex->arrived + deadline());
      const bool replaced = end_job(*ex);  // no worker holds it any more
      lock.unlock();
      if (replaced) workers->held_job_ended();
      return;
    }
  }
  finish_job(ex, [&](Exchange& e) {
    e.verdict = verdict;
    if (verdict == Login::kAccepted) {
      e.caller = std::move(result.caller);
      e.caller.user = e.user;  // the name the client logged in with
    }
    e.phase = Exchange::Phase::kLoginDone;
  });
}

void Server::Impl::carry_out(const std::shared_ptr<Exchange>& ex) {
  if (!start_job(*ex)) return;
  Answer a = front.handle(ex->headers, ex->body, ex->caller);
  if (!a.refusal.empty())
    log_client("request of user \"" + printable(ex->caller.user) + "\" from " + ex->peer +
               " refused: " + a.refusal);
  finish_job(ex, [&](Exchange& e) {
    e.answer = std::move(a);
    e.phase = Exchange::Phase::kDone;
  });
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
    if (std::string held_back = log_cap.summary(now); !held_back.empty()) log(held_back);
    lock.lock();
  }
}

void Server::Impl::close_slow_readers(Clock::time_point now) {
  const auto limit = std::chrono::seconds(options.read_timeout_seconds);
  std::lock_guard<std::mutex> lock(links_mutex);
  for (Link* l : links) {
    if (!l->admitted || !l->reading ||
        now - l->reading_since < (l->overflow ? kOverflowReadTime : limit))
      continue;
    admission.let_go(*l);
    shut(*l, l->overflow ? kFullAnswer : kTimeoutAnswer);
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
    if (now - ex->arrived < deadline()) {
      std::lock_guard<std::mutex> lock(ex->mutex);
      if (ex->started && now - ex->started_at >= long_request()) replace_if_started(*ex);
      continue;
    }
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
