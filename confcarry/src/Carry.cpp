// Mode 2, the firmware update: the new configuration partition (and, on
// boards with one, the backup partition) is mounted, and every item whose
// preservation status is 1 is carried from the old configuration tree into
// each partition that mounted, once per BMC instance.  A partition whose
// mount failed is left alone: writing into its bare mount point would only
// hide the failure.

#include <string>
#include <vector>

#include "ConfCarry.h"

namespace {

using namespace confcarry;

const std::string kOld = "/mnt/oldconf";

struct Partition {
  const char *device;
  std::string tree;
  bool primary;  // the new configuration partition, not its backup
};

std::vector<Partition> g_targets;  // the partitions that mounted

void carry(const std::string &name, const std::string &tree) {
  copy(kOld + "/" + name, tree + "/" + name);
}

void carry_all(std::initializer_list<const char *> names, const std::string &tree) {
  for (const char *name : names) carry(name, tree);
}

bool mount(const Partition &p) {
  return shell(std::string("mount -t jffs2 ") + p.device + " " + p.tree);
}

void carry_selector(int bmc, int selector, PreserveEntry &entry, const Partition &to) {
  const std::string n = std::to_string(bmc);
  const std::string old_bmc = kOld + "/BMC" + n;
  const std::string &tree = to.tree;
  switch (selector) {
    case PRESERVE_SDR:
      CarryTreeFiles(old_bmc, tree, "SDR.dat");
      break;
    case PRESERVE_FRU:
      CarryTreeFiles(old_bmc, tree, "FRU.bin");
      break;
    case PRESERVE_SEL:
      if (on(g_corefeatures.sel_as_directory)) {
        if (is_nonempty_directory(old_bmc + "/SEL"))
          shell("cp -r " + old_bmc + "/SEL " + tree + "/BMC" + n + "/");
        if (exists(old_bmc + "/selreclaiminfo.ini"))
          shell("cp -r " + old_bmc + "/selreclaiminfo.ini " + tree + "/BMC" + n + "/");
      } else if (exists(old_bmc + "/SEL.dat")) {
        shell("cp -r " + old_bmc + "/SEL.dat " + tree + "/BMC" + n + "/");
      }
      break;
    case PRESERVE_IPMI:
      if (any_match(old_bmc + "/*.ini"))
        shell("cp -r " + old_bmc + "/*.ini " + tree + "/BMC" + n + "/");
      CarryTreeFiles(old_bmc, tree, "IPMI.conf");
      if (on(g_corefeatures.dcmi_support) && to.primary) carry("dcmi.conf", tree);
      if (on(g_corefeatures.password_encryption)) carry("pwdEncKey", tree);
      break;
    case PRESERVE_NETWORK:
      carry_all({"dns.conf", "tsig.private", "dns.tmp", "hostname", "hostname.conf",
                 "vlaninterfaces", "vlansetting.conf", "bond.conf", "interfaces", "interfaces.tmp",
                 "activeslave.conf", "hosts", "hosts.allow", "hosts.deny", "resolv.conf"},
                tree);
      if (on(g_corefeatures.dhcpv6_support)) carry_all({"dhcp6c-script", "dhcp6c.conf"}, tree);
      if (on(g_corefeatures.ncsi_support)) carry("ncsicfg.conf", tree);
      if (on(g_corefeatures.phy_config_support)) carry("phycfg.conf", tree);
      carry("dhcp.preip_4", tree);
      // The service configuration goes along only on boards with the backup
      // partition, then to both partitions.
      if (on(g_corefeatures.backup_conf_partition)) carry("svcconf.conf", tree);
      break;
    case PRESERVE_NTP:
      carry_all({"ntp.conf", "ntp.stat", "adjtime", "localtime", "timezone.conf"}, tree);
      break;
    case PRESERVE_SNMP:
      if (!on(g_corefeatures.snmp_support)) break;
      // The backup partition has always taken snmp-users.conf and
      // snmpd.conf beside snmpcfg.conf; it takes the users file of the
      // primary set too, so the backup keeps the SNMP users.
      if (to.primary)
        carry_all({"snmp_users.conf", "snmpcfg.conf"}, tree);
      else
        carry_all({"snmp-users.conf", "snmpd.conf", "snmpcfg.conf", "snmp_users.conf"}, tree);
      break;
    case PRESERVE_SSH:
      carry_all({"sshd_config", "ssh_host_dsa_key", "ssh_host_dsa_key.pub", "ssh_host_rsa_key",
                 "ssh_host_rsa_key.pub"},
                tree);
      break;
    case PRESERVE_KVM:
      carry_all({"vmedia.conf", "kvmhostd.conf", "autorecord.conf", "stunnel.conf"}, tree);
      if (exists(kOld + "/usermacro.conf"))
        shell("cp " + kOld + "/usermacro.conf " + tree + "/usermacro.conf");
      if (on(g_corefeatures.rmedia_support)) carry("rmedia.conf", tree);
      break;
    case PRESERVE_AUTHENTICATION:
      carry_all({"activedir.conf", "openLdapGroup.conf", "nsswitch.conf", "pam_withunix",
                 "pam_wounix", "passwd", "shadow", "ldap.conf"},
                tree);
      if (exists(kOld + "/radius.conf")) {
        carry("radius.conf", tree);
        remove(tree + "/radius.conf.disabled");
      }
      carry("radiuspriv.ini", tree);
      break;
    case PRESERVE_SYSLOG:
      carry_all({"syslog.conf", "rotate.conf", "rsyslog.conf"}, tree);
      break;
    default:
      if (name_in_tree(entry)) copy_into(kOld + "/" + entry.FileName, tree + "/" + entry.FileName);
      break;
  }
}

}  // namespace

void CarryPreserved() {
  std::vector<Partition> partitions = {{"/dev/mtdblock1", "/mnt/newconf", true}};
  if (on(g_corefeatures.backup_conf_partition))
    partitions.push_back({"/dev/mtdblock2", "/mnt/newbkconf", false});
  g_targets.clear();
  for (const Partition &p : partitions) {
    if (mount(p))
      g_targets.push_back(p);
    else
      log_error({}, "%s did not mount: nothing is carried into it\n", p.tree.c_str());
  }

  for (const Partition &p : g_targets)
    for (const char *name : {"Preserve-ZOQ.ini", "Preserve-OEM.ini"}) carry(name, p.tree);

  for (int bmc = 1; bmc <= g_run.instances; ++bmc)
    for (int i = 0; i < g_run.count; ++i)
      if (g_run.list[i].Status == PRESERVE_KEEP)
        CarrySelector(bmc, g_run.list[i].Selector, i, g_run.list);
}

void CarrySelector(int bmc, int selector, int index, PreserveEntry *list) {
  for (const Partition &p : g_targets) carry_selector(bmc, selector, list[index], p);
}
