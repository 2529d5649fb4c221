// CMPIResult objects.  A result forwards what a provider returns to a sink;
// the object manager, the broker's up-calls and om::Recorder each bring
// their own.  Results are lent to providers (owner "host"): a provider's
// release() of one has no effect and clone() is not supported.
#ifndef OM_SRC_RESULT_H
#define OM_SRC_RESULT_H

#include <cmpift.h>

#include "objects.h"

namespace om::detail {

extern const CMPIResultFT kResultFT;

// Receives a provider's results.  The objects passed in are live and of the
// right kind; a sink copies what it keeps.
class ResultSink {
 public:
  virtual ~ResultSink() = default;
  virtual CMPIrc on_data(const CMPIValue* value, CMPIType type) = 0;
  virtual CMPIrc on_instance(const InstanceObj& instance) = 0;
  virtual CMPIrc on_path(const ObjectPathObj& path) = 0;
  virtual CMPIrc on_done() = 0;
  virtual CMPIrc on_error(const ErrorObj& error) = 0;
};

class ResultObj final : public Encapsulated<CMPIResult, CMPIResultFT, Kind::kResult> {
 public:
  explicit ResultObj(ResultSink* sink) : Encapsulated(&kResultFT), sink(sink) {}
  std::unique_ptr<Object> duplicate() const override { return nullptr; }

  ResultSink* sink;
};

// A registered result lent to providers; destroyed with the owner.
class LentResult {
 public:
  explicit LentResult(ResultSink* sink)
      : object_(Heap::get().adopt(std::make_unique<ResultObj>(sink), Owner::kHost)) {}
  ~LentResult() { Heap::get().destroy(object_); }
  LentResult(const LentResult&) = delete;
  LentResult& operator=(const LentResult&) = delete;
  const CMPIResult* get() const { return object_->cmpi(); }

 private:
  ResultObj* object_;
};

// Collects results into an enumeration (instances, paths or data).
class EnumerationSink final : public ResultSink {
 public:
  explicit EnumerationSink(EnumerationObj* target) : target_(target) {}
  CMPIrc on_data(const CMPIValue* value, CMPIType type) override {
    return target_->append(value, type);
  }
  CMPIrc on_instance(const InstanceObj& instance) override;
  CMPIrc on_path(const ObjectPathObj& path) override;
  CMPIrc on_done() override { return CMPI_RC_OK; }
  CMPIrc on_error(const ErrorObj&) override { return CMPI_RC_OK; }

 private:
  EnumerationObj* target_;
};

}  // namespace om::detail

#endif  // OM_SRC_RESULT_H
