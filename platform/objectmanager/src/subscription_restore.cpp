// The kept subscriptions at start, and the retries of those that could not
// be brought up (see "Persistence" in om/subscriptions.h).  The file is
// rewritten only when a subscription is known to be gone; one that failed
// for any other reason stays, inactive, until an attempt brings it up.

#include <cmpimacs.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "broker_tables.h"
#include "om/broker.h"
#include "om/recorder.h"
#include "om/scope.h"
#include "subscription_service.h"

namespace om {

using Impl = SubscriptionService::Impl;

namespace {

// Brings the kept subscriptions up at start and keeps trying those that fail. restore reads the
// file, runs each accepted row through bring_up and adds it to the table as active or inactive; if
// any is inactive it starts a thread, whose retry_loop calls retry_inactive after growing delays
// until none is left or stop_retries ends it. The operations mutex keeps these attempts apart from
// client creates and deletes, table_mutex guards the list, and retry_mutex guards the thread's
// flags.
void log(CMPISeverity severity, const std::string& text) {
  detail::write_log({false, severity, "subscriptions", text});
}

// %g leaves out trailing zeros: 1500 ms gives "1.5 s" and 60000 ms gives "60 s".
std::string seconds(std::chrono::milliseconds delay) {
  char text[32];
  std::snprintf(text, sizeof text, "%g s", static_cast<double>(delay.count()) / 1000.0);
  return text;
}

}  // namespace

// Any doubt, such as a failed listing or a failed clone, counts as not gone, because the callers
// drop the subscription for good on true.
bool Impl::known_gone(const CMPIContext* ctx, const StoredPath& object) {
  const CMPIBroker* b = broker();
  Recorder out;
  CMPIObjectPath* cls =
      CMNewObjectPath(b, object.name_space.c_str(), object.class_name.c_str(), nullptr);
  if (!cls || !manager.enumerate_instance_names(ctx, cls, out).ok()) return false;
  for (const CMPIObjectPath* listed : out.paths()) {
    // Compared by its keys: the provider may name a subclass, or no
    // namespace.
    Owned<CMPIObjectPath> name(CMClone(listed, nullptr));
    if (!name) return false;
    CMSetNameSpace(name.get(), object.name_space.c_str());
    CMSetClassName(name.get(), object.class_name.c_str());
    if (StoredPath::of(name.get()).identity == object.identity) return false;
  }
  return true;
}

void Impl::schedule_retries() {
  std::lock_guard lock(retry_mutex);
  if (stopping || retrying) return;
  // A finished thread still has to be joined, since assigning to a joinable std::thread terminates
  // the program. Waiting with the lock held cannot deadlock: the loop clears retrying in its last
  // locked step.
  if (retry_thread.joinable()) retry_thread.join();  // its loop has ended
  retrying = true;
  retry_thread = std::thread([this] { retry_loop(); });
}

// The flag is set under the lock so that the loop cannot test it, miss the notification and sleep
// on. The join comes after the lock is released, because the loop needs it to finish.
void Impl::stop_retries() {
  {
    std::lock_guard lock(retry_mutex);
    stopping = true;
  }
  retry_wake.notify_all();
  if (retry_thread.joinable()) retry_thread.join();
}

// Waits before each attempt and doubles the delay up to the longest: with 5 s and 60 s, for
// example, the waits are 5, 10, 20, 40, 60, 60.
void Impl::retry_loop() {
  std::chrono::milliseconds delay = retry_delays.first;
  for (;;) {
    {
      std::unique_lock lock(retry_mutex);
      // True only when stopping; a timeout goes on to the next attempt.
      if (retry_wake.wait_for(lock, delay, [&] { return stopping; })) break;
    }
    const std::chrono::milliseconds next = std::min(delay * 2, retry_delays.longest);
    if (!retry_inactive(next)) break;
    delay = next;
  }
  std::lock_guard lock(retry_mutex);
  retrying = false;
}

// Also returns false when stopping, which ends the loop as well.
bool Impl::retry_inactive(std::chrono::milliseconds next_delay) {
  bool still_inactive = false;
  for (const Entry& old : snapshot()) {
    if (old->active) continue;
    {
      std::lock_guard lock(retry_mutex);
      if (stopping) return false;
    }
    // Taken for one entry at a time, so client requests can get in between attempts.
    std::lock_guard serial(operations);
    // Deleted by a client meanwhile (perhaps created again): nothing to do.
    if (find(old->kept.name_space, old->identity()) != old) continue;
    RequestScope scope;
    Owned<CMPIContext> ctx(new_context(old->kept.owner));
    auto fresh = std::make_shared<Subscription>();
    fresh->kept = old->kept;
    const Failure f = bring_up(ctx.get(), *fresh);
    const std::string name = "subscription " + old->identity();
    if (f.status.ok()) {
      fresh->active = true;
      {
        std::lock_guard lock(table_mutex);
        std::replace(table.begin(), table.end(), old, fresh);
      }
      log(CMPI_SEV_INFO, name + " is active");
    } else if (f.unread && known_gone(ctx.get(), *f.unread)) {
      {
        std::lock_guard lock(table_mutex);
        std::erase(table, old);
      }
      // Only a drop needs a save: whether an entry is active is not part of the kept row.
      save();
      log(CMPI_SEV_WARNING, name + " dropped: " + f.status.message);
    } else {
      still_inactive = true;
      log(CMPI_SEV_WARNING, name + " still inactive: " + f.status.message + "; next attempt in " +
                                seconds(next_delay));
    }
  }
  return still_inactive;
}

std::vector<Status> SubscriptionService::restore() {
  Impl& i = *impl_;
  std::vector<Status> problems;
  if (i.store_path.empty()) return problems;
  std::vector<StoredSubscription> rows;
  if (Status st = read_subscriptions(i.store_path, &rows); !st.ok()) {
    // Never written over: what it holds is not known.
    const std::string aside = i.store_path + ".unreadable";
    if (std::rename(i.store_path.c_str(), aside.c_str()) == 0) {
      st.message += "; the file is kept as " + aside;
    } else {
      st.message += "; it cannot be moved aside to " + aside + " (" + std::strerror(errno) +
                    "), so it is not written while this object manager runs";
      i.keep_file = true;
    }
    problems.push_back(st);
    return problems;
  }
  std::lock_guard serial(i.operations);
  bool dropped = false, inactive = false;
  for (const StoredSubscription& row : rows) {
    RequestScope scope;
    Owned<CMPIContext> ctx(new_context(row.owner));
    auto s = std::make_shared<Impl::Subscription>();
    s->kept = row;
    const std::string name = "subscription " + s->identity();
    // Rows the file itself refuses.
    const char* refused = i.find(row.name_space, s->identity()) ? "it is kept twice"
                          : i.snapshot().size() >= kMaxSubscriptions
                              ? "no more subscriptions are kept"
                              : nullptr;
    if (refused) {
      dropped = true;
      problems.push_back({CMPI_RC_ERR_FAILED, name + " dropped: " + refused});
      continue;
    }
    const Impl::Failure f = i.bring_up(ctx.get(), *s);
    if (f.status.ok()) {
      s->active = true;
    } else if (f.unread && i.known_gone(ctx.get(), *f.unread)) {
      dropped = true;
      problems.push_back({f.status.rc, name + " dropped: " + f.status.message});
      continue;
    } else {
      inactive = true;
      problems.push_back({f.status.rc, name + " inactive: " + f.status.message +
                                           "; first attempt again in " +
                                           seconds(i.retry_delays.first)});
    }
    // Inactive entries join too: they count towards the limit, are saved with the rest and are
    // what the retries look for.
    std::lock_guard lock(i.table_mutex);
    i.table.push_back(s);
  }
  // Saved only after the loop. An earlier save would write just the rows added so far and lose the
  // others.
  if (dropped) i.save();
  if (inactive) i.schedule_retries();
  return problems;
}

}  // namespace om
