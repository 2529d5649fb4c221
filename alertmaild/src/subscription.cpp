// The subscription client: makes sure that a CIM server sends the
// indications a query selects to a CIM-XML listener, through one
// CIM_IndicationFilter, one listener destination and the
// CIM_IndicationSubscription that joins them, each created only when it is
// missing.  Messages go to standard output (the run-time log).
//
// What the BMC's CIM server takes, and so how the instances are made:
// - Filters and listener destinations are scoped to the BMC: their
//   SystemCreationClassName is CIM_SPComputerSystem and their SystemName
//   the "system_name" setting.
// - A listener destination is a CIM_ListenerDestinationCIMXML named
//   "CIMXML-<number>", with the listener's URL as its Destination; an
//   existing one is found by that URL (among every kind of listener
//   destination) and new ones take the lowest number not in use.  The
//   number is the destination selector by which BMC alerts reach it.
// - A filter is named "<prefix>:CIMXML-<number>", the prefix being the
//   registered name of the Indications profile when the server has one
//   ("IndicationFilter" otherwise), with the lowest number no filter uses.
//   Name is a key, so a filter is always given one.
// - A filter and destination are subscribed already when the destination
//   is among the filter's associators through CIM_IndicationSubscription.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "alertmaild.h"
#include "bmc/text.h"
#include "runlog.h"
#include "settings.h"

namespace {

constexpr const char *kFilterClass = "CIM_IndicationFilter";
constexpr const char *kDestinationClass = "CIM_ListenerDestination";
constexpr const char *kListenerClass = "CIM_ListenerDestinationCIMXML";
constexpr const char *kSubscriptionClass = "CIM_IndicationSubscription";
constexpr const char *kScopingClass = "CIM_SPComputerSystem";
constexpr const char *kListenerPrefix = "CIMXML-";
constexpr int kTimeout = 600;

void print_error(const char *source, const CIMError *error) {
  std::printf("\n\n %s :: Error Code ::%s\n", source, error && error->code ? error->code : "");
  std::printf("Description ::%s\n\n", error && error->description ? error->description : "");
}

struct NamedList {
  CIMNamedInstance *head = nullptr;
  ~NamedList() { Free_NamedInstance(head); }
};
struct Name {
  CIMInstanceName *name = nullptr;
  ~Name() { Free_InstanceName(name); }
};
struct Instance {
  CIMInstance *instance = static_cast<CIMInstance *>(std::calloc(1, sizeof(CIMInstance)));
  ~Instance() { Free_Instance(instance); }
};

// The number of a name that ends in "CIMXML-<decimal number>", or 0.
long number_of(const char *name) {
  const char *at = name ? std::strstr(name, kListenerPrefix) : nullptr;
  if (!at) return 0;
  at += std::strlen(kListenerPrefix);
  char *end = nullptr;
  const long n = std::strtol(at, &end, 10);
  return end != at && *end == '\0' && n > 0 ? n : 0;
}

// The lowest number from 1 that no instance of the class has in its Name;
// 0 when the class cannot be enumerated.
long free_number(ClientHandle *handle, const char *cls) {
  NamedList list;
  if (GetNamedInstance(handle, cls, &list.head) != 0) return 0;
  std::set<long> used;
  char name[256];
  for (const CIMNamedInstance *i = list.head; i; i = i->next)
    if (GetStringPropertyFromInstance(i->instance, "Name", name, sizeof name) == 0)
      used.insert(number_of(name));
  long n = 1;
  while (used.count(n)) ++n;
  return n;
}

// The keys of an instance scoped to the BMC and its other properties, all
// strings, then the create.
CIMInstanceName *create_scoped(
    ClientHandle *handle, const char *cls, const std::string &name,
    const std::initializer_list<std::pair<const char *, std::string>> &properties) {
  Instance built;
  if (!built.instance || !(built.instance->className = createClassName(cls))) return nullptr;
  const std::string system = alertmaild::local_system_name();
  CIMProperty **list = &built.instance->properties;
  AppendProperty(list, "SystemCreationClassName", "string", kScopingClass);
  AppendProperty(list, "SystemName", "string", system.c_str());
  AppendProperty(list, "CreationClassName", "string", cls);
  AppendProperty(list, "Name", "string", name.c_str());
  for (const auto &[property, value] : properties)
    AppendProperty(list, property, "string", value.c_str());
  CIMError *error = nullptr;
  CIMInstanceName *created = CIM_CreateInstance(handle->Client, built.instance, &error);
  if (error) print_error(cls, error);
  Free_Error(error);
  return created;
}

// The name of the last instance in the list that `wanted` accepts, cloned.
template <class Wanted>
CIMInstanceName *last_of(const CIMNamedInstance *list, Wanted wanted) {
  const CIMNamedInstance *found = nullptr;
  for (const CIMNamedInstance *i = list; i; i = i->next)
    if (wanted(i->instance)) found = i;
  return found ? Clone_InstanceName(found->instanceName) : nullptr;
}

}  // namespace

