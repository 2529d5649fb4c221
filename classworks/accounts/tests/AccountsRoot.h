// The account and role classes in process on the default server, with
// helpers to name their instances, call their methods and look at the
// simulated BMC's user table behind them.

#ifndef ACCOUNTS_TESTS_ACCOUNTSROOT_H
#define ACCOUNTS_TESTS_ACCOUNTSROOT_H

#include <sqlite3.h>

#include <string>
#include <vector>

#include "class_root.h"
#include "libbmccmd.h"

namespace accounts_test {

class AccountsRoot : public testing_support::ClassRoot {
 protected:
  AccountsRoot()
      : ClassRoot({"CIM_Account", "CIM_AccountManagementService",
                   "CIM_AccountManagementCapabilities", "CIM_AccountSettingData", "CIM_Identity",
                   "CIM_Role", "CIM_Privilege", "CIM_RoleBasedManagementCapabilities",
                   "CIM_ConcreteCollection", "CIM_RoleBasedAuthorizationService"}) {}

  void SetUp() override {
    ClassRoot::SetUp();
    om::Status st;
    auto services = names("CIM_RoleBasedAuthorizationService", &st);
    ASSERT_FALSE(services.empty()) << st.rc << " " << st.message;
    system_name_ = key(services[0], "SystemName");
  }

  // Paths with every key of their class.
  CMPIObjectPath *account(const std::string &name) {
    CMPIObjectPath *p = path("CIM_Account");
    CMAddKey(p, "Name", name.c_str(), CMPI_chars);
    CMAddKey(p, "SystemCreationClassName", "CIM_SPComputerSystem", CMPI_chars);
    CMAddKey(p, "CreationClassName", "CIM_Account", CMPI_chars);
    CMAddKey(p, "SystemName", system_name_.c_str(), CMPI_chars);
    return p;
  }
  CMPIObjectPath *account(int id) { return account("IPMI User-" + std::to_string(id)); }
  CMPIObjectPath *service(const char *cls, const char *name) {
    CMPIObjectPath *p = path(cls);
    CMAddKey(p, "Name", name, CMPI_chars);
    CMAddKey(p, "SystemCreationClassName", "CIM_SPComputerSystem", CMPI_chars);
    CMAddKey(p, "CreationClassName", cls, CMPI_chars);
    CMAddKey(p, "SystemName", system_name_.c_str(), CMPI_chars);
    return p;
  }
  CMPIObjectPath *keyed(const char *cls, const char *key_name, const std::string &value) {
    CMPIObjectPath *p = path(cls);
    CMAddKey(p, key_name, value.c_str(), CMPI_chars);
    return p;
  }
  CMPIObjectPath *role(const char *name) {
    CMPIObjectPath *p = keyed("CIM_Role", "Name", name);
    CMAddKey(p, "CreationClassName", "CIM_Role", CMPI_chars);
    return p;
  }
  CMPIObjectPath *system() { return keyed("CIM_SPComputerSystem", "Name", system_name_); }

  static CMPIArray *strings(const std::vector<std::string> &texts) {
    CMPIArray *a =
        CMNewArray(om::broker(), static_cast<CMPICount>(texts.size()), CMPI_string, nullptr);
    for (std::size_t i = 0; i < texts.size(); ++i)
      CMSetArrayElementAt(a, static_cast<CMPICount>(i), texts[i].c_str(), CMPI_chars);
    return a;
  }
  static CMPIArray *refs(const std::vector<CMPIObjectPath *> &paths) {
    CMPIArray *a =
        CMNewArray(om::broker(), static_cast<CMPICount>(paths.size()), CMPI_ref, nullptr);
    for (std::size_t i = 0; i < paths.size(); ++i)
      CMSetArrayElementAt(a, static_cast<CMPICount>(i), &paths[i], CMPI_ref);
    return a;
  }

  // A method call: its status, ReturnValue (-1 when none came) and outputs.
  struct Call {
    om::Status status;
    long long value = -1;
    CMPIArgs *out = nullptr;
    int done = 0;
  };
  Call invoke(const CMPIObjectPath *op, const char *method, const CMPIArgs *in) {
    out_.clear();
    Call c;
    c.out = CMNewArgs(om::broker(), nullptr);
    c.status = manager_->invoke_method(nullptr, op, method, in, c.out, out_);
    auto data = out_.data();
    if (!data.empty()) c.value = data[0].value.uint32;
    c.done = out_.done_count();
    return c;
  }
  CMPIArgs *args() { return CMNewArgs(om::broker(), nullptr); }

  // ModifyInstance with the given properties set on a new instance.
  om::Status modify(CMPIObjectPath *op, const std::vector<std::pair<const char *, CMPIData>> &props,
                    const char **list = nullptr) {
    CMPIInstance *inst = CMNewInstance(om::broker(), op, nullptr);
    for (const auto &[name, d] : props)
      CMSetProperty(inst, name, (d.state & CMPI_nullValue) ? nullptr : &d.value, d.type);
    out_.clear();
    return manager_->modify_instance(nullptr, op, inst, list, out_);
  }
  static CMPIData text_value(const char *text) {
    CMPIData d{};
    d.type = CMPI_string;
    d.value.string = CMNewString(om::broker(), text, nullptr);
    return d;
  }
  static CMPIData passwords(const std::vector<std::string> &texts) {
    CMPIData d{};
    d.type = CMPI_stringA;
    d.value.array = strings(texts);
    return d;
  }

  // The simulated BMC's view of its users.
  static std::string name_of(int id) {
    return state_text("SELECT name FROM users WHERE id = ?", id);
  }
  static long long enabled(int id) {
    return std::stoll(state_text("SELECT enabled FROM users WHERE id = ?", id));
  }
  static long long privilege(int id) {
    return std::stoll(state_text(
        "SELECT privilege FROM user_access WHERE user_id = ? ORDER BY channel LIMIT 1", id));
  }
  // Reseeds the simulated BMC from the default fixture.
  static void seed() { ASSERT_TRUE(bmcsim::seed_file(testing_support::fixtures() + "/bmc.json")); }
  static void state_run(const std::string &sql) {
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(bmcsim::state_path().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    sqlite3_close(db);
  }
  static std::string state_text(const char *sql, int id) {
    sqlite3 *db = nullptr;
    std::string out;
    if (sqlite3_open(bmcsim::state_path().c_str(), &db) == SQLITE_OK) {
      sqlite3_stmt *s = nullptr;
      if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK) {
        sqlite3_bind_int(s, 1, id);
        if (sqlite3_step(s) == SQLITE_ROW) {
          const unsigned char *t = sqlite3_column_text(s, 0);
          out = t ? reinterpret_cast<const char *>(t) : "";
        }
      }
      sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return out;
  }
  // 0 when the user logs in to the BMC with that password.
  static int login(const std::string &user, const std::string &password) {
    IPMISession s{};
    uint8_t privilege = 0;
    int rc =
        LIBIPMI_Create_IPMI_Local_Session(&s, user.c_str(), password.c_str(), &privilege, 0, 2, 30);
    if (rc == 0) LIBIPMI_CloseSession(&s);
    return rc;
  }

  std::string system_name_;
};

}  // namespace accounts_test

#endif  // ACCOUNTS_TESTS_ACCOUNTSROOT_H
