// cimbench's focused figures: the sensor classes (the requests that reach
// the BMC once per sensor), load and attack, and the cost of a login.
#ifndef CIMBENCH_FOCUSED_H
#define CIMBENCH_FOCUSED_H

#include <chrono>
#include <string>
#include <vector>

#include "http_walk.h"

namespace cimbench {

// CIM_NumericSensor over CIM-XML: an enumeration's time per sensor, and
// GetInstance of one sensor at 1, 4 and 16 clients for `duration` each.
void sensor_figures(const std::string& url, std::chrono::milliseconds duration);

// GetInstance of one instance of `cls` at 1, 4 and 16 clients.
void get_figures(const std::string& url, const std::string& cls,
                 std::chrono::milliseconds duration);

// EnumerateInstances of each class of `classes` (median of 21 over one
// kept connection), then the full walk: EnumerateInstanceNames and
// EnumerateInstances of every class of `targets`, median of 7 walks.
void enumerate_figures(const std::string& url, const std::vector<std::string>& classes,
                       const std::vector<Target>& targets);

// Bursts of 16, 64 and 200 simultaneous clients, and one client's requests
// while 64 connections of its own address, then 1,000 of ten other
// loopback addresses, stall the server slow-loris fashion.
void load_figures(const std::string& url);

// The login cimomd makes for each request, in this process on the root's
// simulated BMC: the right password, a wrong one, an unknown user.
void login_figures(const std::string& user, const std::string& password, int count);

}  // namespace cimbench

#endif  // CIMBENCH_FOCUSED_H
