// The media redirection classes through the object manager, on the
// virtual-media library's configuration file: access points and devices as
// the configuration and the build features make them, the image files'
// sizes (and the names that must not reach a file), RequestStateChange on
// the access points under its job, and bad requests and configurations.

#include "Redirection.h"
#include "RedirectionRoot.h"

namespace {

using accesstest::RedirectionRoot;
using accesstest::waits;
using nlohmann::json;

// The tests edit the configuration file and then look at what the classes make of it, or send a
// request and then look at both the classes and the file.
class Media : public RedirectionRoot {
 protected:
  static constexpr const char *kLocal = "LocalMediaRedirection";
  static constexpr const char *kRemote = "RemoteMediaRedirection";

  CMPIObjectPath *sap(const char *name) { return scoped("CIM_MediaRedirectionSAP", name); }
  // Gives -1 when there is no such access point, which no state in the tables uses, so a missing
  // instance cannot pass for a state.
  long long sap_state(const char *name, const char *property = "EnabledState") {
    const CMPIInstance *i = get(sap(name));
    return i ? number(i, property) : -1;
  }
  // Serves both classes: access points have a Name, and devices, which have none, fall back to
  // their DeviceID. The order of the enumeration is kept, so the comparisons check order too.
  std::vector<std::string> names_of(const char *cls) {
    std::vector<std::string> got;
    for (const CMPIInstance *i : enumerate(cls))
      got.push_back(prop(i, "Name").empty() ? prop(i, "DeviceID") : prop(i, "Name"));
    return got;
  }
  const CMPIInstance *device(const std::string &id) {
    for (const CMPIInstance *i : enumerate("CIM_MediaAccessDevice"))
      if (prop(i, "DeviceID") == id) return i;
    return nullptr;
  }
  // Reads the stored word from the file itself, which shows whether a request wrote anything,
  // apart from what the classes report. A missing key reads as null, and converting that to a
  // number throws and fails the test.
  long long enable_word(const char *key) {
    return json::parse(file("/conf/vmedia.json"))["vmedia"][key];
  }
};

TEST_F(Media, TheFixturesAccessPointsAndDevices) {
  EXPECT_EQ(names_of("CIM_MediaRedirectionSAP"), (std::vector<std::string>{kLocal, kRemote}));
  const CMPIInstance *local = get(sap(kLocal));
  ASSERT_NE(local, nullptr);
  EXPECT_EQ(prop(local, "ElementName"), "Local Media Redirection");
  EXPECT_EQ(number(local, "EnabledState"), 2);
  EXPECT_EQ(number(local, "RequestedState"), 0);
  EXPECT_EQ(number(local, "ConnectionMode"), 2);
  // The text is a CIM interval: eight digits of days, then hours, minutes and seconds, with :000
  // marking it as an interval. 00000000 00 01 00 is therefore one minute.
  CMPIData timeout = CMGetProperty(local, "CommandTimeout", nullptr);
  ASSERT_EQ(timeout.type, CMPI_dateTime);
  EXPECT_STREQ(CMGetCharPtr(CMGetStringFormat(timeout.value.dateTime, nullptr)),
               "00000000000100.000000:000");
  EXPECT_EQ(number(get(sap(kRemote)), "ConnectionMode"), 3);

  struct Expect {
    const char *id, *element_name;
    long long block, size;
  };
  // The sizes are those of the image files, in bytes: 734003200 is 700 MiB and 52428800 is 50 MiB.
  const Expect kDevices[] = {{"LocalMediaRedirection:CD", "CD-ROM", 2048, 734003200},
                             {"RemoteMediaRedirection:CD", "CD-ROM", 2048, 52428800}};
  auto all = enumerate("CIM_MediaAccessDevice");
  // Fatal, because the loop indexes kDevices by the position in the enumeration and would run past
  // its end if more devices came back.
  ASSERT_EQ(all.size(), std::size(kDevices));
  for (std::size_t k = 0; k < all.size(); ++k) {
    EXPECT_EQ(prop(all[k], "DeviceID"), kDevices[k].id);
    EXPECT_EQ(prop(all[k], "ElementName"), kDevices[k].element_name);
    EXPECT_EQ(number(all[k], "MaxBlockSize"), kDevices[k].block);
    EXPECT_EQ(number(all[k], "MaxMediaSize"), kDevices[k].size);
    EXPECT_EQ(ints(all[k], "OperationalStatus"), std::vector<long long>{11});
    EXPECT_EQ(number(all[k], "Availability"), 3);
    EXPECT_EQ(number(all[k], "MediaIsLocked"), 0);
  }
  // Paths name the keys in an order of their own; a get takes any order.
  auto paths = names("CIM_MediaAccessDevice");
  ASSERT_EQ(paths.size(), std::size(kDevices));
  EXPECT_EQ(key_order(paths[0]),
            (std::vector<std::string>{"DeviceID", "CreationClassName", "SystemCreationClassName",
                                      "SystemName"}));
  // scoped() cannot build this path, since it names its last key Name where a device has DeviceID.
  CMPIObjectPath *op = path("CIM_MediaAccessDevice");
  CMAddKey(op, "DeviceID", "RemoteMediaRedirection:CD", CMPI_chars);
  CMAddKey(op, "CreationClassName", "CIM_MediaAccessDevice", CMPI_chars);
  CMAddKey(op, "SystemCreationClassName", "CIM_SPComputerSystem", CMPI_chars);
  CMAddKey(op, "SystemName", "IPMI Controller 32", CMPI_chars);
  ASSERT_NE(get(op), nullptr);
  EXPECT_EQ(number(get(op), "MaxMediaSize"), 52428800);
}

TEST_F(Media, StatesAndDevicesFromTheConfiguration) {
  struct Case {
    const char *what;
    std::function<void(json &)> edit;
    int local, remote;  // EnabledState, 0: no access point
    std::vector<std::string> devices;
  };
  // An access point is 3 when its media kind is switched off, 6 when it is on but has no local
  // image held or no remote use, and 2 otherwise. A device asks for more than state 2: a held
  // image that is not redirected, or a remote use that is not set up, leaves the access point
  // enabled with no device behind it.
  const Case kCases[] = {
      {"local media off",
       [](json &c) { c["vmedia"]["lmedia_enable"] = 0; },
       3,
       2,
       {"RemoteMediaRedirection:CD"}},
      {"no local image held",
       [](json &c) {
         // Replaces the whole cd entry, so nothing of the fixture's image remains in it.
         c["lmedia"]["cd"] = {{"image", ""}, {"redirected", false}};
       },
       6,
       2,
       {"RemoteMediaRedirection:CD"}},
      {"held, not redirected",
       [](json &c) { c["lmedia"]["cd"]["redirected"] = false; },
       2,
       2,
       {"RemoteMediaRedirection:CD"}},
      {"floppy and hard disk held",
       [](json &c) {
         // Neither file exists in the root at this point. The devices are listed all the same,
         // because the configuration decides that and the file only gives the size.
         c["lmedia"]["fd"] = {{"image", "/usr/local/lmedia/fd/boot.img"}, {"redirected", true}};
         c["lmedia"]["hd"] = {{"image", "/usr/local/lmedia/hd/disk.img"}, {"redirected", true}};
       },
       2,
       2,
       {"LocalMediaRedirection:CD", "LocalMediaRedirection:FD", "LocalMediaRedirection:HD",
        "RemoteMediaRedirection:CD"}},
      {"remote set up, not in use",
       [](json &c) { c["rmedia"]["cd"]["in_use"] = nullptr; },
       2,
       6,
       {"LocalMediaRedirection:CD"}},
      {"remote in use, not set up",
       [](json &c) { c["rmedia"]["cd"]["set_up"] = 0; },
       2,
       2,
       {"LocalMediaRedirection:CD"}},
      {"remote media off",
       [](json &c) { c["vmedia"]["rmedia_enable"] = 0; },
       2,
       3,
       {"LocalMediaRedirection:CD"}},
  };
  const std::string original = file("/conf/vmedia.json");
  for (const Case &c : kCases) {
    // Each case edits the original and not the result of the case before, so the rows can be read
    // and moved independently.
    root_.write("/conf/vmedia.json", original);
    media(c.edit);
    EXPECT_EQ(sap_state(kLocal), c.local) << c.what;
    EXPECT_EQ(sap_state(kRemote), c.remote) << c.what;
    EXPECT_EQ(names_of("CIM_MediaAccessDevice"), c.devices) << c.what;
  }
  const CMPIInstance *floppy = nullptr;
  root_.write("/conf/vmedia.json", original);
  // Index 3 is the row "floppy and hard disk held". A row put in above it shifts the index and
  // breaks the checks below.
  media(kCases[3].edit);
  // Only the floppy gets a file, 1440 * 1024 bytes long, so the same configuration shows a real
  // size for it and 0 for the hard disk.
  image("/usr/local/lmedia/fd/boot.img", 1474560);
  ASSERT_NE(floppy = device("LocalMediaRedirection:FD"), nullptr);
  EXPECT_EQ(prop(floppy, "ElementName"), "Floppy Diskette");
  EXPECT_EQ(number(floppy, "DefaultBlockSize"), 512);
  EXPECT_EQ(number(floppy, "MaxMediaSize"), 1474560);
  EXPECT_EQ(number(device("LocalMediaRedirection:HD"), "MaxMediaSize"), 0) << "no such file";
}

TEST_F(Media, BuildFeatures) {
  struct Case {
    const char *features;
    std::vector<std::string> saps, devices;
  };
  // Each row replaces the whole feature file, and the next enumeration must already follow it.
  // Access points and devices come and go with their feature, while the single capabilities
  // instance is there even with no feature set.
  const Case kCases[] = {
      {"", {}, {}},
      {"CONFIG_WVX_FEATURE_LMEDIA_SUPPORT=y\n", {kLocal}, {"LocalMediaRedirection:CD"}},
      {"CONFIG_WVX_FEATURE_RMEDIA_SUPPORT=y\n", {kRemote}, {"RemoteMediaRedirection:CD"}},
  };
  for (const Case &c : kCases) {
    features(c.features);
    EXPECT_EQ(names_of("CIM_MediaRedirectionSAP"), c.saps) << c.features;
    EXPECT_EQ(names_of("CIM_MediaAccessDevice"), c.devices) << c.features;
    EXPECT_EQ(enumerate("CIM_MediaRedirectionCapabilities").size(), 1u) << c.features;
  }
  // A media kind the firmware lacks has no access point to change.
  Outcome o = call(sap(kLocal), state_args(3));
  EXPECT_EQ(o.status.message, "Given instance does not exist");
  EXPECT_EQ(enable_word("lmedia_enable"), 1);
}

TEST_F(Media, ImageNamesThatNameNoFileHere) {
  // Files a name might reach if it were taken as it stands.
  root_.write("/etc/secret", "not an image");
  image("/usr/local/rmedia/cd/sub/disk.iso", 4096);
  // 5 GiB. Cut to 32 bits the size would read 1073741824, so the expected 5368709120 shows that it
  // is carried whole.
  image("/usr/local/lmedia/hd/big.img", 5368709120);  // past 32 bits
  struct Case {
    const char *image;
    long long size;
  };
  // Must outlive kCases, which keeps only the pointer from c_str().
  const std::string too_long(256, 'a');
  // A file named by the first 255 of the 256 a's. If the name were cut to fit instead of refused,
  // the lookup would find this file and report 100, not 0.
  image("/usr/local/rmedia/cd/" + too_long.substr(0, 255), 100);
  // Remote names are taken relative to /usr/local/rmedia/cd. Four steps up from there reach the
  // root, so the first ".." name would lead to /etc/secret, and the second needs five because it
  // starts in sub. That file holds 12 bytes, so any lookup that got through would show 12 and not
  // 0.
  const Case kCases[] = {
      {"rescue-disk.iso", 52428800},
      {"sub/disk.iso", 4096},
      {"/rescue-disk.iso", 52428800},  // inside the share all the same
      {"/sub/disk.iso", 4096},
      {"missing.iso", 0},
      {"../../../../etc/secret", 0},
      {"sub/../../../../../etc/secret", 0},
      {"/etc/secret", 0},
      {too_long.c_str(), 0},
      {"", 0},
  };
  for (const Case &c : kCases) {
    media([&](json &config) { config["rmedia"]["cd"]["image"] = c.image; });
    const CMPIInstance *cd = device("RemoteMediaRedirection:CD");
    // A name that leads to no file costs the device its size, not its existence.
    ASSERT_NE(cd, nullptr) << c.image;
    EXPECT_EQ(number(cd, "MaxMediaSize"), c.size) << c.image;
  }
  // Local images are given by full path, not relative to a share. The second name starts in the
  // right directory but climbs three steps to the root, so checking the beginning of the path
  // would not be enough; the third is not a full path at all.
  for (const Case &c : std::initializer_list<Case>{{"/usr/local/lmedia/hd/big.img", 5368709120},
                                                   {"/usr/local/lmedia/../../../etc/secret", 0},
                                                   {"etc/secret", 0}}) {
    media([&](json &config) {
      config["lmedia"]["hd"] = {{"image", c.image}, {"redirected", true}};
    });
    const CMPIInstance *hd = device("LocalMediaRedirection:HD");
    ASSERT_NE(hd, nullptr) << c.image;
    EXPECT_EQ(number(hd, "MaxMediaSize"), c.size) << c.image;
  }
}

TEST_F(Media, SwitchingTheAccessPoints) {
  // Applied in order, each from where the one before left off.
  struct Step {
    const char *name;
    int state;
    long long return_value;
    int enabled_after;
    long long requested_after;
    std::size_t waits;  // of seven seconds
  };
  // State 6 works differently by starting point: an enabled remote access point is switched off,
  // waits once and is switched on again, while a disabled one is enabled with no wait. The first
  // row leaves RequestedState at 0 because nothing changed, but a repeated 3 is still accepted.
  // The refused state 5 in the last row leaves the 6 recorded before it.
  const Step kSteps[] = {
      {kLocal, 2, 0, 2, 0, 0},  // already enabled: nothing written, nothing recorded
      {kLocal, 3, 0, 3, 3, 0},  {kLocal, 3, 0, 3, 3, 0},
      {kLocal, 2, 0, 2, 2, 0},                             // its image is still held
      {kRemote, 6, 0, 2, 6, 1},                            // enabled: off, seven seconds, on
      {kRemote, 3, 0, 3, 3, 0}, {kRemote, 6, 0, 2, 6, 0},  // disabled: simply enabled
      {kRemote, 5, 2, 2, 6, 0},
  };
  for (const Step &s : kSteps) {
    waits().clear();
    Outcome o = call(sap(s.name), state_args(s.state));
    // The status is good even for the refused state 5. That refusal shows in the return value 2
    // and in the job, not as a failed call.
    EXPECT_TRUE(o.status.ok()) << s.name << " " << s.state << ": " << o.status.message;
    EXPECT_EQ(o.return_value, s.return_value) << s.name << " " << s.state;
    // 7 is a completed job and 10 one that ended in an exception, in the JobState values of
    // CIM_ConcreteJob.
    EXPECT_EQ(o.job_state, s.return_value == 0 ? 7 : 10);
    // rfind with position 0 can match only at the start, so this tests the prefix. The rest of the
    // InstanceID after the colon is left open.
    EXPECT_EQ(o.job.rfind(std::string("MediaRedirSAP_RequestStateChange_") + s.name + ":", 0), 0u)
        << o.job;
    EXPECT_EQ(o.done, 1) << "the result is closed";
    EXPECT_EQ(waits(), std::vector<unsigned long>(s.waits, 7000000ul)) << s.name << " " << s.state;
    EXPECT_EQ(sap_state(s.name), s.enabled_after) << s.name << " " << s.state;
    EXPECT_EQ(sap_state(s.name, "RequestedState"), s.requested_after) << s.name << " " << s.state;
  }
}

TEST_F(Media, ResettingLocalMediaDeletesItsImages) {
  // Makes sure the image is there beforehand, since otherwise its absence after the reset would
  // prove nothing.
  ASSERT_TRUE(std::filesystem::exists(root_.path() / "usr/local/lmedia/cd/os-installer.iso"));
  Outcome o = call(sap(kLocal), state_args(6));
  EXPECT_EQ(o.return_value, 0);
  EXPECT_FALSE(std::filesystem::exists(root_.path() / "usr/local/lmedia/cd/os-installer.iso"));
  // With its image gone the access point is enabled but holds nothing, which is state 6. A reset
  // of local media does not bring it back to 2 as one of remote media does.
  EXPECT_EQ(sap_state(kLocal), 6);
  EXPECT_EQ(device("LocalMediaRedirection:CD"), nullptr);
  // Nothing left to delete: done all the same.
  o = call(sap(kLocal), state_args(6));
  EXPECT_EQ(o.return_value, 0);
  EXPECT_EQ(o.job_state, 7);
  // The reset clears the images and leaves local media switched on.
  EXPECT_EQ(enable_word("lmedia_enable"), 1);
}

TEST_F(Media, BadRequests) {
  const std::string before = file("/conf/vmedia.json");
  // The same argument as text instead of a number. It is kept out of the table because it is
  // expected to succeed.
  CMPIArgs *text = CMNewArgs(om::broker(), nullptr);
  CMAddArg(text, "RequestedState", "3", CMPI_chars);
  CMPIArgs *none = CMNewArgs(om::broker(), nullptr);
  CMPIArgs *wrong_type = CMNewArgs(om::broker(), nullptr);
  CMPIBoolean yes = 1;
  CMAddArg(wrong_type, "RequestedState", &yes, CMPI_boolean);
  // Has the right Name but lacks the other three keys, so it fails as an incomplete path and not
  // as an unknown instance.
  CMPIObjectPath *no_key = path("CIM_MediaRedirectionSAP");
  CMAddKey(no_key, "Name", kLocal, CMPI_chars);

  struct Case {
    CMPIObjectPath *op;
    CMPIArgs *in;
    const char *method;
    CMPIrc rc;
    const char *message;
  };
  // Method names are compared with case, so the lower-case spelling is refused. An unknown access
  // point and an incomplete path give different codes as well as different messages.
  const Case kCases[] = {
      {sap(kLocal), state_args(3), "requeststatechange", CMPI_RC_ERR_NOT_SUPPORTED,
       "Invalid Method Name"},
      {sap(kLocal), none, "RequestStateChange", CMPI_RC_ERR_INVALID_PARAMETER, "Invalid Parameter"},
      {sap(kLocal), wrong_type, "RequestStateChange", CMPI_RC_ERR_INVALID_PARAMETER,
       "Invalid Parameter"},
      {sap("CDMediaRedirection"), state_args(3), "RequestStateChange",
       CMPI_RC_ERR_INVALID_PARAMETER, "Given instance does not exist"},
      {no_key, state_args(3), "RequestStateChange", CMPI_RC_ERR_FAILED, "Key Property Missing"},
  };
  for (const Case &c : kCases) {
    Outcome o = call(c.op, c.in, c.method);
    EXPECT_EQ(o.status.rc, c.rc) << c.message;
    EXPECT_EQ(o.status.message, c.message);
    EXPECT_EQ(o.return_value, 2) << c.message;
    EXPECT_EQ(o.done, 1) << c.message;
    // The request is turned down before a job is made, unlike an unsupported state, which gets a
    // job that fails.
    EXPECT_EQ(o.job, "") << c.message;
  }
  // Must come before the valid request below, which does change the file.
  EXPECT_EQ(file("/conf/vmedia.json"), before);

  // A text holding 3 is 3.
  Outcome o = call(sap(kLocal), text);
  EXPECT_EQ(o.return_value, 0);
  EXPECT_EQ(sap_state(kLocal), 3);
  // Called directly, past the checks of the method call, the function itself still answers -1 for
  // an unknown name and for a null one.
  EXPECT_EQ(PH_MediaRedirectionSAP_RequestStateChange("FloppyRedirection", 3), -1);
  EXPECT_EQ(PH_MediaRedirectionSAP_RequestStateChange(nullptr, 3), -1);
}

TEST_F(Media, MissingOrMalformedConfiguration) {
  for (const char *config : {"", "{not json", "[1, 2]", R"({"vmedia": {"lmedia_enable": 7}})",
                             R"({"vmedia": [], "lmedia": 3})"}) {
    // An empty entry stands for no file at all, not for an empty file. The others are text that is
    // not JSON, JSON that is not an object, and objects whose parts are missing or of the wrong
    // kind.
    if (*config)
      root_.write("/conf/vmedia.json", config);
    else
      std::filesystem::remove(root_.path() / "conf/vmedia.json");
    om::Status st;
    EXPECT_TRUE(enumerate("CIM_MediaRedirectionSAP", &st).empty()) << config;
    EXPECT_EQ(st.message, "Failed to Enumerate Instance") << config;
    EXPECT_TRUE(enumerate("CIM_MediaAccessDevice", &st).empty()) << config;
    EXPECT_EQ(st.rc, CMPI_RC_ERR_FAILED) << config;
    // Without a readable configuration there is no access point to find, so the request fails as
    // for an unknown instance and does not mention the configuration.
    EXPECT_EQ(call(sap(kRemote), state_args(2)).status.message, "Given instance does not exist");
    EXPECT_EQ(PH_MediaRedirectionSAP_RequestStateChange(kRemote, 2), -1) << config;
    // The capabilities do not depend on the configuration and are served even when it cannot be
    // read.
    EXPECT_EQ(enumerate("CIM_MediaRedirectionCapabilities").size(), 1u);
  }
  // A remote configuration that cannot be read: nothing set up or in use.
  root_.write("/conf/vmedia.json", accesstest::slurp(accesstest::fixture("vmedia.json")));
  // Here set_up is text and in_use is missing. Unlike the broken files above, damage confined to
  // the remote part does not fail the enumeration: the remote access point falls to 6 and the
  // local device is still listed.
  media([](json &c) { c["rmedia"] = {{"cd", {{"set_up", "yes"}}}}; });
  EXPECT_EQ(sap_state(kRemote), 6);
  EXPECT_EQ(names_of("CIM_MediaAccessDevice"),
            std::vector<std::string>{"LocalMediaRedirection:CD"});
}

TEST_F(Media, TheCapabilities) {
  auto all = enumerate("CIM_MediaRedirectionCapabilities");
  ASSERT_EQ(all.size(), 1u);
  const CMPIInstance *caps = all[0];
  EXPECT_EQ(prop(caps, "InstanceID"), "MediaRedirectionCapabilities1");
  EXPECT_EQ(prop(caps, "ElementName"), "Media Redirection Capabilities");
  EXPECT_EQ(ints(caps, "DevicesSupported"), (std::vector<long long>{2, 3, 4}));
  EXPECT_EQ(ints(caps, "MaxDevicesSupported"), (std::vector<long long>{4, 4, 4}));
  EXPECT_EQ(ints(caps, "MaxDevicesPerSAP"), std::vector<long long>{4});
  EXPECT_EQ(ints(caps, "ConnectionModesSupported"), (std::vector<long long>{2, 3}));
  EXPECT_EQ(ints(caps, "InfoFormatsSupported"), (std::vector<long long>{3, 4}));
  for (const char *empty : {"RequestedStatesSupported", "SAPCapabilitiesSupported"}) {
    CMPIData d = CMGetProperty(caps, empty, nullptr);
    EXPECT_EQ(d.type, CMPI_uint16A) << empty;
    // The state is a set of flags, so the null bit is tested with a mask. The property keeps its
    // array type although it has no value, which is not the same as an empty array.
    EXPECT_TRUE(d.state & CMPI_nullValue) << empty << ": a null array";
  }
  // The class has no methods at all, so even a well-formed request is refused, with a text of its
  // own and not the one for an unknown method name.
  Outcome o = call(by_id("CIM_MediaRedirectionCapabilities", "MediaRedirectionCapabilities1"),
                   state_args(2));
  EXPECT_EQ(o.status.message, "Invoke Method not supported");
}

}  // namespace
