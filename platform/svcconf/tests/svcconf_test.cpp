// Which masked service-configuration values can be read, and what they read.

#include "svcconf.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "svcconf_file.h"
#include "test_root.h"

namespace {

// Checks the masked-field readers against a table of cases, and the file writer by reading back
// what it wrote. Every row goes through isNotApplicable first, and only applicable rows go on to
// getNotEditableData. The file tests compare the written file with render(), feed in names that
// try to break out of their line, and finally take the root away to see the write refused.
struct Case {
  const char *what;
  int field;  // -1: no field
  int state;
  bool applicable;
  int value;  // unmasked, when applicable
};

// The two rows with a state other than 1 carry the readable byte 0x01, so only the state can rule
// them out. In 0x82, clearing bit 7 (0x80) leaves 2.
constexpr Case kCases[] = {
    {"no session", 0x00, 1, true, 0},
    {"three sessions", 0x03, 1, true, 3},
    {"not editable mark removed", 0x82, 1, true, 2},
    {"not applicable mark", 0xFF, 1, false, 0},
    {"service disabled", 0x01, 0, false, 0},
    {"unknown state", 0x01, 2, false, 0},
    {"no field", -1, 1, false, 0},
};

TEST(SvcConf, MaskedValues) {
  for (const auto &c : kCases) {
    // For -1 the cast gives 255, but the pointer below is then null, so the byte is not used.
    uint8_t byte = static_cast<uint8_t>(c.field);
    const uint8_t *field = c.field < 0 ? nullptr : &byte;
    // Unmasking yields at most 127, so 255 can only be the untouched start value.
    int value = 255;
    EXPECT_EQ(isNotApplicable(field, c.state, &value) == 0, c.applicable) << c.what;
    EXPECT_EQ(value, 255) << c.what << ": the test leaves the value alone";
    if (!c.applicable) continue;
    EXPECT_EQ(getNotEditableData(field, c.state, &value), 0) << c.what;
    EXPECT_EQ(value, c.value) << c.what;
  }
}

TEST(SvcConf, MissingArguments) {
  uint8_t byte = 1;
  int value = 0;
  EXPECT_EQ(getNotEditableData(nullptr, 1, &value), -1);
  EXPECT_EQ(getNotEditableData(&byte, 1, nullptr), -1);
}

// The file is replaced whole under the root, and no text of a section can
// open a section or a key of its own.
TEST(SvcConfFile, WritesEverySectionUnderTheRoot) {
  testing_support::TestRoot root;
  std::vector<svcconf::Section> sections = {
      {"ssh", true, "eth0", 22, 0, 600, 4},
      {"telnet]\n[web", false, "eth0\ncurrent_state = 1", 23, 0, 600, 2},
  };
  std::string error;
  ASSERT_TRUE(svcconf::write_file(sections, &error)) << error;
  // The second text is shorter, so anything left over from the first write would break the
  // comparison with render().
  sections.pop_back();
  ASSERT_TRUE(svcconf::write_file(sections, &error)) << error;
  std::ifstream in(root.path() / "conf/svcconf.conf");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), svcconf::render(sections));
  EXPECT_NE(text.str().find("[ssh]\ncurrent_state = 1\n"), std::string::npos);
  EXPECT_NE(text.str().find("nonscecure_port = 22\n"), std::string::npos);

  // The name loses ']', the line break and '[' and becomes telnetweb; the interface name also
  // loses its blanks and '=', which leaves one harmless word.
  std::string odd =
      svcconf::render({{"telnet]\n[web", false, "eth0\ncurrent_state = 1", 23, 0, 600, 2}});
  EXPECT_NE(odd.find("[telnetweb]\n"), std::string::npos) << odd;
  EXPECT_NE(odd.find("interface_name = eth0current_state1\n"), std::string::npos) << odd;
}

TEST(SvcConfFile, NoRootNoFile) {
  unsetenv("BMC_SYSROOT");
  std::string error;
  EXPECT_FALSE(svcconf::write_file({{"ssh", true, "eth0", 22, 0, 600, 4}}, &error));
  EXPECT_NE(error.find("no system root"), std::string::npos);
}

}  // namespace
