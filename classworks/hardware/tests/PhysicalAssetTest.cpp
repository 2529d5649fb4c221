// The physical asset classes through the object manager: the default
// server's assets, the published properties of each class from one set of
// element rows, gets, property lists, and rows with overlong texts or
// entities outside the tables.

#include <cstring>
#include <memory>

#include "HardwareRoot.h"
#include "PhysicalAssetRecords.h"

namespace {

using hwtest::HardwareRoot;
using nlohmann::json;

// The classes whose instances come from rows of physicalasset_element.
// CIM_PhysicalAssetCapabilities has a table of its own and is therefore named separately in the
// tests.
constexpr const char *kElementClasses[] = {
    "CIM_Card",   "CIM_Chip", "CIM_PhysicalConnector", "CIM_Slot", "CIM_PhysicalPackage",
    "CIM_Chassis"};

class PhysicalAssets : public HardwareRoot {
 protected:
  // A tag reads entity ID, entity instance, number, as in "7:1:0". It is not unique across
  // classes, so the class name is a key as well.
  CMPIObjectPath *element(const char *cls, const char *tag) {
    CMPIObjectPath *p = path(cls);
    CMAddKey(p, "Tag", tag, CMPI_chars);
    CMAddKey(p, "CreationClassName", cls, CMPI_chars);
    return p;
  }
  // Searches an enumeration instead of using a get, so the instances checked through it are those
  // the enumeration path built. No match gives nullptr, which callers must test.
  const CMPIInstance *by_tag(const char *cls, const char *tag) {
    om::Status st;
    for (const CMPIInstance *i : enumerate(cls, &st))
      if (prop(i, "Tag") == tag) return i;
    return nullptr;
  }
  // The kind decides the class: 1 card, 2 chassis, 4 chip, 8 connector, 32 package, 64 slot.
  // Board, product and chassis texts all differ, so a published value shows which area it was
  // taken from, and they are filled in even when fru is false.
  static json row(int kind, int id, int instance, int number, bool fru) {
    json r = {{"kind", kind},
              {"entity_id", id},
              {"entity_instance", instance},
              {"number", number},
              {"caption", "A caption"},
              {"has_fru", fru ? 1 : 0},
              {"board_manufacturer", "Board maker"},
              {"board_part_number", "BPN-1"},
              {"board_serial", "BSN-1"},
              {"product_manufacturer", "Maker"},
              {"product_part_number", "PPN-1"},
              {"product_serial", "PSN-1"},
              {"chassis_part_number", "CPN-1"},
              {"chassis_serial", "CSN-1"}};
    return r;
  }
};

TEST_F(PhysicalAssets, DefaultServer) {
  const struct {
    const char *cls;
    std::size_t count;
  } cases[] = {{"CIM_Card", 4},
               {"CIM_Chip", 2},
               {"CIM_PhysicalConnector", 3},
               {"CIM_Slot", 3},
               {"CIM_PhysicalPackage", 7},
               {"CIM_Chassis", 1},
               {"CIM_PhysicalAssetCapabilities", 1}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.cls);
    om::Status st;
    EXPECT_EQ(enumerate(c.cls, &st).size(), c.count);
    EXPECT_TRUE(st.ok()) << st.message;
    EXPECT_EQ(out_.done_count(), 1) << "the result is closed once";
    // The names must agree in number with the instances, as the two operations are separate calls
    // to the provider.
    EXPECT_EQ(names(c.cls, &st).size(), c.count);
    EXPECT_EQ(out_.done_count(), 1);
  }
  const CMPIInstance *chassis = by_tag("CIM_Chassis", "23:1:0");
  ASSERT_NE(chassis, nullptr);
  EXPECT_EQ(prop(chassis, "SerialNumber"), "NWC2611000417");
  EXPECT_EQ(prop(chassis, "Model"), "CH-2U-R2208");
  EXPECT_EQ(prop(chassis, "Manufacturer"), "Northwind Server Works");
  const CMPIInstance *psu = by_tag("CIM_PhysicalPackage", "10:2:0");
  ASSERT_NE(psu, nullptr);
  // The name is built from the entity's text, its ID and its instance; the third part of the tag
  // does not appear in it.
  EXPECT_EQ(prop(psu, "ElementName"), "Power Supply(10:2)");
  EXPECT_EQ(prop(psu, "SerialNumber"), "VPA2609114502");
  EXPECT_EQ(CMGetProperty(psu, "PackageType", nullptr).value.uint16, 6);
}

