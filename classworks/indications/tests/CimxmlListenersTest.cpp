// CIM_ListenerDestinationCIMXML through the object manager: the default
// listener, the URL rule, creating, changing and deleting listeners in the
// store, and refusals that leave the store as it was.

#include "IndicationRecords.h"
#include "IndicationsRoot.h"

namespace {

using indtest::IndicationsRoot;

constexpr const char *kListener = "CIM_ListenerDestinationCIMXML";

TEST(CimxmlUrl, Rule) {
  const struct {
    const char *url;
    bool valid;
  } cases[] = {
      {"http://192.0.2.7:5988/cimom", true},
      {"http://192.0.2.7:5988", true},
      {"http://10.1.2.3:1/", true},
      {"http://10.1.2.3:65535/a/b?c=d", true},
      {"https://192.0.2.7:5989/cimom", false},
      {"HTTP://192.0.2.7:5988", false},
      {"http://192.0.2.7/cimom", false},     // no port
      {"http://192.0.2.7:", false},
      {"http://:5988/cimom", false},         // no host
      {"http://listener.example.com:5988", false},  // a host that is no address
      {"http://[2001:db8::1]:5988", false},
      {"http://192.0.2.7:0", false},
      {"http://192.0.2.7:65536", false},
      {"http://192.0.2.7:-1", false},
      {"http://192.0.2.7:5988x", false},
      {"http://192.0.2.7:5988/a b", false},
      {"http://256.0.2.7:5988", false},
      {"", false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(ValidateCIMXMLDestination(c.url), c.valid ? 0 : -1) << c.url;
  std::string long_path = "http://192.0.2.7:5988/" + std::string(240, 'p');
  EXPECT_EQ(ValidateCIMXMLDestination(long_path.c_str()), -1) << "longer than its field";
  EXPECT_EQ(ValidateCIMXMLDestination(nullptr), -1);
}

using CimxmlListeners = IndicationsRoot;

TEST_F(CimxmlListeners, DefaultListener) {
  auto all = enumerate(kListener);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(prop(all[0], "Name"), "CIMXML-1");
  EXPECT_EQ(prop(all[0], "Destination"), "http://192.0.2.60:5988/cimlistener/bmc");
  EXPECT_EQ(prop(all[0], "ElementName"), "CIMXML WBEM Destination");
  EXPECT_EQ(CMGetProperty(all[0], "Protocol", nullptr).value.uint16, 2);
  EXPECT_EQ(CMGetProperty(all[0], "PersistenceType", nullptr).value.uint16, 3);
  om::Status st;
  EXPECT_NE(get(path(kListener, "CIMXML-1"), &st), nullptr) << st.message;
  CMPIObjectPath *other = path(kListener, "CIMXML-1");
  CMAddKey(other, "CreationClassName", "CIM_ListenerDestinationSMTP", CMPI_chars);
  EXPECT_EQ(get(other, &st), nullptr) << "every key must match";
}

TEST_F(CimxmlListeners, Lifecycle) {
  std::string created;
  ASSERT_TRUE(create(kListener, "CIMXML-7", {{"Destination", "http://192.0.2.70:5988/listen"}},
                     &created)
                  .ok());
  EXPECT_EQ(created, "CIMXML-7");
  ASSERT_TRUE(create(kListener, "CIMXML-abc", {{"Destination", "http://192.0.2.71:5990"}}).ok())
      << "accepted, though alerts never reach it";
  EXPECT_EQ(listed(kListener), (std::vector<std::string>{"CIMXML-1", "CIMXML-7", "CIMXML-abc"}));

  om::Status st = create(kListener, "CIMXML-7", {{"Destination", "http://192.0.2.99:5988"}});
  EXPECT_EQ(st.message, "Instance already exists");
  EXPECT_EQ(prop(named(kListener, "CIMXML-7"), "Destination"), "http://192.0.2.70:5988/listen");

  ASSERT_TRUE(modify(kListener, "CIMXML-7", {{"Destination", "http://192.0.2.72:6000"}}).ok());
  EXPECT_EQ(prop(named(kListener, "CIMXML-7"), "Destination"), "http://192.0.2.72:6000");
  st = modify(kListener, "CIMXML-7", {{"Destination", ""}});
  EXPECT_EQ(st.rc, CMPI_RC_ERR_NOT_SUPPORTED);
  EXPECT_EQ(st.message, "Empty/Invalid value for property 'Destination'");
  st = modify(kListener, "CIMXML-8", {{"Destination", "http://192.0.2.72:6000"}});
  EXPECT_EQ(st.message, "Given instance does not exist");

  ASSERT_TRUE(remove(kListener, "CIMXML-7").ok());
  EXPECT_EQ(remove(kListener, "CIMXML-7").message, "Given instance does not exist");
  EXPECT_EQ(listed(kListener), (std::vector<std::string>{"CIMXML-1", "CIMXML-abc"}));
}

TEST_F(CimxmlListeners, RefusedCreates) {
  const struct {
    std::string name, url;
    const char *message;
  } cases[] = {
      {"Listener-1", "http://192.0.2.7:5988", "Empty/Invalid value for property 'Name' - Valid Format CIMXML-[ID]"},
      {"CIMXML-" + std::string(250, '1'), "http://192.0.2.7:5988",
       "Empty/Invalid value for property 'Name' - Valid Format CIMXML-[ID]"},
      {"CIMXML-5", "http://192.0.2.7", "Empty/Invalid value for property 'Destination'"},
      {"CIMXML-5", "https://192.0.2.7:5989", "Empty/Invalid value for property 'Destination'"},
      {"CIMXML-5", "http://bmc.example.com:5988", "Empty/Invalid value for property 'Destination'"},
      {"CIMXML-5", "", "Empty/Invalid value for property 'Destination'"},
  };
  for (const auto &c : cases) {
    om::Status st = create(kListener, c.name, {{"Destination", c.url}});
    EXPECT_EQ(st.rc, CMPI_RC_ERR_FAILED) << c.name << " " << c.url;
    EXPECT_EQ(st.message, c.message) << c.name << " " << c.url;
  }
  om::Status st = manager_->create_instance(
      nullptr, path(kListener, "CIMXML-5"),
      instance(kListener, {{"Name", "CIMXML-6"}, {"Destination", "http://192.0.2.7:5988"}}), out_);
  EXPECT_EQ(st.rc, CMPI_RC_ERR_INVALID_PARAMETER);
  EXPECT_EQ(listed(kListener), std::vector<std::string>{"CIMXML-1"});
}

}  // namespace
