// Mode 1, the configuration reset: every item whose preservation status is
// 0 goes back to its default (/etc/defconfig/X over /conf/X), once per BMC
// instance.

#include <string>

#include "ConfCarry.h"

namespace {

using namespace confcarry;

const std::string kDefaults = "/etc/defconfig/";
const std::string kConf = "/conf/";

// A name the defaults lack leaves the /conf file as it was, because copy returns without an error
// when its source is absent. Where the old file has to go in that case, restore_or_remove is
// needed instead.
void restore(const std::string &name) { copy(kDefaults + name, kConf + name); }

// A file the defaults may lack: copied when they have it, else removed.
void restore_or_remove(const std::string &name) {
  if (exists(kDefaults + name))
    restore(name);
  else
    remove(kConf + name);
}

void restore_all(std::initializer_list<const char *> names) {
  for (const char *name : names) restore(name);
}

}  // namespace

// Its fixed part runs once, before the list is looked at, so the firewall flush and these removals
// happen even with no list or no BMC instance.
void ResetNonPreserved() {
  shell("iptables -F");
  shell("ip6tables -F");
  for (const char *name :
       {"iptables.conf", "ip6tables.conf", "actualcert.pem", "actualprivkey.pem", "tsig.private"})
    remove(kConf + name);
  if (on(g_corefeatures.hpm_support)) restore("hpm.conf");

  // Instances count from 1 to match the BMCn folder names, and a count of 0 skips the whole list.
  // Items not kept per BMC are reset again for each instance, so their steps have to bear
  // repetition.
  for (int bmc = 1; bmc <= g_run.instances; ++bmc)
    for (int i = 0; i < g_run.count; ++i)
      if (g_run.list[i].Status == PRESERVE_RESET)
        ResetSelector(bmc, g_run.list[i].Selector, i, g_run.list);
}

// Only the default branch uses index and list, to read the file name from list[index]; the named
// selectors work from file names of their own.
void ResetSelector(int bmc, int selector, int index, PreserveEntry *list) {
  const std::string n = std::to_string(bmc);
  const std::string defaults_of_bmc = kDefaults + "BMC" + n;
  switch (selector) {
    case PRESERVE_SDR:
      RestoreTreeFiles(defaults_of_bmc, "SDR.dat");
      break;
    case PRESERVE_FRU:
      RestoreTreeFiles(defaults_of_bmc, "FRU.bin");
      break;
    case PRESERVE_SEL:
      if (on(g_corefeatures.sel_as_directory)) {
        shell("rm -rf /conf/BMC" + n + "/SEL");
        shell("rm -rf /conf/BMC" + n + "/selreclaiminfo.ini");
      } else {
        remove(kConf + "BMC" + n + "/SEL.dat");
      }
      break;
    case PRESERVE_IPMI:
      // The wildcard needs the shell, since remove takes one exact path. It also takes
      // selreclaiminfo.ini along, as that name ends in .ini.
      shell("rm -rf /conf/BMC" + n + "/*.ini");
      remove(kConf + "BMC" + n + "/IPMIConfig.dat");
      shell("rm -rf /conf/user_home");
      if (on(g_corefeatures.dcmi_support)) restore("dcmi.conf");
      RestoreTreeFiles(defaults_of_bmc, "IPMI.conf");
      break;
    case PRESERVE_NETWORK:
      restore("dns.conf");
      for (const char *name : {"dns.tmp", "interfaces.tmp", "activeslave.conf"})
        restore_or_remove(name);
      restore_all({"hostname", "hostname.conf", "vlaninterfaces", "vlansetting.conf", "bond.conf",
                   "interfaces", "hosts", "hosts.allow", "hosts.deny", "resolv.conf",
                   "svcconf.conf"});
      if (on(g_corefeatures.dhcpv6_support)) restore("dhcp6c.conf");
      if (on(g_corefeatures.ncsi_support)) remove(kConf + "ncsicfg.conf");
      if (on(g_corefeatures.phy_config_support)) remove(kConf + "phycfg.conf");
      remove(kConf + "dhcp.preip_4");
      break;
    case PRESERVE_NTP:
      restore_all({"ntp.conf", "ntp.stat", "adjtime", "localtime", "timezone.conf"});
      break;
    case PRESERVE_SNMP:
      if (on(g_corefeatures.snmp_support)) restore_all({"snmp_users.conf", "snmpcfg.conf"});
      break;
    case PRESERVE_SSH:
      restore("sshd_config");
      for (const char *name :
           {"ssh_host_dsa_key", "ssh_host_dsa_key.pub", "ssh_host_rsa_key", "ssh_host_rsa_key.pub"})
        remove(kConf + name);
      break;
    case PRESERVE_KVM:
      restore_all({"vmedia.conf", "kvmhostd.conf", "autorecord.conf", "stunnel.conf"});
      if (on(g_corefeatures.rmedia_support)) restore("rmedia.conf");
      remove(kConf + "usermacro.conf");
      break;
    case PRESERVE_AUTHENTICATION:
      restore_all({"activedir.conf", "openLdapGroup.conf", "nsswitch.conf", "pam_withunix",
                   "pam_wounix", "passwd", "shadow"});
      if (exists(kConf + "ldap.conf")) restore("ldap.conf");
      // The disabled default is put in place before the active file goes. With two instances the
      // second pass finds no radius.conf and skips both steps.
      if (exists(kConf + "radius.conf")) {
        restore("radius.conf.disabled");
        remove(kConf + "radius.conf");
      }
      if (exists(kConf + "radiuspriv.ini")) restore("radiuspriv.ini");
      break;
    case PRESERVE_SYSLOG:
      restore_all({"syslog.conf", "rotate.conf", "rsyslog.conf"});
      break;
    default:
      // The same relative name is joined to both roots, so it is checked before either path is
      // built. With ssl/server.pem the target is /conf/ssl/server.pem, and copy_into makes the ssl
      // folder when it is lacking.
      if (name_in_tree(list[index]))
        copy_into(kDefaults + list[index].FileName, kConf + list[index].FileName);
      break;
  }
}