TEST_F(PhysicalAssets, EmptyKindsAnswerNoInstance) {
  // The store exists but has no rows, so each class answers success with nothing in it. A store
  // that is missing or has no database in it is a failure instead, as the next test shows.
  seed_store(json::object());
  for (const char *cls : kElementClasses) {
    SCOPED_TRACE(cls);
    om::Status st;
    EXPECT_TRUE(enumerate(cls, &st).empty());
    EXPECT_TRUE(st.ok());
    EXPECT_EQ(out_.done_count(), 1);
  }
  om::Status st;
  EXPECT_TRUE(enumerate("CIM_PhysicalAssetCapabilities", &st).empty());
  EXPECT_TRUE(st.ok());
}

// A store that should exist and does not (deleted, or emptied to no
// database at all) is a failure of every class that reads it, never an
// answer of no instances; nothing makes it anew behind the seeding's back.
TEST_F(PhysicalAssets, AMissingOrEmptiedStoreFailsEveryClass) {
  const std::filesystem::path store = root_.path() / "conf/smash/main.db";
  const struct {
    const char *what;
    // A plain function pointer is enough because the lambdas capture nothing; the path is passed
    // in.
    void (*spoil)(const std::filesystem::path &);
  } cases[] = {
      {"deleted", [](const std::filesystem::path &f) { std::filesystem::remove(f); }},
      {"emptied", [](const std::filesystem::path &f) { std::ofstream(f, std::ios::trunc); }},
  };
  std::vector<const char *> classes(std::begin(kElementClasses), std::end(kElementClasses));
  // The sensor classes read the same store, so they have to fail in the same way.
  classes.insert(classes.end(),
                 {"CIM_PhysicalAssetCapabilities", "CIM_Sensor", "CIM_NumericSensor"});
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // Nothing is restored between the passes. The second starts with the file already deleted, and
    // opening it for output creates it again with zero bytes.
    c.spoil(store);
    for (const char *cls : classes) {
      SCOPED_TRACE(cls);
      om::Status st;
      EXPECT_TRUE(enumerate(cls, &st).empty());
      // The empty list alone would look like a server without assets, so the status has to carry
      // the failure.
      EXPECT_EQ(st.rc, CMPI_RC_ERR_FAILED);
      EXPECT_EQ(st.message, "Failed to Enumerate Instance");
      names(cls, &st);
      EXPECT_EQ(st.message, "Failed to Enumerate Instance Names");
    }
    // A missing file and one of zero bytes both count as 0 here. Opening a database in create mode
    // and writing its tables would leave a larger file and be caught.
    EXPECT_EQ(std::filesystem::exists(store) ? std::filesystem::file_size(store) : 0u, 0u)
        << "no store was made in its place";
  }
}

