// The object manager: routes CIM operations to the CMPI providers named in
// a registration table, loading their libraries and calling their factories
// as a standard CMPI 2.0 object manager does.  The broker's up-calls, the
// CIM-XML front and the tests all go through it.
//
// How a test loads a provider and runs an enumeration:
//
//   om::Registry registry;
//   om::Status loaded = registry.load_file("/path/to/providers.reg");
//   ASSERT_TRUE(loaded.ok()) << loaded.message;
//   om::ObjectManager manager(std::move(registry));   // now the broker's target
//
//   om::RequestScope scope;                            // frees what we make below
//   const CMPIBroker* b = om::broker();
//   CMPIObjectPath* cls = CMNewObjectPath(b, "root/cimv2", "CIM_Fan", nullptr);
//   om::Owned<CMPIContext> ctx(om::new_context("admin"));
//   om::Recorder out;
//   om::Status st = manager.enumerate_instances(ctx.get(), cls, nullptr, out);
//   // st.rc / st.message: the provider's status; out.instances(): what it
//   // returned (clones owned by the recorder); out.done_count(): returnDone calls.
//
// Providers are loaded lazily: the first request for a class opens its
// library (dlopen with RTLD_NOW | RTLD_GLOBAL, see provider_loader.cpp) and
// calls the factory of the kind the request needs, once per library,
// provider and kind; the MI objects are kept until the manager is destroyed,
// which calls every MI's cleanup with terminating true and closes the
// libraries.  A library that cannot be opened, or lacks the factory it is
// registered for, fails every request that needs it with CMPI_RC_ERR_FAILED
// and a message naming the library and the missing piece (also written
// once to the broker's log).  Objects a factory makes belong to the process
// scope, since a provider may keep them.
//
// Routing: the class named in the request's path (any case) must be known in
// the path's namespace (else CMPI_RC_ERR_INVALID_CLASS; a namespace no class
// is registered in gives CMPI_RC_ERR_INVALID_NAMESPACE).  Enumerations and
// queries reach the class and every registered descendant that has an
// instance provider in that namespace, in file order; when there is none
// they succeed with no instances, as a standard object manager answers for
// the instances it keeps itself.  The other operations go to the provider
// of the named class only, and a class without a provider of the needed
// kind answers CMPI_RC_ERR_NOT_SUPPORTED.  Each
// provider gets a path naming its own class with the registered spelling
// and its keys as the class spells them (a copy when the request's path
// differs), and a property list whose names are spelled so too: names
// match without regard to case, as DSP0004 has it, and providers compare
// them as spelled.  A key's spelling is the registered one, else the one
// the class declares (set_property_spelling); a name of neither stays as
// given.  When several providers are
// asked, answers of CMPI_RC_ERR_NOT_SUPPORTED are passed over as long as
// another provider serves the request; any other failure ends the request
// with that status.
//
// Before any provider is called, a path, context or result that is not a
// live object answers CMPI_RC_ERR_INVALID_HANDLE (ctx may be null).
//
// Checked answers: with an instance check set (set_instance_check), every
// instance a provider hands to its result is checked before it reaches the
// caller's result, as a standard object manager checks its providers'
// instances against its class declarations.  The first refused instance is
// not passed on, later ones of that call are dropped, and the provider's
// call answers the refusal's status whatever the provider itself answered.
//
// Every provider call runs inside a fresh RequestScope with a clone of the
// caller's context (a fresh one when ctx is null) to which the request's
// namespace is added as CMPIInitNameSpace.  The caller's result sees exactly
// what the provider does (each provider's returnDone included), and the
// returned Status is the provider's {rc, message} unchanged.
//
// One ObjectManager may exist at a time (the broker routes its up-calls to
// it); its operations may be called from any thread and re-entered from
// inside a provider on the same thread.  Destroy it only when no request is
// running any more.
#ifndef OM_OBJECT_MANAGER_H
#define OM_OBJECT_MANAGER_H

#include <cmpift.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "om/broker.h"
#include "om/recorder.h"
#include "om/registry.h"
#include "om/scope.h"
#include "om/status.h"

namespace om {

struct DeliveredIndication {
  std::string name_space;
  const CMPIInstance* indication;  // a clone owned by the object manager
};

// Decides whether an instance a provider returned may reach the caller: an
// OK status lets it pass, any other refuses it (see "Checked answers").
using InstanceCheck = std::function<Status(const CMPIInstance* instance)>;

// The spelling class `cls` declares for a property (any case given), or ""
// when it declares none of that name.
using PropertySpelling = std::function<std::string(std::string_view cls, std::string_view name)>;

// Receives each indication a provider delivers; its status is what the
// provider's deliverIndication call answers.
using IndicationSink =
    std::function<Status(std::string_view name_space, const CMPIInstance* indication)>;

class ObjectManager {
 public:
  // Takes the table and becomes the broker's target.  Throws
  // std::logic_error when another ObjectManager is alive.
  explicit ObjectManager(Registry registry);
  // Cleans up every loaded MI (terminating true) and closes the libraries;
  // a library whose cleanup answers CMPI_RC_DO_NOT_UNLOAD or
  // CMPI_RC_NEVER_UNLOAD stays loaded.
  ~ObjectManager();
  ObjectManager(const ObjectManager&) = delete;
  ObjectManager& operator=(const ObjectManager&) = delete;