ClientHandle *OpenHandle(const char *host, int port, const char *name_space, const char *user,
                         const char *password) {
  rt_log_init();
  CIMClient *client = client_Configuration(host, port, name_space, kTimeout, user, password);
  if (!client) return nullptr;
  auto *handle = static_cast<ClientHandle *>(std::calloc(1, sizeof(ClientHandle)));
  if (!handle) {
    Free_client_Configuration(client);
    return nullptr;
  }
  handle->Client = client;
  return handle;
}

int CloseHandle(ClientHandle *handle) {
  if (!handle) return -1;
  Free_client_Configuration(handle->Client);
  std::free(handle);
  return 0;
}

int GetNamedInstance(ClientHandle *handle, const char *class_name, CIMNamedInstance **list) {
  if (!list) return -1;
  *list = nullptr;
  if (!handle || !class_name) return -1;
  CIMError *error = nullptr;
  *list = CIM_EnumerateInstances(handle->Client, class_name, &error);
  if (!error) return 0;
  print_error(class_name, error);
  Free_Error(error);
  return -1;
}

int GetRegisteredName(ClientHandle *handle, char *name) {
  if (!name) return -1;
  name[0] = '\0';
  NamedList profiles;
  if (GetNamedInstance(handle, "CIM_RegisteredProfile", &profiles.head) != 0) return -1;
  for (const CIMNamedInstance *i = profiles.head; i; i = i->next)
    if (PropertyHasValue(i->instance, "InstanceID", "Indications Profile") == 0)
      return GetStringPropertyFromInstance(i->instance, "RegisteredName", name, 64);
  return -1;
}

CIMInstanceName *EnumerateFilterInstance(ClientHandle *handle, const SubscriptionRequest *request) {
  NamedList filters;
  if (!request || GetNamedInstance(handle, kFilterClass, &filters.head) != 0) {
    std::printf("\nCIM_IndicationFilter Enumeration failed");
    return nullptr;
  }
  return last_of(filters.head, [&](const CIMInstance *i) {
    return bmc::equal_ignoring_case(i->className, kFilterClass) &&
           PropertyHasValue(i, "Query", request->Query) == 0;
  });
}

CIMInstanceName *EnumerateHandlerInstance(ClientHandle *handle, const char *destination) {
  NamedList handlers;
  if (!destination || GetNamedInstance(handle, kDestinationClass, &handlers.head) != 0) {
    std::printf("\nCIM_ListenerDestination Enumeration failed");
    return nullptr;
  }
  return last_of(handlers.head, [&](const CIMInstance *i) {
    return PropertyHasValue(i, "Destination", destination) == 0;
  });
}

CIMNamedInstance *ExecuteAssociators(ClientHandle *handle, const char *association_class,
                                     const char *result_class, const CIMInstanceName *name) {
  if (!handle || !name) return nullptr;
  CIMError *error = nullptr;
  CIMNamedInstance *found =
      CIM_Associators(handle->Client, name, association_class, result_class, &error);
  if (error) {
    print_error("IndicationSubscription", error);
    Free_Error(error);
    return nullptr;
  }
  if (!found) std::printf("\n\n Error in Getting Associators details");
  return found;
}

int GetKeyBindingValue(const CIMKeyBinding *bindings, const char *name, char *value, int length) {
  if (!value || length <= 0) return -1;
  value[0] = '\0';
  for (const CIMKeyBinding *k = bindings; k; k = k->next) {
    if (!bmc::equal_ignoring_case(k->name, name) || !k->value) continue;
    const std::size_t n = ::strnlen(k->value, static_cast<std::size_t>(length) - 1);
    std::memcpy(value, k->value, n);
    value[n] = '\0';
    return 0;
  }
  return -1;
}

