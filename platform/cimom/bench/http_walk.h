// cimbench's CIM-XML side: a keep-alive client of a running cimomd and the
// walk over every served class.
#ifndef CIMBENCH_HTTP_WALK_H
#define CIMBENCH_HTTP_WALK_H

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "measure.h"

namespace cimbench {

// A served class and the namespace it is asked in.
struct Target {
  std::string name;
  std::string name_space;
};

// One intrinsic request, kept to be sent again.
struct Call {
  std::string method, name_space, body;
};

class CimClient {
 public:
  // `url`: http://[user:password@]host:port (the path /cimom is added).
  explicit CimClient(const std::string& url);
  ~CimClient();
  CimClient(const CimClient&) = delete;
  CimClient& operator=(const CimClient&) = delete;

  // Sends the call over the kept connection; false when no HTTP 200 came
  // back (the reason in *response).
  bool send(const Call& call, std::string* response);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The EnumerateInstances call of one class (EnumerateInstanceNames with
// names_only).
Call enumerate_call(const Target& target, bool names_only);

// EnumerateInstanceNames, EnumerateInstances and GetInstance of every name,
// class by class.  Every request made is appended to `calls`.
std::vector<Tally> walk_http(CimClient& client, const std::vector<Target>& targets,
                             std::vector<Call>* calls);

// Sends calls[0], calls[1], ... (round robin) until `count` requests have
// gone; after each, `after(n)` with the number sent so far.
void replay_http(CimClient& client, const std::vector<Call>& calls, long count,
                 const std::function<void(long)>& after);

}  // namespace cimbench

#endif  // CIMBENCH_HTTP_WALK_H