TEST_F(PhysicalAssets, OneRowPerClass) {
  // The card and the package share the tag "7:1:0", which checks that rows are told apart by kind.
  // Row 24 has no FRU data, entity 60 is outside the name tables, and the 70-character instance ID
  // is too long for its field.
  seed_store({{"physicalasset_element",
               {row(1, 7, 1, 0, true), row(32, 7, 1, 0, true), row(2, 23, 1, 0, true),
                row(2, 24, 1, 0, false), row(1, 60, 2, 5, false), row(64, 11, 3, 0, true),
                row(4, 6, 1, 0, true), row(8, 31, 1, 0, false)}},
              {"phy_asset_capabilities",
               {{{"instance_id", std::string(70, 'I')},
                 {"element_name", "Capabilities"},
                 {"fru_info_supported", 0x101}}}}});

  const CMPIInstance *card = by_tag("CIM_Card", "7:1:0");
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(CMGetProperty(card, "PackageType", nullptr).value.uint16, 1);
  EXPECT_EQ(prop(card, "OtherPackageType"), "System Board");
  EXPECT_TRUE(CMGetProperty(card, "HostingBoard", nullptr).value.boolean);
  // A system board card is named by its text and instance only, unlike the "text(id:instance)"
  // form of the package made from the same entity below.
  EXPECT_EQ(prop(card, "ElementName"), "System Board 1");
  EXPECT_EQ(texts(card, "VendorCompatibilityStrings"),
            std::vector<std::string>{"CIM_Card:System Board"});
  // A card takes its values from the board area: "BPN-1" serves as both Model and PartNumber, and
  // the serial is "BSN-1".
  EXPECT_EQ(prop(card, "Model"), "BPN-1");
  EXPECT_EQ(prop(card, "PartNumber"), "BPN-1");
  EXPECT_EQ(prop(card, "SerialNumber"), "BSN-1");
  EXPECT_EQ(prop(card, "SKU"), " ");
  EXPECT_EQ(prop(card, "Caption"), "A caption");
  EXPECT_TRUE(CMGetProperty(card, "CanBeFRUed", nullptr).value.boolean);

  const CMPIInstance *board = by_tag("CIM_PhysicalPackage", "7:1:0");
  ASSERT_NE(board, nullptr);
  EXPECT_EQ(prop(board, "ElementName"), "System Board(7:1)");
  EXPECT_FALSE(has(board, "HostingBoard"));
  EXPECT_EQ(prop(board, "Manufacturer"), "Maker") << "the product area";
  EXPECT_EQ(texts(board, "VendorCompatibilityStrings"),
            std::vector<std::string>{"CIM_PhysicalPackage:System Board"});

  const CMPIInstance *chassis = by_tag("CIM_Chassis", "23:1:0");
  ASSERT_NE(chassis, nullptr);
  EXPECT_EQ(CMGetProperty(chassis, "ChassisPackageType", nullptr).value.uint16, 17);
  EXPECT_EQ(CMGetProperty(chassis, "PackageType", nullptr).value.uint16, 3);
  EXPECT_EQ(prop(chassis, "ChassisTypeDescription"), "System Chassis");
  // The chassis name starts with the package type number 17 where other classes have a text, while
  // the compatibility string uses the entity ID 23.
  EXPECT_EQ(prop(chassis, "ElementName"), "17(23:1)");
  EXPECT_EQ(texts(chassis, "VendorCompatibilityStrings"),
            std::vector<std::string>{"CIM_Chassis:23"});
  EXPECT_FALSE(has(chassis, "Caption"));
  // A chassis mixes two areas: the manufacturer comes from the board area, model and serial number
  // from the chassis area.
  EXPECT_EQ(prop(chassis, "Manufacturer"), "Board maker");
  EXPECT_EQ(prop(chassis, "Model"), "CPN-1");
  EXPECT_EQ(prop(chassis, "SerialNumber"), "CSN-1");
  const CMPIInstance *sub = by_tag("CIM_Chassis", "24:1:0");
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(CMGetProperty(sub, "ChassisPackageType", nullptr).value.uint16, 19);
  EXPECT_EQ(prop(sub, "ChassisTypeDescription"), "Sub-chassis");
  EXPECT_FALSE(has(sub, "Caption"));
  // The row does hold maker and part texts, so their absence here follows from has_fru being 0 and
  // not from empty columns.
  for (const char *fru : {"Manufacturer", "Model", "SerialNumber", "PartNumber", "SKU"})
    EXPECT_FALSE(has(sub, fru)) << fru << " of an element without FRU data";
  EXPECT_FALSE(CMGetProperty(sub, "CanBeFRUed", nullptr).value.boolean);

  const CMPIInstance *other = by_tag("CIM_Card", "60:2:5");
  ASSERT_NE(other, nullptr);
  // An entity without a table entry falls back to "Other" and package type 0. The row's number 5
  // shows up only in the tag.
  EXPECT_EQ(prop(other, "ElementName"), "Other(60:2)");
  EXPECT_EQ(texts(other, "VendorCompatibilityStrings"), std::vector<std::string>{"CIM_Card:Other"});
  EXPECT_EQ(CMGetProperty(other, "PackageType", nullptr).value.uint16, 0);
  EXPECT_FALSE(CMGetProperty(other, "HostingBoard", nullptr).value.boolean);

  const CMPIInstance *slot = by_tag("CIM_Slot", "11:3:0");
  ASSERT_NE(slot, nullptr);
  // Number is the entity instance 3, not the row's number column, which is 0 here.
  EXPECT_EQ(CMGetProperty(slot, "Number", nullptr).value.uint16, 3);
  EXPECT_EQ(CMGetProperty(slot, "ConnectorLayout", nullptr).value.uint16, 0);
  EXPECT_EQ(prop(slot, "ElementName"), "Add-in card(11:3)");
  EXPECT_EQ(texts(slot, "VendorCompatibilityStrings"),
            std::vector<std::string>{"CIM_Slot:Add-in Card"});

  const CMPIInstance *chip = by_tag("CIM_Chip", "6:1:0");
  ASSERT_NE(chip, nullptr);
  EXPECT_EQ(prop(chip, "ElementName"), "System Management Module(6:1)");
  EXPECT_FALSE(has(chip, "VendorCompatibilityStrings"));
  const CMPIInstance *connector = by_tag("CIM_PhysicalConnector", "31:1:0");
  ASSERT_NE(connector, nullptr);
  EXPECT_EQ(prop(connector, "ElementName"), "Cable/Interconnec (31:1)");
  EXPECT_EQ(CMGetProperty(connector, "ConnectorLayout", nullptr).value.uint16, 0);

  om::Status st;
  auto caps = enumerate("CIM_PhysicalAssetCapabilities", &st);
  ASSERT_EQ(caps.size(), 1u);
  // 63 of the 70 characters survive, the room a 64-byte field has beside its terminator.
  EXPECT_EQ(prop(caps[0], "InstanceID"), std::string(63, 'I'));
  EXPECT_TRUE(CMGetProperty(caps[0], "FRUInfoSupported", nullptr).value.boolean);
}

