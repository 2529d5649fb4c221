// Seeding alerting: each LAN channel's alert destinations and SMTP servers,
// the PEF table and the alert policy table.

#include "libbmccmd.h"
#include "sim/seed.h"
#include "sim/state.h"

namespace bmcsim {
namespace {

// An absent "type" takes code 0, as "pet" does, so a destination is mailed only when the fixture
// says "email".
constexpr NamedCode kDestinationTypes[] = {{"pet", 0}, {"email", 6}};

// Fills in one row of the destination table. It updates and never inserts, so seed_channels must
// have created the channel's rows first; an index outside 1..count is refused because the UPDATE
// would match no row and lose the destination without an error.
void seed_destination(Database &db, long long channel, const json &d, long long count,
                      long long max_users) {
  long long index = number(d, "index");
  if (index < 1 || index > count) throw Error("fixture: destinations.index: outside the table");
  const json &email = d.value("email", json::object());
  // User 0 stands for no user and is accepted, so a destination without an "email" section passes
  // with empty subject and message.
  long long user = number(email, "user_id", 0);
  if (user < 0 || user > max_users) throw Error("fixture: destinations.email.user_id: no user");
  // Numbers too wide for their field are masked, not refused: an ack_timeout of 300 is stored as
  // 44 and 9 retries as 1. Subject and message are cut to the library's limits.
  db.run(
      "UPDATE lan_destinations SET type = ?, ack_timeout = ?, retries = ?, ipv4 = ?, mac = ?, "
      "ipv6 = ?, email_user = ?, email_subject = ?, email_message = ? "
      "WHERE channel = ? AND idx = ?",
      named(d, "type", kDestinationTypes, 0) & 0xFF, number(d, "ack_timeout", 3) & 0xFF,
      number(d, "retries", 3) & 0x07, ipv4_of(text(d, "ipv4"), "destinations.ipv4"),
      d.contains("mac") ? mac_of(text(d, "mac"), "destinations.mac") : Bytes(6, 0),
      ipv6_of(text(d, "ipv6"), "destinations.ipv6"), user,
      text(email, "subject").substr(0, LIBIPMI_MAX_EMAIL_SUBJECT_LEN),
      text(email, "message").substr(0, LIBIPMI_MAX_EMAIL_MESSAGE_LEN), channel, index);
}

// Stores one of a channel's two SMTP servers. An empty section still gives a row: disabled, port
// 25 and all-zero addresses.
void seed_smtp(Database &db, long long channel, int server, const json &s) {
  // Cuts a text to one byte less than the library's array for it, which leaves room for the
  // terminating NUL when the row is later copied into an SmtpInfo_T.
  auto field = [&](const char *key, size_t room) { return text(s, key).substr(0, room - 1); };
  std::string ipv4 = text(s, "server", "0.0.0.0");
  std::string ipv6 = text(s, "server_ipv6", "::");
  // The conversions are called only for their checks and the results are dropped, since this table
  // keeps addresses as text. An address given as "" skips the check and is stored empty.
  if (!ipv4.empty()) ipv4_of(ipv4, "smtp.server");
  if (!ipv6.empty()) ipv6_of(ipv6, "smtp.server_ipv6");
  db.run(
      "INSERT INTO smtp(channel, server, enabled, ipv4, ipv6, user_name, password, sender, "
      "host_name, authenticate, port) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      channel, server, flag(s, "enabled", false) ? 1 : 0, ipv4, ipv6,
      field("user_name", sizeof SmtpInfo_T::UserName),
      field("password", sizeof SmtpInfo_T::Password),
      field("sender", sizeof SmtpInfo_T::SenderAddr),
      field("host_name", sizeof SmtpInfo_T::HostName), flag(s, "authenticate", false) ? 1 : 0,
      number(s, "port", 25) & 0xFFFF);
}

// Depends on seed_lan having run: it stores the "lan_destinations" setting read here. The "users"
// section is required as well, because its max_users bounds the e-mail users.
void seed_channels(Database &db, const json &fixture) {
  long long count = setting(db, "lan_destinations");
  long long max_users = number(fixture.at("users"), "max_users");
  for (const json &c : fixture.at("lan").value("channels", json::array())) {
    long long channel = number(c, "channel");
    // Every index gets a row, listed in the fixture or not. With a count of 0 there are no rows,
    // and any listed destination is refused.
    for (long long i = 1; i <= count; ++i)
      db.run("INSERT INTO lan_destinations(channel, idx) VALUES(?, ?)", channel, i);
    for (const json &d : c.value("destinations", json::array()))
      seed_destination(db, channel, d, count, max_users);
    const json &smtp = c.value("smtp", json::object());
    seed_smtp(db, channel, 1, smtp.value("primary", json::object()));
    seed_smtp(db, channel, 2, smtp.value("secondary", json::object()));
  }
}

// Writes the whole table as zeroed, disabled entries first, then puts the listed filters over
// their numbers; of two filters with one number the later wins.
void seed_pef(Database &db, const json &fixture) {
  for (int n = 1; n <= LIBIPMI_PEF_TABLE_SIZE; ++n) put_record(db, "pef", n, PefFilterEntry_T{});
  for (const json &f : fixture.value("pef", json::object()).value("filters", json::array())) {
    long long n = number(f, "number");
    if (n < 1 || n > LIBIPMI_PEF_TABLE_SIZE) throw Error("fixture: pef.filters.number: not 1-40");
    // The entry keeps its policy number in four bits.
    long long policy = number(f, "policy", 1);
    // Refused rather than masked, since 16 would otherwise turn into policy 0.
    if (policy < 0 || policy > 15) throw Error("fixture: pef.filters.policy: not 0-15");
    PefFilterEntry_T e{};
    // A listed filter is enabled and raises an alert unless it says otherwise, the opposite of the
    // zeroed entries around it.
    e.FilterConfig = flag(f, "enabled", true) ? 0x80 : 0x00;
    e.EvtFilterAction = flag(f, "alert", true) ? 0x01 : 0x00;
    e.AlertPolicyNum = static_cast<uint8_t>(policy);
    e.EventSeverity = static_cast<uint8_t>(number(f, "severity", 0));
    // 0xFF is IPMI's "match any" in these fields, and the full offset mask takes in all event
    // offsets, so a filter that gives only its number is not narrowed by source, sensor or
    // trigger.
    e.GenIDByte1 = static_cast<uint8_t>(number(f, "generator_id_1", 0xFF));
    e.GenIDByte2 = static_cast<uint8_t>(number(f, "generator_id_2", 0xFF));
    e.SensorType = static_cast<uint8_t>(named(f, "sensor_type", kSensorTypeNames, 0xFF));
    e.SensorNum = static_cast<uint8_t>(number(f, "sensor_number", 0xFF));
    e.EventTrigger = static_cast<uint8_t>(number(f, "event_trigger", 0xFF));
    e.EventData1OffsetMask = static_cast<uint16_t>(number(f, "offset_mask", 0xFFFF));
    put_record(db, "pef", static_cast<int>(n), e);
  }
}

// Works as seed_pef does: blank entries for the whole table, then the listed ones over them.
void seed_alert_policies(Database &db, const json &fixture) {
  for (int n = 1; n <= LIBIPMI_ALERT_POLICY_TABLE_SIZE; ++n)
    put_record(db, "alert_policy", n, AlertPolicyEntry_T{});
  for (const json &p : fixture.value("alert_policies", json::array())) {
    long long n = number(p, "number");
    if (n < 1 || n > LIBIPMI_ALERT_POLICY_TABLE_SIZE)
      throw Error("fixture: alert_policies.number: not 1-20");
    AlertPolicyEntry_T e{};
    // The policy number goes in the high nibble, the enable flag in bit 3 and the policy in the
    // low three bits. The defaults give 1 << 4 | 0x08 | 0 = 0x18.
    e.Policy = static_cast<uint8_t>((number(p, "policy_number", 1) & 0x0F) << 4 |
                                    (flag(p, "enabled", true) ? 0x08 : 0) |
                                    (number(p, "policy", 0) & 0x07));
    // Channel in the high nibble and destination in the low one: channel 1, destination 2 gives
    // 0x12.
    e.ChannelDest = static_cast<uint8_t>((number(p, "channel", 1) & 0x0F) << 4 |
                                         (number(p, "destination", 0) & 0x0F));
    e.AlertStringKey = static_cast<uint8_t>(number(p, "alert_string_key", 0));
    put_record(db, "alert_policy", static_cast<int>(n), e);
  }
}

}  // namespace

// Must follow seed_lan, whose setting sizes the destination table. A throw from any step leaves
// the seeding transaction uncommitted.
void seed_alerting(Database &db, const json &fixture) {
  seed_channels(db, fixture);
  seed_pef(db, fixture);
  seed_alert_policies(db, fixture);
}

}  // namespace bmcsim
