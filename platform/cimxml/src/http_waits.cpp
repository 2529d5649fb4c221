// The server's waits (see http_server_impl.h): a suspended exchange is
// resumed once, by the worker that finished its job, by the watchdog when
// a delayed answer is due or a deadline has passed, or by the stop.

#include <sys/socket.h>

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
  }
  waiting.insert(ex);
  MHD_suspend_connection(ex->connection);
  return true;
}

void Server::Impl::check_login(const std::shared_ptr<Exchange>& ex) {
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

void Server::Impl::carry_out(const std::shared_ptr<Exchange>& ex) {
  Answer a = front.handle(ex->headers, ex->body, ex->principal);
  if (!finish_wait(ex, [&](Exchange& e) {
        e.answer = std::move(a);
        e.phase = Exchange::Phase::kDone;
      }))
    workers->held_job_ended();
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

}  // namespace cimxml
