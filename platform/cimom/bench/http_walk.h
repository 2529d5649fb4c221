// cimbench's CIM-XML side: a keep-alive client of a running cimomd and the
// walk over every served class.
#ifndef CIMBENCH_HTTP_WALK_H
#define CIMBENCH_HTTP_WALK_H

#include <chrono>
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

// The request of an intrinsic method with its IPARAMVALUE elements.
Call intrinsic(const std::string& method, const std::string& name_space, const std::string& params);
// The IPARAMVALUE naming a class, and the one naming an instance (an
// INSTANCENAME element as a text).
std::string class_param(const std::string& cls);
std::string instance_param(const std::string& instance_name);

// What an answer holds: its INSTANCENAME elements (as texts), its number of
// instances, and whether it is a CIM-XML answer without ERROR.
std::vector<std::string> instance_names(const std::string& response);
long instance_count(const std::string& response);
bool answer_ok(const std::string& response);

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
  // The HTTP status of the last answer; 0 when none came (connection
  // refused, reset or timed out).
  long status() const;
  // Gives up on a request after this long (default 60 s).
  void set_timeout(std::chrono::milliseconds limit);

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