  // The manager the broker currently routes to, or nullptr.
  static ObjectManager* current();

  const Registry& registry() const;

  // Instance operations.  `cls` names a class (keys ignored), `path` an
  // instance; `properties` is a NULL-terminated property list or nullptr
  // for all.  The provider writes into `result` (an om::Recorder converts).
  Status enumerate_instance_names(const CMPIContext* ctx, const CMPIObjectPath* cls,
                                  const CMPIResult* result);
  Status enumerate_instances(const CMPIContext* ctx, const CMPIObjectPath* cls,
                             const char** properties, const CMPIResult* result);
  Status get_instance(const CMPIContext* ctx, const CMPIObjectPath* path, const char** properties,
                      const CMPIResult* result);
  Status create_instance(const CMPIContext* ctx, const CMPIObjectPath* cls,
                         const CMPIInstance* instance, const CMPIResult* result);
  Status modify_instance(const CMPIContext* ctx, const CMPIObjectPath* path,
                         const CMPIInstance* instance, const char** properties,
                         const CMPIResult* result);
  Status delete_instance(const CMPIContext* ctx, const CMPIObjectPath* path,
                         const CMPIResult* result);
  Status exec_query(const CMPIContext* ctx, const CMPIObjectPath* cls, const char* query,
                    const char* language, const CMPIResult* result);

  // Extrinsic method call on the provider of the path's class.  The provider
  // adds output arguments to `out` (a scratch Args when null) and its return
  // value through returnData.
  Status invoke_method(const CMPIContext* ctx, const CMPIObjectPath* path, const char* method,
                       const CMPIArgs* in, CMPIArgs* out, const CMPIResult* result);

  // Association names, as a standard object manager answers them: the
  // path's class, `assoc_class` (an association class) and `result_class`
  // must be known in the path's namespace, else CMPI_RC_ERR_INVALID_PARAMETER.
  // Every association provider of `assoc_class` and its descendants (of
  // every association class when none is named) in that namespace is asked,
  // each with the association class it is registered for.  Association
  // classes without a provider have the instances the object manager keeps
  // itself, which are none: when no provider serves the request the answer
  // is success with no names.
  Status associator_names(const CMPIContext* ctx, const CMPIObjectPath* path,
                          const char* assoc_class, const char* result_class, const char* role,
                          const char* result_role, const CMPIResult* result);

  // Checks every instance providers return from now on (null: none).  Set
  // it before requests run; the check may be called from any thread.
  void set_instance_check(InstanceCheck check);

  // Spells the key and property-list names of requests as the classes
  // declare them from now on (null: the registered key names only).  Set
  // it before requests run; it may be called from any thread.
  void set_property_spelling(PropertySpelling spelling);

  // What the broker's deliverIndication does: keeps a clone (the latest
  // 256 are kept) and passes the indication to the sink.  Without a sink
  // the answer is CMPI_RC_OK.
  Status deliver_indication(std::string_view name_space, const CMPIInstance* indication);
  void set_indication_sink(IndicationSink sink);
  std::vector<DeliveredIndication> delivered_indications() const;

  // Loads every registered provider now: each library, provider and kind
  // once, in file order, as the first request would.  For a program that
  // wants its providers started before any request arrives (an entry
  // library starts its alert delivery in its instance factory).  Returns
  // the failures, each naming the library and what is missing.
  std::vector<Status> load_providers();

  // The MI object serving `cls` for one kind, loading its library and
  // calling its factory on first use; nullptr with the reason in `error`.
  // For tests and fronts that drive MI functions directly (indication
  // filters, for instance).  The object stays valid while the manager lives.
  CMPIInstanceMI* instance_mi(std::string_view cls, Status* error = nullptr);
  CMPIMethodMI* method_mi(std::string_view cls, Status* error = nullptr);
  CMPIIndicationMI* indication_mi(std::string_view cls, Status* error = nullptr);
  CMPIAssociationMI* association_mi(std::string_view cls, Status* error = nullptr);

  // A provider the program carries itself: classes registered with the
  // library "builtin" and this provider name are served by `mi` (an MI of
  // the kind's type, whose cleanup the manager never calls) until it is
  // removed.  For the object manager's own classes (om/subscriptions.h).
  void add_builtin_provider(const std::string& provider, ProviderKind kind, void* mi);
  void remove_builtin_provider(const std::string& provider);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace om

#endif  // OM_OBJECT_MANAGER_H
