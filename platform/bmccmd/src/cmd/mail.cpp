// E-mail alerting: the e-mail destinations of each LAN channel and the SMTP
// settings of its two mail servers.

#include <cstring>
#include <string>

#include "cmd/command.h"
#include "sim/state.h"

namespace bmccmd {
namespace {

// These are the values of the server column in the smtp table, so changing them would detach the
// commands from their stored rows.
constexpr int kPrimary = 1;
constexpr int kSecondary = 2;

// The e-mail fields are columns of lan_destinations, so e-mail destinations use the same numbering
// as LAN alert destinations: 1 up to the lan_destinations setting. An unknown channel is reported
// before an index out of range.
int check_destination(Database &db, int channel, int index) {
  if (db.integer("SELECT count(*) FROM lan_channels WHERE channel = ?", channel) == 0)
    return IPMI_CC_INVALID_DATA_FIELD;
  if (index < 1 || index > bmcsim::setting(db, "lan_destinations"))
    return IPMI_CC_PARAM_OUT_OF_RANGE;
  return 0;
}

// Each pair of channel and server has its own row. When it is absent the completion code is
// returned and info stays untouched; otherwise the whole structure is cleared and refilled.
int smtp_info(Database &db, int channel, int server, SmtpInfo_T *info) {
  bmcsim::Statement s = db.query(
      "SELECT enabled, user_name, password, sender, host_name, authenticate, port FROM smtp "
      "WHERE channel = ? AND server = ?",
      channel, server);
  if (!s.step()) return IPMI_CC_INVALID_DATA_FIELD;
  *info = SmtpInfo_T{};
  info->Enable = static_cast<uint8_t>(s.integer(0));
  // sizeof gives the capacity because these members are arrays inside the structure. It would give
  // a pointer's size if one of them became a pointer.
  bmcsim::copy_text(info->UserName, sizeof info->UserName, s.text(1));
  bmcsim::copy_text(info->Password, sizeof info->Password, s.text(2));
  bmcsim::copy_text(info->SenderAddr, sizeof info->SenderAddr, s.text(3));
  bmcsim::copy_text(info->HostName, sizeof info->HostName, s.text(4));
  info->AuthEnable = static_cast<uint8_t>(s.integer(5));
  info->Port = static_cast<uint16_t>(s.integer(6));
  return 0;
}

// A server address as text; the empty-address text when none is set.
int smtp_server(Database &db, int channel, int server, bool ipv6, char *out) {
  // Both addresses are stored side by side, and the flag picks the column by choosing a complete
  // query, so no SQL text is put together at run time.
  bmcsim::Statement s = db.query(ipv6 ? "SELECT ipv6 FROM smtp WHERE channel = ? AND server = ?"
                                      : "SELECT ipv4 FROM smtp WHERE channel = ? AND server = ?",
                                 channel, server);
  if (!s.step()) return IPMI_CC_INVALID_DATA_FIELD;
  // The stored text is passed on unchanged, so the text for an unset address comes from the table
  // itself. The caller's buffer must hold LIBIPMI_SMTP_SERVER_SIZE bytes.
  bmcsim::copy_text(out, LIBIPMI_SMTP_SERVER_SIZE, s.text(0));
  return 0;
}

// The common body of the four server address commands. The command name is a parameter because
// __func__ in here would name this helper instead of the public command.
int server_command(const char *command, IPMISession *session, char *server, uint8_t channel,
                   int timeout, int which, bool ipv6) {
  return run(command, session, timeout, nullptr, [&](Database &db) {
    if (!present(server)) return LIBIPMI_E_FAILED;
    return smtp_server(db, channel, which, ipv6, server);
  });
}

}  // namespace
}  // namespace bmccmd

using namespace bmccmd;

