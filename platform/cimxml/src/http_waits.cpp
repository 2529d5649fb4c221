// The server's waits (see http_server_impl.h): a suspended exchange is
// resumed once, by the worker that finished its job, by the watchdog when
// a delayed answer is due or a deadline has passed, or by the stop.

#include <sys/socket.h>

#include <algorithm>

#include "http_headers.h"
#include "http_server_impl.h"

namespace cimxml {

void Server::Impl::submit(Exchange& e, WorkerPool& pool, WorkerPool::Owners owners,
                          std::function<void()> job) {
  e.pool = &pool;
  e.owners = owners;
  e.started = false;
  e.held = false;
  e.replaced = false;
  pool.submit(std::move(job), std::move(owners));
}

bool Server::Impl::start_job(Exchange& e, Exchange::Phase wanted_in) {
  std::lock_guard<std::mutex> lock(e.mutex);
  const Clock::time_point now = Clock::now();
  const bool wanted = wanted_in == Exchange::Phase::kWork
                          ? e.waiting && e.phase == Exchange::Phase::kWork
                          : e.login_pending && !e.gone;
  if (!wanted || now - e.arrived >= deadline()) return false;
  e.started = true;
  e.started_at = now;
  return true;
}

void Server::Impl::end_job(Exchange& e) {
  if (e.held) e.pool->held_job_ended(e.owners, e.replaced);
  e.started = false;
  e.held = false;
  e.replaced = false;
}

void Server::Impl::hold_if_started(Exchange& e) {
  if (!e.started || e.held) return;
  e.held = true;
  e.replaced = e.pool->hold(e.owners);
}

bool Server::Impl::count_login(Exchange& e, const std::string& user) {
  {
    std::lock_guard<std::mutex> lock(links_mutex);
    if (e.ended || !e.link || !e.link->admitted || admission.logged_in(*e.link, user)) return true;
  }
  log.login_over_share(user, e.peer, options.max_per_address);
  return false;
}

void Server::Impl::submit_work(const std::shared_ptr<Exchange>& ex) {
  WorkerPool::Owners owners = {"address " + ex->address};
  if (!ex->caller.user.empty()) owners.push_back("user " + ex->caller.user);
  submit(*ex, *workers, std::move(owners), [this, ex] { carry_out(ex); });
}

void Server::Impl::check_login(const std::shared_ptr<Exchange>& ex, const Credentials& login) {
  if (!start_job(*ex, Exchange::Phase::kLogin)) return;
  LoginResult result;
  result.login = Login::kUnavailable;
  try {
    result = options.authenticator(login.user, login.password);
  } catch (...) {
  }
  const Clock::time_point now = Clock::now();
  std::optional<Reply> refusal;
  std::chrono::milliseconds delay{0};
  if (result.login == Login::kAccepted) {
    guard.succeeded(ex->address, login.user, now);
    if (!count_login(*ex, login.user)) refusal = Reply::over_share();
  } else if (result.login == Login::kRefused) {
    const LoginGuard::Failure f = guard.failed(ex->address, login.user, now);
    delay = f.delay;
    log.login_refused(login.user, ex->peer, f);
    refusal = Reply::unauthorized();
  } else {
    log.login_unchecked(login.user, ex->peer, guard.unanswered(now).in_a_row);
    refusal = Reply::unavailable();
  }
  // The verdict, whether or not the connection waits for it: a refusal
  // owed at the body's end (a refused login's answer no sooner than the
  // guard's delay, never past the deadline), or the request's own job
  // once the body is in.
  auto verdict = [&](Exchange& e) {
    end_job(e);
    if (!e.login_pending) return;  // answered at the deadline or by the stop
    e.login_pending = false;
    if (refusal) {
      e.resume_at = std::min(now + delay, e.arrived + deadline());
      if (!e.owed) e.owed = std::move(*refusal);
    } else {
      e.caller = std::move(result.caller);
      e.caller.user = e.user;  // the name the client logged in with
    }
    if (!e.body_done) {
      e.phase = Exchange::Phase::kBody;  // the rest of the body is read
    } else if (e.owed) {
      e.reply = std::move(*e.owed);
      e.owed.reset();
      e.phase = Exchange::Phase::kDone;
      e.waiting = e.resume_at > Clock::now();  // the watchdog resumes it when due
    } else {
      submit_work(ex);
      e.phase = Exchange::Phase::kWork;
      e.waiting = true;  // the connection waits on, for the job
    }
  };
  // Not waiting: the body is still coming (its end takes the verdict), or
  // the deadline or the stop answered it.
  settle(ex, verdict);
}

void Server::Impl::carry_out(const std::shared_ptr<Exchange>& ex) {
  if (!start_job(*ex, Exchange::Phase::kWork)) return;
  Answer a = front.handle(ex->headers, ex->body, ex->caller);
  if (!a.refusal.empty()) log.policy_refused(ex->caller.user, ex->peer, a.refusal);
  auto done = [&](Exchange& e) {
    end_job(e);
    if (e.phase != Exchange::Phase::kWork) return;  // answered at the deadline or by the stop
    e.reply = Reply::of(std::move(a));
    e.phase = Exchange::Phase::kDone;
  };
  settle(ex, done);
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
    log.held_back(now);
    lock.lock();
  }
}

