// CIM_AccountManagementService: the one service that manages the BMC's
// accounts, scoped to the BMC.  Its name, states and ElementName come from
// the store's accountmgt_service record; a store that cannot be opened or
// read leaves the class without instances.
//
// Departures from the family: PH_Fill_AccountManagementService takes the
// store record; ElementName is published even when empty and EnabledState
// only when not 0.  ModifyInstance changes ElementName in the
// store; a request that names anything else changes nothing, and one whose
// path names no service is refused.  The method CreateAccount makes a new
// IPMI user from an account template in the lowest free slot (privilege
// User, enabled) and answers the new account's reference; it closes no
// result.  Two CreateAccount calls never take one slot: this process
// serialises them, and the BMC refuses a slot another process filled
// first, after which the next free slot is tried.

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "AccountRecord.h"
#include "AccountsCommon.h"
#include "ScopedAccess.h"
#include "bmc/account_name.h"
#include "hookgate.h"
#include "smashstore.h"

BMC_BEGIN_C
typedef struct AccountManagementServiceRecord {
  char SystemCreationClassName[256];
  char SystemName[256];
  char CreationClassName[256];
  char Name[256];
  char ElementName[256];
  uint16_t RequestedState;
  uint16_t EnabledState;
} AccountManagementServiceRecord;

BMC_EXPORT void PH_Fill_AccountManagementService(AccountManagementServiceRecord *record,
                                                 const accountmgt_service *row);
BMC_EXPORT int PH_Get_Empty_Slot(IPMISession *session, uint8_t *user_id);
BMC_EXPORT int create_account(AccountRecord *record);
BMC_EXPORT int PH_Create_Account(const CMPIBroker *broker, const CMPIResult *result,
                                 const CMPIArgs *in, CMPIArgs *out, const CMPIObjectPath *service,
                                 CMPIStatus *status);
BMC_END_C

namespace {

using R = AccountManagementServiceRecord;

void fill(R *r, const void *row) {
  PH_Fill_AccountManagementService(r, static_cast<const accountmgt_service *>(row));
}

int enumerate_all(R **array, int *count, int keys_only) {
  std::string system_name = accounts::bmc_system_name();
  if (system_name.empty()) return -1;
  cw::Store store;
  accountmgt_service row{};
  int32_t n = 0;
  if (!store.open() || db_get_accountmgt_service(store.get(), &row, &n) != 0 || n <= 0) return 0;
  R *first = cw::append_records(array, count, n);
  if (!first) return -1;
  for (int i = 0; i < n; ++i) {
    R &r = first[i];
    cw::copy_text(r.SystemCreationClassName, "CIM_SPComputerSystem");
    cw::copy_text(r.SystemName, system_name.c_str());
    cw::copy_text(r.CreationClassName, "CIM_AccountManagementService");
    cw::copy_text(r.Name, row.name);
    if (!keys_only) fill(&r, &row);
  }
  return store.close() == 0 ? 0 : -1;
}

using cw::failed;

CMPIStatus modify(const CMPIBroker *b, CMPIInstanceMI *, const CMPIContext *ctx,
                  const CMPIObjectPath *op, const CMPIInstance *changed, const char **properties,
                  const CMPIResult *) {
  CMPIStatus rc{CMPI_RC_OK, nullptr};
  const CMPIInstance *current = b->bft->getInstance(b, ctx, op, nullptr, &rc);
  if (!current || rc.rc != CMPI_RC_OK) return failed(b, "Invalid input Object Path\n");
  if (properties) current = nullptr;  // with a list, only the listed values count

  DefaultList modifiable{};
  AddTo_DefaultList(&modifiable, "ElementName", 0);
  modifiable.count = 1;
  DefaultList changes{};
  char refused[REFUSED_PROPERTIES_SIZE] = "";
  if (getModifiableProperties(changed, current, properties, &modifiable, &changes, refused) != 0)
    return failed(b, "Invalid Property: " + std::string(refused) + " ");
  if (refused[0] != '\0') return failed(b, "Invalid Property(s): " + std::string(refused));

  cw::Store store;
  for (int i = 0; i < changes.count; ++i) {
    const DefaultEntry &e = changes.entries[i];
    if (std::strcmp(e.name, "ElementName") != 0) continue;
    if (e.value.type != CMPI_string) return failed(b, "Invalid Property: ElementName ");
    const char *text = (e.value.state & CMPI_nullValue) || !e.value.value.string
                           ? nullptr
                           : e.value.value.string->ft->getCharPtr(e.value.value.string, nullptr);
    accountmgt_service row{};
    int32_t n = 0;
    if (!store.open() || db_get_accountmgt_service(store.get(), &row, &n) != 0)
      return failed(b, "Failed in Modify Instance - Internal Error");
    cw::copy_text(row.element_name, text ? text : "");
    if (db_set_accountmgt_service(store.get(), &row) != 0)
      return failed(b, "Failed in Modify Instance - Internal Error");
  }
  return CMPIStatus{CMPI_RC_OK, nullptr};
}

CMPIStatus invoke(const CMPIBroker *b, CMPIMethodMI *, const CMPIContext *,
                  const CMPIObjectPath *op, const char *method, const CMPIArgs *in,
                  const CMPIResult *result, CMPIArgs *out) {
  if (!accounts::class_is(op, "CIM_AccountManagementService") ||
      !bmc::equal_ignoring_case(method, "CreateAccount"))
    return cw::status(b, CMPI_RC_ERR_NOT_SUPPORTED, "Method Not Supported");
  CMPIStatus st{CMPI_RC_OK, nullptr};
  PH_Create_Account(b, result, in, out, op, &st);
  return st;
}

bool publish_enabled_state(const CMPIBroker *, const CMPIInstance *inst, const char *name,
                           const R &r) {
  if (r.EnabledState == 0) return true;
  return cw::set_value(inst, name, cw::value_of<CMPI_uint16>(r.EnabledState), CMPI_uint16);
}

constexpr cw::Property<R> kProperties[] = {
    accounts::text_even_empty<&R::ElementName>("ElementName"),
    cw::custom<R, publish_enabled_state>("EnabledState"),
    cw::uint16<&R::RequestedState>("RequestedState"),
};

constexpr cw::ClassSpec<R> kAccountManagementService{
    .cim_class = "CIM_AccountManagementService",
    .keys = cw::name_first_scoped_keys<R>,
    .properties = kProperties,
    .records = {.enumerate_all = enumerate_all, .fill = fill},
    .overrides = {.modify = modify, .invoke = invoke},
};

// Serialises account creation in this process: finding a free slot and
// filling it are one step.
std::mutex g_creating;

bool argument(const CMPIArgs *in, const char *name, CMPIType type, CMPIData *value) {
  if (!in || !in->ft) return false;
  CMPIStatus rc{CMPI_RC_OK, nullptr};
  *value = in->ft->getArg(in, name, &rc);
  return rc.rc == CMPI_RC_OK && value->type == type && !(value->state & CMPI_nullValue) &&
         value->value.inst != nullptr;
}

}  // namespace