int IPMICMD_ZOQGetEmailDest(IPMISession *session, uint8_t index, uint8_t *user_id, char *subject,
                            char *message, uint8_t channel, int timeout) {
  return run(__func__, session, timeout, nullptr, [&](Database &db) {
    // All three outputs are required; a caller cannot leave one out to skip a field.
    if (!present(user_id, subject, message)) return LIBIPMI_E_FAILED;
    if (int cc = check_destination(db, channel, index)) return cc;
    bmcsim::Statement s = db.query(
        "SELECT email_user, email_subject, email_message FROM lan_destinations "
        "WHERE channel = ? AND idx = ?",
        channel, index);
    // The number has already passed check_destination, so a missing row means a damaged table, not
    // a bad request.
    if (!s.step()) throw bmcsim::Error("missing LAN destination");
    *user_id = static_cast<uint8_t>(s.integer(0));
    // Both text buffers are assumed to hold LIBIPMI_EMAIL_TEXT_SIZE bytes, since the signature
    // carries no lengths.
    bmcsim::copy_text(subject, LIBIPMI_EMAIL_TEXT_SIZE, s.text(1));
    bmcsim::copy_text(message, LIBIPMI_EMAIL_TEXT_SIZE, s.text(2));
    return 0;
  });
}

int IPMICMD_ZOQSetEmailDest(IPMISession *session, uint8_t index, uint8_t user_id,
                            const char *subject, const char *message, uint8_t channel,
                            int timeout) {
  return run(__func__, session, timeout, nullptr, [&](Database &db) {
    if (!present(subject, message)) return LIBIPMI_E_FAILED;
    if (int cc = check_destination(db, channel, index)) return cc;
    // The highest user number is itself allowed, and so is 0. With max_users at 10, 10 passes and
    // 11 is refused.
    if (user_id > bmcsim::setting(db, "max_users")) return int{IPMI_CC_INVALID_DATA_FIELD};
    // Read no further than the longest text kept (see mail.h).
    std::string kept_subject(subject, strnlen(subject, LIBIPMI_MAX_EMAIL_SUBJECT_LEN));
    // strnlen stops at the limit, so a text without a terminator within it is still read within
    // bounds. Longer text is cut without an error: if the limit is L, a message of L + 3
    // characters is stored as its first L.
    std::string kept_message(message, strnlen(message, LIBIPMI_MAX_EMAIL_MESSAGE_LEN));
    // Subject, message and user go into one UPDATE, so the three change together. The
    // destination's type and addresses in the same row are not touched.
    db.run(
        "UPDATE lan_destinations SET email_user = ?, email_subject = ?, email_message = ? "
        "WHERE channel = ? AND idx = ?",
        user_id, kept_subject, kept_message, channel, index);
    return 0;
  });
}

int IPMICMD_ZOQGetSMTPInfo(IPMISession *session, SmtpInfo_T *info, uint8_t channel, int timeout) {
  return run(__func__, session, timeout, nullptr, [&](Database &db) {
    if (!present(info)) return LIBIPMI_E_FAILED;
    // Differs from the SMTP2 command only in the server number. An unknown channel needs no
    // separate check, because it has no smtp row and smtp_info then returns the completion code.
    return smtp_info(db, channel, kPrimary, info);
  });
}

int IPMICMD_ZOQGetSMTP2Info(IPMISession *session, SmtpInfo_T *info, uint8_t channel, int timeout) {
  return run(__func__, session, timeout, nullptr, [&](Database &db) {
    if (!present(info)) return LIBIPMI_E_FAILED;
    return smtp_info(db, channel, kSecondary, info);
  });
}

int IPMICMD_ZOQGetSMTPServerInfo(IPMISession *session, char *server, uint8_t channel, int timeout) {
  // The last two arguments choose the row and the column: this command reads the primary server's
  // IPv4 text, and its three siblings cover the other combinations. Swapping them by mistake could
  // still compile, as int and bool convert to each other.
  return server_command(__func__, session, server, channel, timeout, kPrimary, false);
}

int IPMICMD_ZOQGetSMTPServerInfo_IPv6(IPMISession *session, char *server, uint8_t channel,
                                      int timeout) {
  return server_command(__func__, session, server, channel, timeout, kPrimary, true);
}

int IPMICMD_ZOQGetSMTPServer2Info(IPMISession *session, char *server, uint8_t channel,
                                  int timeout) {
  return server_command(__func__, session, server, channel, timeout, kSecondary, false);
}

int IPMICMD_ZOQGetSMTPServer2Info_IPv6(IPMISession *session, char *server, uint8_t channel,
                                       int timeout) {
  return server_command(__func__, session, server, channel, timeout, kSecondary, true);
}
