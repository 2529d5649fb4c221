// A CMPIResult that keeps what a provider returns, for tests and for
// callers that render a whole answer at once (the CIM-XML front).
//
// Instances, object paths and errors are cloned and returnData values are
// deep-copied when they arrive, so they outlive the request that made them;
// the recorder owns them and frees them in its destructor or in clear().
// Objects handed out by the accessors are borrowed: releasing one is a
// harmless no-op.  Safe to feed from several threads.
#ifndef OM_RECORDER_H
#define OM_RECORDER_H

#include <cmpift.h>

#include <memory>
#include <vector>

namespace om {

class Recorder {
 public:
  Recorder();
  ~Recorder();
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // The result object to hand to a provider or to an ObjectManager
  // operation.  Its release() and clone() answer without effect
  // (CMPI_RC_OK and CMPI_RC_ERR_NOT_SUPPORTED): the recorder owns it.
  const CMPIResult* result() const;
  operator const CMPIResult*() const { return result(); }

  // What arrived so far, in arrival order (snapshots).
  std::vector<const CMPIInstance*> instances() const;
  std::vector<const CMPIObjectPath*> paths() const;
  std::vector<CMPIData> data() const;  // encapsulated values owned by the recorder
  std::vector<const CMPIError*> errors() const;
  int done_count() const;

  // Frees everything recorded and resets the returnDone count.
  void clear();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace om

#endif  // OM_RECORDER_H
