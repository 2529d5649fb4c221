// Fuzzed CIM-XML requests from a corpus of seed requests: a deterministic
// mutator (a fixed seed gives the same inputs on every machine) that
// rewrites seeds the ways a careless or hostile client would, byte-wise
// and markup-wise.  The front's fuzz test replays it in process and the
// object manager's fuzz benchmark sends it over HTTP.
#ifndef CIMXML_TESTS_FUZZ_MUTATOR_H
#define CIMXML_TESTS_FUZZ_MUTATOR_H

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace cimxml_fuzz {

// A seed request: its body and the CIM headers that match it.
struct Seed {
  std::string name;    // the file's name
  std::string method;  // CIMMethod: the called method
  std::string object;  // CIMObject: the namespace, and ":Class" for a method call
  std::string body;
};

// Every *.xml file of `folder`, in name order; throws std::runtime_error
// when it holds none or one whose headers cannot be found.
std::vector<Seed> load_seeds(const std::string& folder);

class Mutator {
 public:
  explicit Mutator(std::uint32_t seed) : random_(seed) {}

  // One or two mutations of `seed`, some keeping it well-formed, some
  // byte-wise, some splicing in a piece of another seed of `corpus`.
  std::string mutate(const Seed& seed, const std::vector<Seed>& corpus);

 private:
  // A number below n (n > 0), the same on every standard library.
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(random_() % n); }

  void mutate_once(std::string& body, const std::vector<Seed>& corpus);

  std::mt19937 random_;
};

}  // namespace cimxml_fuzz

#endif  // CIMXML_TESTS_FUZZ_MUTATOR_H