void Server::Impl::close_slow_readers(Clock::time_point now) {
  const auto limit = std::chrono::seconds(options.read_timeout_seconds);
  std::lock_guard<std::mutex> lock(links_mutex);
  for (Admission::Member* m : admission.trim(now)) {
    auto& l = static_cast<Link&>(*m);
    log.displaced(l.peer, options.max_unauthenticated);
    shut(l, Reply::unavailable());
  }
  for (Link* l : links) {
    // libmicrohttpd waits on for the rest of a body whose client has
    // closed its sending side: such a body is cut short, answered 400.
    char next;
    if (l->admitted && l->in_body && ::recv(l->fd, &next, 1, MSG_PEEK | MSG_DONTWAIT) == 0) {
      admission.let_go(*l);
      log.request_refused(l->peer, MHD_HTTP_BAD_REQUEST, "a body cut short by its end");
      shut(*l, Reply::bad_request());
      continue;
    }
    if (!l->admitted || !l->reading ||
        now - l->reading_since < (l->overflow ? kOverflowReadTime : limit))
      continue;
    admission.let_go(*l);
    // One that came while the server was full was logged when it opened.
    if (!l->overflow && l->request_started) log.read_timeout(l->peer, options.read_timeout_seconds);
    shut(*l, l->overflow ? Reply::unavailable() : Reply::request_timeout());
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
      if (now - ex->arrived < deadline()) {
        if (ex->started && now - ex->started_at >= long_request()) hold_if_started(*ex);
        if (phase != Exchange::Phase::kDone || resume_at > now) continue;
      }
    }
    if (phase == Exchange::Phase::kDone) {
      finish_wait(ex, [](Exchange&) {});  // a delayed refusal, due
    } else if (phase == Exchange::Phase::kLogin) {
      if (finish_wait(ex, [&](Exchange& e) {
            hold_if_started(e);
            e.login_pending = false;
            if (e.body_done) {
              e.reply = Reply::unavailable();
              e.phase = Exchange::Phase::kDone;
            } else {
              e.owed = Reply::unavailable();
              e.phase = Exchange::Phase::kBody;
            }
          }))
        log.login_past_deadline(ex->peer, options.deadline_seconds);
    } else if (phase == Exchange::Phase::kWork) {
      // The late answer is built on the libmicrohttpd thread once resumed
      // (see outcome), so the watchdog's round stays short.
      if (finish_wait(ex, [&](Exchange& e) {
            hold_if_started(e);
            e.late = true;
            e.phase = Exchange::Phase::kDone;
          }))
        log.past_deadline(ex->headers.method.value_or("request"), ex->peer,
                          options.deadline_seconds);
    }
  }
}

}  // namespace cimxml