CIMInstanceName *createFilterInstance(ClientHandle *handle, const SubscriptionRequest *request) {
  if (!handle || !request) return nullptr;
  char registered[64] = {};
  const std::string prefix =
      GetRegisteredName(handle, registered) == 0 && registered[0] ? registered : "IndicationFilter";
  const long number = free_number(handle, kFilterClass);
  if (number == 0) return nullptr;
  const std::string language = request->QueryLanguage[0] ? request->QueryLanguage : "WQL";
  return create_scoped(handle, kFilterClass,
                       prefix + ":" + kListenerPrefix + std::to_string(number),
                       {{"SourceNamespace", "root/cimv2"},
                        {"QueryLanguage", language},
                        {"Query", request->Query},
                        {"IndividualSubscriptionSupported", "TRUE"}});
}

CIMInstanceName *createHandlerInstance(ClientHandle *handle, const SubscriptionRequest *request) {
  if (!handle || !request) return nullptr;
  const long number = free_number(handle, kListenerClass);
  if (number == 0) return nullptr;
  return create_scoped(handle, kListenerClass, kListenerPrefix + std::to_string(number),
                       {{"ElementName", request->ElementName[0] ? request->ElementName : "Other"},
                        {"PersistenceType", "2"},
                        {"Protocol", std::to_string(request->Protocol ? request->Protocol : 2)},
                        {"Destination", request->ListenerDestination}});
}

CIMInstanceName *createSubscriptionInstance(ClientHandle *handle, const CIMInstanceName *filter,
                                            const CIMInstanceName *handler) {
  if (!handle || !filter || !handler) return nullptr;
  std::printf("\nCreating subscription instance");
  Instance built;
  CIMInstance *i = built.instance;
  CIMInstanceName *created = nullptr;
  if (i && (i->className = createClassName(kSubscriptionClass)) &&
      (i->propertyRefs = createPropertyRef("Filter", filter)) &&
      (i->propertyRefs->next = createPropertyRef("Handler", handler))) {
    AppendProperty(&i->properties, "SubscriptionState", "uint16", "2");
    AppendProperty(&i->properties, "OnFatalErrorPolicy", "uint16", "2");
    AppendProperty(&i->properties, "FailureTriggerTimeInterval", "uint64", "0");
    AppendProperty(&i->properties, "RepeatNotificationInterval", "uint64", "0");
    CIMError *error = nullptr;
    created = CIM_CreateInstance(handle->Client, i, &error);
    if (error) print_error(kSubscriptionClass, error);
    Free_Error(error);
  }
  std::fputs(created ? "\n Subscription Instance successfully created" : "\n Subscription failed",
             stdout);
  std::fflush(stdout);
  return created;
}

int CreateSubscription(ClientHandle *handle, const SubscriptionRequest *request) {
  if (!handle || !request || !request->Query[0] || !request->ListenerDestination[0]) return -1;
  Name filter, handler;
  filter.name = EnumerateFilterInstance(handle, request);
  handler.name = EnumerateHandlerInstance(handle, request->ListenerDestination);
  if (filter.name && handler.name) {
    char wanted[256] = {}, name[256];
    GetKeyBindingValue(handler.name->keyBindings, "Name", wanted, sizeof wanted);
    NamedList joined;
    joined.head = ExecuteAssociators(handle, kSubscriptionClass, kDestinationClass, filter.name);
    for (const CIMNamedInstance *i = joined.head; i; i = i->next)
      if (GetKeyBindingValue(i->instanceName->keyBindings, "Name", name, sizeof name) == 0 &&
          std::strcmp(name, wanted) == 0) {
        std::printf("\nSubscription already exists...");
        std::fflush(stdout);
        return 0;
      }
  } else {
    if (!filter.name) filter.name = createFilterInstance(handle, request);
    if (!handler.name) handler.name = createHandlerInstance(handle, request);
    if (!filter.name || !handler.name) return -1;
  }
  Name subscription;
  subscription.name = createSubscriptionInstance(handle, filter.name, handler.name);
  if (!subscription.name) {
    std::printf("\n Subscription failed. Try again");
    std::fflush(stdout);
    return -1;
  }
  return 0;
}