CLASS_MODULE_WITHOUT_FILL(AccountManagementService, kAccountManagementService)

void PH_Fill_AccountManagementService(AccountManagementServiceRecord *r,
                                      const accountmgt_service *row) {
  if (!r || !row) return;
  cw::copy_text(r->ElementName, row->element_name);
  r->RequestedState = static_cast<uint16_t>(row->requested_state);
  r->EnabledState = static_cast<uint16_t>(row->enabled_state);
}

int PH_Get_Empty_Slot(IPMISession *session, uint8_t *user_id) {
  uint8_t max = 0;
  if (!user_id || PH_Get_Max_Users_Count(session, &max) != 0 || max < 2) return -1;
  for (int id = 2; id <= max; ++id) {
    GetUserNameReq_T request{static_cast<uint8_t>(id)};
    GetUserNameRes_T reply{};
    if (CIM_GetUser(session, &request, &reply, accounts::kHookTimeout) != 0 ||
        reply.CompletionCode != 0)
      continue;
    if (reply.UserName[0] == '\0') {
      *user_id = static_cast<uint8_t>(id);
      return 0;
    }
  }
  return -1;
}

int create_account(AccountRecord *r) {
  if (!r || !r->UserPassword || !r->UserPassword[0]) return -1;
  return cw::guarded(
      [&] {
        std::lock_guard<std::mutex> lock(g_creating);
        cw::Session session;
        if (!session.open()) return -1;
        // Another process may fill the slot between our look and our write;
        // the BMC then refuses it, and the next free slot is tried.
        for (int attempt = 0; attempt < 4; ++attempt) {
          uint8_t id = 0;
          if (PH_Get_Empty_Slot(session.get(), &id) != 0) return -1;
          accounts::UserChange change{.id = id,
                                      .name = r->UserID,
                                      .password = r->UserPassword[0],
                                      .set_name = true,
                                      .privilege = accounts::kPrivilegeUser,
                                      .enable = true,
                                      .new_user = true};
          if (accounts::change_user(session.get(), change) == 0) {
            r->user_id = id;
            return 0;
          }
          uint8_t still_free = 0;
          if (PH_Get_Empty_Slot(session.get(), &still_free) != 0 || still_free == id) return -1;
        }
        return -1;
      },
      [] { return -1; });
}

int PH_Create_Account(const CMPIBroker *b, const CMPIResult *result, const CMPIArgs *in,
                      CMPIArgs *out, const CMPIObjectPath *service, CMPIStatus *status) {
  CMPIStatus local{CMPI_RC_OK, nullptr};
  if (!status) status = &local;
  CMPIUint32 answer = 2;
  AccountRecord *r = nullptr;
  const char *problem = nullptr;
  CMPIData account_template{}, system{};
  if (!argument(in, "AccountTemplate", CMPI_instance, &account_template))
    problem = "Failed to get input param AccountTemplate ";
  else if (!argument(in, "System", CMPI_ref, &system) ||
           !accounts::class_is(system.value.ref, "CIM_SPComputerSystem"))
    problem = "Failed to get input param System ";
  else if (!(r = static_cast<AccountRecord *>(std::calloc(1, sizeof(AccountRecord)))))
    problem = "Memory problem";
  else if (PH_Fill_Account_Struct_from_CMPI_Inst(r, account_template.value.inst) != 0)
    problem = "Failed to fill account struct";
  else if (create_account(r) != 0)
    problem = "Failed to create_account";
  if (!problem) {
    // The reference names the new account as the account class lists it,
    // so that it resolves.
    cw::copy_text(r->Name, bmc::ipmi_account_name(r->user_id).c_str());
    CMPIStatus made{CMPI_RC_OK, nullptr};
    CMPIObjectPath *path = PH_MakePath_Account(b, nullptr, service, r, &made);
    if (!path || made.rc != CMPI_RC_OK || !out ||
        out->ft->addArg(out, "Account", reinterpret_cast<const CMPIValue *>(&path), CMPI_ref).rc !=
            CMPI_RC_OK)
      problem = "Failed to make path for account";
    else
      answer = 0;
  }
  PH_Clean_Account(&r, 1);
  *status = problem ? cw::status(b, CMPI_RC_ERR_FAILED, problem) : CMPIStatus{CMPI_RC_OK, nullptr};
  accounts::return_value(result, answer);
  return problem ? -1 : 0;
}
