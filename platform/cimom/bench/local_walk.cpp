// The in-process walk (see local_walk.h).

#include "local_walk.h"

#include <cmpimacs.h>

#include "om/recorder.h"
#include "om/scope.h"

namespace cimbench {

namespace {

// Makes one call in a scope of its own; its status, and the recorder's
// content through `seen`.
om::Status make(om::ObjectManager& m, const LocalCall& call,
                const std::function<void(const om::Recorder&)>& seen) {
  om::RequestScope scope;
  om::Owned<CMPIContext> ctx(om::new_context("cimbench"));
  om::Recorder out;
  om::Status st;
  if (call.kind == LocalCall::kGet) {
    st = m.get_instance(ctx.get(), call.path.get(), nullptr, out);
  } else {
    CMPIObjectPath* cls = CMNewObjectPath(om::broker(), call.target.name_space.c_str(),
                                          call.target.name.c_str(), nullptr);
    st = call.kind == LocalCall::kNames ? m.enumerate_instance_names(ctx.get(), cls, out)
                                        : m.enumerate_instances(ctx.get(), cls, nullptr, out);
  }
  seen(out);
  return st;
}

}  // namespace

std::vector<Tally> walk_local(om::ObjectManager& manager, const std::vector<Target>& targets,
                              std::vector<LocalCall>* calls) {
  std::vector<Tally> out;
  for (const Target& t : targets) {
    Tally tally{t.name, {}, 0, 0};
    std::vector<om::Owned<CMPIObjectPath>> names;
    auto timed = [&](LocalCall call, const std::function<void(const om::Recorder&)>& seen) {
      auto start = std::chrono::steady_clock::now();
      om::Status st = make(manager, call, seen);
      tally.add(std::chrono::steady_clock::now() - start);
      if (!st.ok()) ++tally.errors;
      calls->push_back(std::move(call));
    };
    timed({LocalCall::kNames, t, nullptr}, [&](const om::Recorder& r) {
      for (const CMPIObjectPath* p : r.paths()) names.emplace_back(CMClone(p, nullptr));
    });
    timed({LocalCall::kInstances, t, nullptr}, [&](const om::Recorder& r) {
      tally.instances += static_cast<long>(r.instances().size());
    });
    for (auto& name : names)
      timed({LocalCall::kGet, t, std::move(name)}, [](const om::Recorder&) {});
    out.push_back(std::move(tally));
  }
  return out;
}

void replay_local(om::ObjectManager& manager, const std::vector<LocalCall>& calls, long count,
                  const std::function<void(long)>& after) {
  for (long made = 0; made < count && !calls.empty(); ++made) {
    make(manager, calls[static_cast<std::size_t>(made) % calls.size()], [](const om::Recorder&) {});
    after(made + 1);
  }
}

}  // namespace cimbench