TEST_F(PhysicalAssets, GetAndPropertyLists) {
  // The second row is all zeros in its entity, so it yields a package type of 0 for the property
  // list check at the end.
  seed_store({{"physicalasset_element", {row(1, 7, 1, 0, true), row(1, 0, 0, 0, false)}}});
  om::Status st;
  const CMPIInstance *card = get(element("CIM_Card", "7:1:0"), &st);
  ASSERT_TRUE(st.ok()) << st.message;
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(texts(card, "VendorCompatibilityStrings"),
            std::vector<std::string>{"CIM_Card:System Board"});
  EXPECT_EQ(prop(card, "ElementName"), "System Board 1");

  get(element("CIM_Card", "7:1:9"), &st);
  EXPECT_EQ(st.rc, CMPI_RC_ERR_FAILED);
  EXPECT_EQ(st.message, "Failed to Get Instance");
  get(element("CIM_Slot", "7:1:0"), &st);
  EXPECT_EQ(st.message, "Failed to Get Instance") << "a card is no slot";

  const char *only_type[] = {"PackageType", "NoSuchProperty", nullptr};
  auto cards = enumerate("CIM_Card", &st, only_type);
  ASSERT_EQ(cards.size(), 2u);
  // Three properties: the requested PackageType plus the keys Tag and CreationClassName, which
  // come along unasked. The unknown name adds nothing and causes no error.
  for (const CMPIInstance *c : cards) EXPECT_EQ(CMGetPropertyCount(c, nullptr), 3u);
  EXPECT_EQ(CMGetProperty(cards[1], "PackageType", nullptr).value.uint16, 0)
      << "an integer is published when named, zero included";
}

TEST_F(PhysicalAssets, OverlongAndUnterminatedTexts) {
  // 2147483647 is the largest signed 32-bit number, so the tag is checked at its widest number
  // part.
  json r = row(1, 200, 127, 2147483647, true);
  r["caption"] = std::string(255, 'c');
  r["board_manufacturer"] = std::string(255, 'm');
  r["board_part_number"] = std::string(255, 'p');
  seed_store({{"physicalasset_element", {r}}});
  om::Status st;
  auto cards = enumerate("CIM_Card", &st);
  ASSERT_EQ(cards.size(), 1u);
  // The caption is cut to 63 characters while the manufacturer keeps all 255, so the two fields
  // have different limits.
  EXPECT_EQ(prop(cards[0], "Caption"), std::string(63, 'c'));
  EXPECT_EQ(prop(cards[0], "Manufacturer"), std::string(255, 'm'));
  EXPECT_EQ(prop(cards[0], "Tag"), "200:127:2147483647");
  EXPECT_EQ(prop(cards[0], "ElementName"), "Other(200:127)");

  // A row the store did not write: no text is terminated.
  auto raw = std::make_unique<physicalasset_element>();
  // This fills the numbers with 'x' bytes too, so the two that steer the filling, has_fru and
  // entity_id, are set again right after.
  std::memset(raw.get(), 'x', sizeof *raw);
  raw->has_fru = 1;
  raw->entity_id = 7;
  // Zeroed memory from calloc, so that a pointer the filling does not set is null when
  // PH_Clean_Card goes over the record.
  auto *card = static_cast<CardRecord *>(std::calloc(1, sizeof(CardRecord)));
  card->CanBeFRUed = 1;  // as the enumeration sets it from the row
  EXPECT_EQ(PH_Fill_Card(card, raw.get(), "SKU text"), 0);
  // A length of exactly the field size less one means that the text filled the field and was still
  // terminated, although its source never ends.
  EXPECT_EQ(std::strlen(card->Caption), sizeof card->Caption - 1);
  EXPECT_EQ(std::strlen(card->Manufacturer), sizeof card->Manufacturer - 1);
  EXPECT_STREQ(card->SKU, "SKU text");
  EXPECT_STREQ(card->VendorCompatibilityStrings[0], "CIM_Card:System Board");
  // PH_Clean_Card takes the address of the array pointer and sets it to null. The separate
  // variable card is not reset by this, so it must not be used afterwards.
  CardRecord *array = card;
  PH_Clean_Card(&array, 1);
  EXPECT_EQ(array, nullptr);
}

}  // namespace
