// cimbench's in-process side: the same walk made through om::ObjectManager
// directly, without HTTP and XML.
#ifndef CIMBENCH_LOCAL_WALK_H
#define CIMBENCH_LOCAL_WALK_H

#include <functional>
#include <vector>

#include "http_walk.h"
#include "measure.h"
#include "om/object_manager.h"

namespace cimbench {

// One operation, kept to be made again.
struct LocalCall {
  enum Kind { kNames, kInstances, kGet } kind;
  Target target;
  om::Owned<CMPIObjectPath> path;  // for kGet: a clone the call owns
};

std::vector<Tally> walk_local(om::ObjectManager& manager, const std::vector<Target>& targets,
                              std::vector<LocalCall>* calls);

void replay_local(om::ObjectManager& manager, const std::vector<LocalCall>& calls, long count,
                  const std::function<void(long)>& after);

}  // namespace cimbench

#endif  // CIMBENCH_LOCAL_WALK_H
