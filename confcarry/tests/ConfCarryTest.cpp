// confcarry as a program on a staged root: a table of {mode, features,
// preservation list, files before} -> {files after, commands recorded, a
// line of its log}; the exit status is 0 in every case.  Every file of the trees holds its own path
// as its content, so a copy shows where it came from; the root's recording stand-ins take the
// firewall flushes and mounts, and the machine is never touched.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "staged_root.h"

namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;  // BMC path -> content and mode
using Pairs = std::vector<std::pair<std::string, std::string>>;

// Every file name a selector names at the top of the trees, in each of
// /etc/defconfig, /conf and /mnt/oldconf, so that a name a selector drops
// shows as a file left as it was.
const char *const kTopNames[] = {
    // IPMI
    "dcmi.conf", "pwdEncKey",
    // network
    "dns.conf", "dns.tmp", "tsig.private", "hostname", "hostname.conf", "vlaninterfaces",
    "vlansetting.conf", "bond.conf", "interfaces", "interfaces.tmp", "activeslave.conf", "hosts",
    "hosts.allow", "hosts.deny", "resolv.conf", "svcconf.conf", "dhcp6c.conf", "dhcp6c-script",
    "ncsicfg.conf", "phycfg.conf", "dhcp.preip_4",
    // time
    "ntp.conf", "ntp.stat", "adjtime", "localtime", "timezone.conf",
    // SNMP
    "snmp_users.conf", "snmpcfg.conf", "snmp-users.conf", "snmpd.conf",
    // SSH
    "sshd_config", "ssh_host_dsa_key", "ssh_host_dsa_key.pub", "ssh_host_rsa_key",
    "ssh_host_rsa_key.pub",
    // remote console and media
    "vmedia.conf", "kvmhostd.conf", "autorecord.conf", "stunnel.conf", "rmedia.conf",
    "usermacro.conf",
    // authentication
    "activedir.conf", "openLdapGroup.conf", "nsswitch.conf", "pam_withunix", "pam_wounix", "passwd",
    "shadow", "ldap.conf", "radius.conf", "radius.conf.disabled", "radiuspriv.ini",
    // syslog
    "syslog.conf", "rotate.conf", "rsyslog.conf",
    // reset whatever the list says
    "iptables.conf", "ip6tables.conf", "actualcert.pem", "actualprivkey.pem", "hpm.conf",
    // a file the preservation list names
    "foo.conf"};

// The BMCn trees and the new partitions as the new firmware lays them out.
const char *const kTreeFiles[] = {"/etc/defconfig/BMC1/SDR.dat",
                                  "/etc/defconfig/BMC2/SDR.dat",
                                  "/etc/defconfig/BMC1/FRU.bin",
                                  "/etc/defconfig/BMC1/sub/IPMI.conf",
                                  "/conf/BMC1/SDR.dat",
                                  "/conf/BMC2/SDR.dat",
                                  "/conf/BMC1/FRU.bin",
                                  "/conf/BMC1/a.ini",
                                  "/conf/BMC1/selreclaiminfo.ini",
                                  "/conf/BMC1/IPMIConfig.dat",
                                  "/conf/BMC1/SEL.dat",
                                  "/conf/BMC1/SEL/0001.sel",
                                  "/conf/BMC1/sub/IPMI.conf",
                                  "/conf/user_home/admin/.profile",
                                  "/mnt/oldconf/BMC1/SDR.dat",
                                  "/mnt/oldconf/BMC1/FRU.bin",
                                  "/mnt/oldconf/BMC1/a.ini",
                                  "/mnt/oldconf/BMC1/SEL.dat",
                                  "/mnt/oldconf/BMC1/SEL/0001.sel",
                                  "/mnt/oldconf/BMC1/selreclaiminfo.ini",
                                  "/mnt/oldconf/BMC1/sub/IPMI.conf",
                                  "/mnt/newconf/BMC1/SDR.dat",
                                  "/mnt/newconf/hosts",
                                  "/mnt/newconf/shadow",
                                  "/mnt/newconf/radius.conf.disabled",
                                  "/mnt/newbkconf/BMC1/SDR.dat",
                                  "/mnt/newbkconf/hosts",
                                  "/mnt/newbkconf/radius.conf.disabled"};

// Lists the paths lay_out creates before a case makes its own changes. A top name is put in three
// trees: dns.conf gives /etc/defconfig/dns.conf, /conf/dns.conf and /mnt/oldconf/dns.conf. The new
// partitions get only the few files kTreeFiles names, so a name carried into them mostly shows up
// as a file that was not there before.
std::vector<std::string> base_files() {
  std::vector<std::string> files(std::begin(kTreeFiles), std::end(kTreeFiles));
  for (const char *tree : {"/etc/defconfig/", "/conf/", "/mnt/oldconf/"})
    for (const char *name : kTopNames) files.push_back(tree + std::string(name));
  return files;
}

// One section makes CountBmcInstances return a count of 1, so the selectors run for BMC1 only. The
// Channel line adds nothing to the count, which is of sections and not of keys.
const char *kOneBmc = "[BMC1]\nChannel = 1\n";

// Tells which staged files get mode 0600 instead of 0644, by the end of their path.
// ssh_host_rsa_key ends in _key and is private; ssh_host_rsa_key.pub does not and stays 0644.
// Because snapshot records the mode, a copy that loses 0600 on the way fails its case.
bool secret(const std::string &path) {
  // The length test comes first because the subtraction is unsigned: for a path shorter than the
  // ending it would wrap to a huge position, and compare throws when its position is past the end.
  // The new partition's shadow starts out as 0644 so that carrying the old one has to change the
  // mode as well as the content.
  for (const char *s : {"shadow", "_key", "pwdEncKey", "tsig.private"})
    if (path.size() >= std::strlen(s) &&
        path.compare(path.size() - std::strlen(s), std::string::npos, s) == 0)
      return !(path.rfind("/mnt/newconf/", 0) == 0);  // the new partition's shadow is 0644
  return false;
}

// One row of the table: what lay_out stages, how the program is started, and what has to be true
// afterwards. Files the row does not mention are checked too, since the test expects them to be
// unchanged.
struct Case {
  const char *what;
  // The arguments after the program name. An empty list starts the program with no mode at all,
  // which is one of the usage cases.
  std::vector<std::string> args;
  // Written as it stands to /etc/buildopts.conf, one name=value a line. An empty text leaves the
  // file there with no feature in it.
  const char *features;  // the build features
  // A null pointer writes no file, while an empty text writes an empty one. The two are different
  // starting points, so a case has to choose between them on purpose.
  const char *preserve;  // Preserve-ZOQ.ini in /conf and /mnt/oldconf
  const char *oem;       // Preserve-OEM.ini, or nullptr
  // Applied last, over all that lay_out has staged, so it can also replace or drop BMC.conf. The
  // path /sbin/mount is special: its text is ignored and a failing script is written in its place.
  Pairs before;          // path -> content ("-": no such file), over the base or new
  // The right side names a file as it was before the run, not a literal text. {"/conf/ntp.conf",
  // "/etc/defconfig/ntp.conf"} says that the file now holds what the default held, mode included.
  Pairs after;           // path -> the path whose content (and mode) it now has, or "-"
  // The mounts and firewall commands in the order they ran. The comparison is exact, so an extra,
  // missing or reordered command fails the case.
  std::vector<std::string> commands;
  // Searched for anywhere in the captured output, so part of a line is enough and the line number
  // in the log prefix does not have to be known. The usage text is looked for in the same way.
  const char *log;  // a text the program's log holds, or nullptr
};

// In the order ResetNonPreserved runs them. The rm commands of a reset go through shell as well,
// but commands() leaves them out, so they do not belong here.
const std::vector<std::string> kFlushes = {"iptables -F", "ip6tables -F"};
// The removals ResetNonPreserved makes whatever the list says, and so a part of what the reset
// cases expect, even those with no usable list or BMC.conf. hpm.conf is not among them because its
// restore hangs on a feature; the case that turns hpm_support on adds it.
const Pairs kUnconditionalReset = {{"/conf/iptables.conf", "-"},
                                   {"/conf/ip6tables.conf", "-"},
                                   {"/conf/actualcert.pem", "-"},
                                   {"/conf/actualprivkey.pem", "-"},
                                   {"/conf/tsig.private", "-"}};
// Has to match, character for character, the text mount() in Carry.cpp builds from the device and
// tree of a partition. A change to the device, the file system type or the mount point there needs
// the same change here.
const std::string kMountNew = "mount -t jffs2 /dev/mtdblock1 /mnt/newconf";
const std::string kMountBackup = "mount -t jffs2 /dev/mtdblock2 /mnt/newbkconf";
// The trees for carried_names and carried in cases with backup_conf_partition=1, where an item
// goes to both partitions.
const std::vector<std::string> kBoth = {"/mnt/newconf", "/mnt/newbkconf"};

// Takes its first list by value and appends to that copy, so shared constants such as
// kUnconditionalReset stay as they are. The lists should not remove the same path twice: the
// second removal would find nothing to erase and fail the case.
Pairs plus(Pairs a, const Pairs &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
// The defaults of these names over /conf.
Pairs restored(std::initializer_list<const char *> names) {
  Pairs out;
  // For example ntp.conf becomes {"/conf/ntp.conf", "/etc/defconfig/ntp.conf"}: the target first,
  // then the file its content has to come from.
  for (const char *name : names)
    out.push_back({std::string("/conf/") + name, std::string("/etc/defconfig/") + name});
  return out;
}
// Takes full paths, unlike restored, which takes bare names. That lets it serve the reset cases
// under /conf as well as the update case in which radius.conf.disabled goes from /mnt/newconf.
Pairs removed(std::initializer_list<const char *> paths) {
  Pairs out;
  for (const char *path : paths) out.push_back({path, "-"});
  return out;
}
// These names from /mnt/oldconf into each tree.
Pairs carried_names(std::initializer_list<const char *> names,
                    const std::vector<std::string> &trees = {"/mnt/newconf"}) {
  Pairs out;
  // Gives one pair for each name in each tree: two names with kBoth make four pairs, and both
  // trees draw on the same two files of /mnt/oldconf. Left out, the tree list is the primary
  // partition alone.
  for (const std::string &t : trees)
    for (const char *name : names)
      out.push_back({t + "/" + name, std::string("/mnt/oldconf/") + name});
  return out;
}
// The preservation file arrives in each partition carried into.
Pairs carried(const Pairs &changes, std::vector<std::string> trees = {"/mnt/newconf"}) {
  // CarryPreserved copies the preservation files before it runs a selector, so they arrive even
  // when the BMC count is 0; carried({}) stands for just that. Only Preserve-ZOQ.ini is added
  // here, and a case with a Preserve-OEM.ini adds that pair itself. The case of the failed mounts
  // expects no change at all and so does not use this helper.
  Pairs out = changes;
  for (const std::string &t : trees)
    out.push_back({t + "/Preserve-ZOQ.ini", "/mnt/oldconf/Preserve-ZOQ.ini"});
  return out;
}

// Only the names a network reset restores whatever the features and the staged files are. dns.tmp,
// interfaces.tmp and activeslave.conf are left to the cases, since each is restored or removed
// depending on whether the defaults have it.
const Pairs kNetworkReset = restored({"dns.conf", "hostname", "hostname.conf", "vlaninterfaces",
                                      "vlansetting.conf", "bond.conf", "interfaces", "hosts",
                                      "hosts.allow", "hosts.deny", "resolv.conf", "svcconf.conf"});
// ldap.conf, the radius files and radiuspriv.ini are left out because the reset touches them only
// when /conf has them. One case stages them and expects the change, another drops them and expects
// that none appears.
const Pairs kAuthenticationReset =
    restored({"activedir.conf", "openLdapGroup.conf", "nsswitch.conf", "pam_withunix", "pam_wounix",
              "passwd", "shadow"});
const Pairs kTimeNames =
    restored({"ntp.conf", "ntp.stat", "adjtime", "localtime", "timezone.conf"});

// Built from the constants above, which must stay above it: objects of one source file are
// initialised in the order they are defined. To read a row, take the case with two BMC sections.
// The count is 2, so SDR.dat is restored in BMC1 and BMC2, but FRU.bin only in BMC1, because the
// staged defaults have no FRU.bin for BMC2.
const Case kCases[] = {
    {"reset: time not preserved goes back to the defaults",
     {"1"},
     "",
     "[preserve]\nntp = 0\n",
     nullptr,
     {},
     plus(kUnconditionalReset, kTimeNames),
     kFlushes,
     nullptr},
    {"reset: time preserved stays",
     {"1"},
     "",
     "[preserve]\nntp = 1\n",
     nullptr,
     {},
     kUnconditionalReset,
     kFlushes,
     nullptr},
    {"reset: each BMC instance has its SDR and FRU restored",
     {"1"},
     "",
     "[preserve]\nsdr = 0\nfru = 0\n",
     nullptr,
     {{"/conf/BMC.conf", "[BMC1]\n[BMC2]\n"}},
     plus(kUnconditionalReset, {{"/conf/BMC1/SDR.dat", "/etc/defconfig/BMC1/SDR.dat"},
                                {"/conf/BMC2/SDR.dat", "/etc/defconfig/BMC2/SDR.dat"},
                                {"/conf/BMC1/FRU.bin", "/etc/defconfig/BMC1/FRU.bin"}}),
     kFlushes,
     nullptr},
    {"reset: network, optional files and feature-bound files",
     {"1"},
     "ncsi_support=1\nhpm_support=1\ndhcpv6_support=1\nphy_config_support=1\n",
     "[preserve]\nnetwork = 0\n",
     nullptr,
     {{"/etc/defconfig/interfaces.tmp", "-"}},
     plus(plus(kUnconditionalReset, kNetworkReset),
          plus(restored({"dns.tmp", "activeslave.conf", "dhcp6c.conf", "hpm.conf"}),
               removed({"/conf/interfaces.tmp", "/conf/ncsicfg.conf", "/conf/phycfg.conf",
                        "/conf/dhcp.preip_4"}))),
     kFlushes,
     nullptr},
    {"reset: network without its features",
     {"1"},
     "",
     "[preserve]\nnetwork = 0\n",
     nullptr,
     {{"/etc/defconfig/activeslave.conf", "-"}, {"/etc/defconfig/dns.tmp", "-"}},
     plus(plus(kUnconditionalReset, kNetworkReset),
          plus(restored({"interfaces.tmp"}),
               removed({"/conf/activeslave.conf", "/conf/dns.tmp", "/conf/dhcp.preip_4"}))),
     kFlushes,
     nullptr},
    {"reset: IPMI configuration, shell removals and the defaults' tree",
     {"1"},
     "dcmi_support=1\n",
     "[preserve]\nipmi = 0\n",
     nullptr,
     {},
     plus(kUnconditionalReset, {{"/conf/BMC1/a.ini", "-"},
                                {"/conf/BMC1/selreclaiminfo.ini", "-"},
                                {"/conf/BMC1/IPMIConfig.dat", "-"},
                                {"/conf/user_home/admin/.profile", "-"},
                                {"/conf/dcmi.conf", "/etc/defconfig/dcmi.conf"},
                                {"/conf/BMC1/sub/IPMI.conf", "/etc/defconfig/BMC1/sub/IPMI.conf"}}),
     kFlushes,
     nullptr},
    {"reset: authentication, secrets keep the defaults' mode",
     {"1"},
     "",
     "[preserve]\nauthentication = 0\n",
     nullptr,
     {{"/conf/shadow", "changed"}},
     plus(plus(kUnconditionalReset, kAuthenticationReset),
          plus(restored({"ldap.conf", "radius.conf.disabled", "radiuspriv.ini"}),
               removed({"/conf/radius.conf"}))),
     kFlushes,
     nullptr},
    {"reset: authentication without the optional files",
     {"1"},
     "",
     "[preserve]\nauthentication = 0\n",
     nullptr,
     {{"/conf/ldap.conf", "-"}, {"/conf/radius.conf", "-"}, {"/conf/radiuspriv.ini", "-"}},
     plus(kUnconditionalReset, kAuthenticationReset),
     kFlushes,
     nullptr},
    {"reset: listed files are restored, names that leave the tree are refused",
     {"1"},
     "",
     nullptr,
     "[a]\nfile = foo.conf\npreserve = 0\n[b]\nfile = ../conf/passwd\npreserve = 0\n"
     "[c]\nfile = /\npreserve = 0\n[d]\nfile = ..\npreserve = 0\n[e]\nfile = \"\"\npreserve = 0\n"
     "[f]\nfile = ssl/server.pem\npreserve = 0\n[g]\nfile = ssl/../../passwd\npreserve = 0\n"
     "[h]\nfile = /etc/defconfig/passwd\npreserve = 0\n[i]\nfile = ssl/\npreserve = 0\n",
     {{"/etc/defconfig/ssl/server.pem", "default certificate"},
      {"/conf/ssl/server.pem", "own certificate"}},
     plus(kUnconditionalReset, {{"/conf/foo.conf", "/etc/defconfig/foo.conf"},
                                {"/conf/ssl/server.pem", "/etc/defconfig/ssl/server.pem"}}),
     kFlushes,
     "Refused file name in the preservation list: \"../conf/passwd\""},
    {"reset: the SEL file",
     {"1"},
     "",
     "[preserve]\nsel = 0\n",
     nullptr,
     {},
     plus(kUnconditionalReset, {{"/conf/BMC1/SEL.dat", "-"}}),
     kFlushes,
     nullptr},
    {"reset: the SEL as a folder",
     {"1"},
     "sel_as_directory=1\n",
     "[preserve]\nsel = 0\n",
     nullptr,
     {},
     plus(kUnconditionalReset,
          {{"/conf/BMC1/SEL/0001.sel", "-"}, {"/conf/BMC1/selreclaiminfo.ini", "-"}}),
     kFlushes,
     nullptr},
    {"reset: SSH configuration, host keys removed",
     {"1"},
     "",
     "[preserve]\nssh = 0\n",
     nullptr,
     {},
     plus(plus(kUnconditionalReset, restored({"sshd_config"})),
          removed({"/conf/ssh_host_rsa_key", "/conf/ssh_host_rsa_key.pub", "/conf/ssh_host_dsa_key",
                   "/conf/ssh_host_dsa_key.pub"})),
     kFlushes,
     nullptr},
    {"reset: SNMP",
     {"1"},
     "snmp_support=1\n",
     "[preserve]\nsnmp = 0\n",
     nullptr,
     {},
     plus(kUnconditionalReset, restored({"snmp_users.conf", "snmpcfg.conf"})),
     kFlushes,
     nullptr},
    {"reset: SNMP without its feature stays",
     {"1"},
     "",
     "[preserve]\nsnmp = 0\n",
     nullptr,
     {},
     kUnconditionalReset,
     kFlushes,
     nullptr},
    {"reset: remote console and media, the macros removed",
     {"1"},
     "rmedia_support=1\n",
     "[preserve]\nkvm = 0\n",
     nullptr,
     {},
     plus(plus(kUnconditionalReset, restored({"vmedia.conf", "kvmhostd.conf", "autorecord.conf",
                                              "stunnel.conf", "rmedia.conf"})),
          removed({"/conf/usermacro.conf"})),
     kFlushes,
     nullptr},
    {"reset: remote console without remote media",
     {"1"},
     "",
     "[preserve]\nkvm = 0\n",
     nullptr,
     {},
     plus(plus(kUnconditionalReset,
               restored({"vmedia.conf", "kvmhostd.conf", "autorecord.conf", "stunnel.conf"})),
          removed({"/conf/usermacro.conf"})),
     kFlushes,
     nullptr},
    {"reset: syslog",
     {"1"},
     "",
     "[preserve]\nsyslog = 0\n",
     nullptr,
     {},
     plus(kUnconditionalReset, restored({"syslog.conf", "rotate.conf", "rsyslog.conf"})),
     kFlushes,
     nullptr},
    {"reset: a malformed preservation file preserves nothing",
     {"1"},
     "",
     "[preserve\nntp = 0\n",
     nullptr,
     {},
     kUnconditionalReset,
     kFlushes,
     "No preservation list: nothing is preserved"},
    {"reset: no BMC.conf applies no selector",
     {"1"},
     "",
     "[preserve]\nsdr = 0\nipmi = 0\n",
     nullptr,
     {{"/conf/BMC.conf", "-"}},
     kUnconditionalReset,
     kFlushes,
     "BMC.conf File is not Found"},
    {"reset: a malformed BMC.conf applies no selector",
     {"1"},
     "",
     "[preserve]\nipmi = 0\n",
     nullptr,
     {{"/conf/BMC.conf", "[BMC1\nChannel = 1\n"}},
     kUnconditionalReset,
     kFlushes,
     "BMC.conf File is not Found"},
    {"reset: an empty BMC.conf applies no selector",
     {"1"},
     "",
     "[preserve]\nipmi = 0\n",
     nullptr,
     {{"/conf/BMC.conf", ""}},
     kUnconditionalReset,
     kFlushes,
     nullptr},
    {"reset: an empty preservation file resets nothing more",
     {"1"},
     "",
     "",
     nullptr,
     {},
     kUnconditionalReset,
     kFlushes,
     nullptr},

    {"update: network without the backup partition or its features, no svcconf.conf",
     {"2"},
     "",
     "[preserve]\nnetwork = 1\n",
     nullptr,
     {},
     carried(carried_names({"dns.conf", "tsig.private", "dns.tmp", "hostname", "hostname.conf",
                            "vlaninterfaces", "vlansetting.conf", "bond.conf", "interfaces",
                            "interfaces.tmp", "activeslave.conf", "hosts", "hosts.allow",
                            "hosts.deny", "resolv.conf", "dhcp.preip_4"})),
     {kMountNew},
     nullptr},
    {"update: network with the backup partition and its features, svcconf.conf to both",
     {"2"},
     "backup_conf_partition=1\ndhcpv6_support=1\nncsi_support=1\nphy_config_support=1\n",
     "[preserve]\nnetwork = 1\n",
     nullptr,
     {},
     carried(carried_names({"dns.conf",      "tsig.private",   "dns.tmp",          "hostname",
                            "hostname.conf", "vlaninterfaces", "vlansetting.conf", "bond.conf",
                            "interfaces",    "interfaces.tmp", "activeslave.conf", "hosts",
                            "hosts.allow",   "hosts.deny",     "resolv.conf",      "dhcp6c-script",
                            "dhcp6c.conf",   "ncsicfg.conf",   "phycfg.conf",      "dhcp.preip_4",
                            "svcconf.conf"},
                           kBoth),
             kBoth),
     {kMountNew, kMountBackup},
     nullptr},
    {"update: IPMI with DCMI and the password key on both partitions",
     {"2"},
     "backup_conf_partition=1\ndcmi_support=1\npassword_encryption=1\n",
     "[preserve]\nipmi = 1\n",
     nullptr,
     {},
     carried({{"/mnt/newconf/BMC1/a.ini", "/mnt/oldconf/BMC1/a.ini"},
              {"/mnt/newconf/BMC1/selreclaiminfo.ini", "/mnt/oldconf/BMC1/selreclaiminfo.ini"},
              {"/mnt/newconf/BMC1/sub/IPMI.conf", "/mnt/oldconf/BMC1/sub/IPMI.conf"},
              {"/mnt/newconf/dcmi.conf", "/mnt/oldconf/dcmi.conf"},
              {"/mnt/newconf/pwdEncKey", "/mnt/oldconf/pwdEncKey"},
              {"/mnt/newbkconf/BMC1/a.ini", "/mnt/oldconf/BMC1/a.ini"},
              {"/mnt/newbkconf/BMC1/selreclaiminfo.ini", "/mnt/oldconf/BMC1/selreclaiminfo.ini"},
              {"/mnt/newbkconf/BMC1/sub/IPMI.conf", "/mnt/oldconf/BMC1/sub/IPMI.conf"},
              {"/mnt/newbkconf/pwdEncKey", "/mnt/oldconf/pwdEncKey"}},
             kBoth),
     {kMountNew, kMountBackup},
     nullptr},
    {"update: the SDR and FRU trees",
     {"2"},
     "",
     "[preserve]\nsdr = 1\nfru = 1\n",
     nullptr,
     {},
     carried({{"/mnt/newconf/BMC1/SDR.dat", "/mnt/oldconf/BMC1/SDR.dat"},
              {"/mnt/newconf/BMC1/FRU.bin", "/mnt/oldconf/BMC1/FRU.bin"}}),
     {kMountNew},
     nullptr},
    {"update: the SEL as a folder",
     {"2"},
     "sel_as_directory=1\n",
     "[preserve]\nsel = 1\n",
     nullptr,
     {},
     carried({{"/mnt/newconf/BMC1/SEL/0001.sel", "/mnt/oldconf/BMC1/SEL/0001.sel"},
              {"/mnt/newconf/BMC1/selreclaiminfo.ini", "/mnt/oldconf/BMC1/selreclaiminfo.ini"}}),
     {kMountNew},
     nullptr},
    {"update: the SEL file to both partitions",
     {"2"},
     "backup_conf_partition=1\n",
     "[preserve]\nsel = 1\n",
     nullptr,
     {},
     carried({{"/mnt/newconf/BMC1/SEL.dat", "/mnt/oldconf/BMC1/SEL.dat"},
              {"/mnt/newbkconf/BMC1/SEL.dat", "/mnt/oldconf/BMC1/SEL.dat"}},
             kBoth),
     {kMountNew, kMountBackup},
     nullptr},
    {"update: time",
     {"2"},
     "",
     "[preserve]\nntp = 1\n",
     nullptr,
     {},
     carried(carried_names({"ntp.conf", "ntp.stat", "adjtime", "localtime", "timezone.conf"})),
     {kMountNew},
     nullptr},
    {"update: SSH keys and the password file keep their private mode",
     {"2"},
     "",
     "[preserve]\nssh = 1\nauthentication = 1\n",
     nullptr,
     {},
     carried(
         plus(carried_names({"sshd_config", "ssh_host_dsa_key", "ssh_host_dsa_key.pub",
                             "ssh_host_rsa_key", "ssh_host_rsa_key.pub", "activedir.conf",
                             "openLdapGroup.conf", "nsswitch.conf", "pam_withunix", "pam_wounix",
                             "passwd", "shadow", "ldap.conf", "radius.conf", "radiuspriv.ini"}),
              removed({"/mnt/newconf/radius.conf.disabled"}))),
     {kMountNew},
     nullptr},
    {"update: authentication without the optional files",
     {"2"},
     "",
     "[preserve]\nauthentication = 1\n",
     nullptr,
     {{"/mnt/oldconf/ldap.conf", "-"},
      {"/mnt/oldconf/radius.conf", "-"},
      {"/mnt/oldconf/radiuspriv.ini", "-"}},
     carried(carried_names({"activedir.conf", "openLdapGroup.conf", "nsswitch.conf", "pam_withunix",
                            "pam_wounix", "passwd", "shadow"})),
     {kMountNew},
     nullptr},
    {"update: SNMP, the backup partition's own set and the users file",
     {"2"},
     "backup_conf_partition=1\nsnmp_support=1\n",
     "[preserve]\nsnmp = 1\n",
     nullptr,
     {},
     carried(
         plus(carried_names({"snmp_users.conf", "snmpcfg.conf"}),
              carried_names({"snmp-users.conf", "snmpd.conf", "snmpcfg.conf", "snmp_users.conf"},
                            {"/mnt/newbkconf"})),
         kBoth),
     {kMountNew, kMountBackup},
     nullptr},
    {"update: a listed file and a console macro file",
     {"2"},
     "",
     "[preserve]\nkvm = 1\n",
     "[macros]\nfile = foo.conf\npreserve = 1\n",
     {},
     plus(carried(carried_names({"foo.conf", "vmedia.conf", "kvmhostd.conf", "autorecord.conf",
                                 "stunnel.conf", "usermacro.conf"})),
          {{"/mnt/newconf/Preserve-OEM.ini", "/mnt/oldconf/Preserve-OEM.ini"}}),
     {kMountNew},
     nullptr},
    {"update: remote console and media to both partitions",
     {"2"},
     "backup_conf_partition=1\nrmedia_support=1\n",
     "[preserve]\nkvm = 1\n",
     nullptr,
     {},
     carried(carried_names({"vmedia.conf", "kvmhostd.conf", "autorecord.conf", "stunnel.conf",
                            "rmedia.conf", "usermacro.conf"},
                           kBoth),
             kBoth),
     {kMountNew, kMountBackup},
     nullptr},
    {"update: syslog",
     {"2"},
     "",
     "[preserve]\nsyslog = 1\n",
     nullptr,
     {},
     carried(carried_names({"syslog.conf", "rotate.conf", "rsyslog.conf"})),
     {kMountNew},
     nullptr},
    {"update: a listed file in a folder goes to the same folder",
     {"2"},
     "backup_conf_partition=1\n",
     "",
     "[ssl]\nfile = ssl/server.pem\npreserve = 1\n",
     {{"/mnt/oldconf/ssl/server.pem", "certificate"}},
     plus(carried({{"/mnt/newconf/ssl/server.pem", "/mnt/oldconf/ssl/server.pem"},
                   {"/mnt/newbkconf/ssl/server.pem", "/mnt/oldconf/ssl/server.pem"}},
                  kBoth),
          {{"/mnt/newconf/Preserve-OEM.ini", "/mnt/oldconf/Preserve-OEM.ini"},
           {"/mnt/newbkconf/Preserve-OEM.ini", "/mnt/oldconf/Preserve-OEM.ini"}}),
     {kMountNew, kMountBackup},
     nullptr},
    {"update: an empty BMC.conf carries only the preservation files",
     {"2"},
     "",
     "[preserve]\nsdr = 1\nntp = 1\n",
     nullptr,
     {{"/mnt/oldconf/BMC.conf", ""}},
     carried({}),
     {kMountNew},
     nullptr},
    {"update: no BMC.conf carries only the preservation files",
     {"2"},
     "",
     "[preserve]\nsdr = 1\nntp = 1\n",
     nullptr,
     {{"/mnt/oldconf/BMC.conf", "-"}},
     carried({}),
     {kMountNew},
     "BMC.conf File is not Found"},
    {"update: a failed mount leaves the bare mount point alone",
     {"2"},
     "backup_conf_partition=1\n",
     "[preserve]\nsdr = 1\n",
     nullptr,
     {{"/sbin/mount", "fails"}},
     {},
     {kMountNew, kMountBackup},
     "/mnt/newconf did not mount"},

    {"no mode", {}, "", "[preserve]\nntp = 0\n", nullptr, {}, {}, {}, "usage: confcarry 1|2"},
    {"an unknown mode",
     {"3"},
     "",
     "[preserve]\nntp = 0\n",
     nullptr,
     {},
     {},
     {},
     "usage: confcarry 1|2"},
    {"a mode with more",
     {"1x"},
     "",
     "[preserve]\nntp = 0\n",
     nullptr,
     {},
     {},
     {},
     "usage: confcarry 1|2"},
    {"two modes",
     {"1", "2"},
     "",
     "[preserve]\nntp = 0\n",
     nullptr,
     {},
     {},
     {},
     "usage: confcarry 1|2"},
};

// Holds one staged root for the whole suite and the helpers that fill it and read it back. The
// root outlives a case, so lay_out has to clear what the case before left behind. The helpers take
// BMC paths such as /conf/shadow and turn them into paths under the root through at().
class ConfCarryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Has to come before the read on the next line, because at() goes through staged_.
    staged_ = new testing_support::StagedRoot();
    // Keeps the text of the root's own mount program. The failing-mount case overwrites that file,
    // and lay_out needs this copy to put it back for the case after it.
    mount_stand_in_ = read("/sbin/mount");
  }
  static void TearDownTestSuite() {
    delete staged_;
    staged_ = nullptr;
  }
  // The leading slash is cut off because joining an absolute path to a folder drops the folder:
  // root / "/conf/shadow" would be the machine's own /conf/shadow, while root / "conf/shadow"
  // stays under the root. The argument therefore has to begin with a slash.
  static fs::path at(const std::string &bmc_path) { return staged_->path() / bmc_path.substr(1); }
  // A file that cannot be opened reads as an empty text and not as an error. commands() relies on
  // this when a run has written no log, as lay_out deletes the old one.
  static std::string read(const std::string &bmc_path) {
    std::ifstream in(at(bmc_path));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static void write(const std::string &bmc_path, const std::string &text, fs::perms mode) {
    fs::create_directories(at(bmc_path).parent_path());
    // The old file goes first, so the text lands in a new file. Neither the mode of the old one,
    // which may forbid writing, nor a link in its place has a say in the result.
    fs::remove(at(bmc_path));
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before the mode is set.
    std::ofstream(at(bmc_path)) << text;
    // Sets the mode outright, since the mode a new file gets depends on the umask of whoever runs
    // the test.
    fs::permissions(at(bmc_path), mode);
  }

  // Every file of the trees: its content, and its mode when not 0644.
  static Files snapshot() {
    Files files;
    // Only these trees are compared. /etc/buildopts.conf, /sbin/mount and the command log lie
    // outside them, so writing those never counts as a change. The trees have to exist, or the
    // iterator throws; lay_out sees to that by staging files in all three.
    for (const char *tree : {"/conf", "/etc/defconfig", "/mnt"}) {
      for (const auto &e : fs::recursive_directory_iterator(at(tree))) {
        // Folders are passed over, so an empty folder is neither expected nor reported. The
        // removal of the SEL folder is seen through the file 0001.sel in it.
        if (!e.is_regular_file()) continue;
        // Turns the path under the root back into the form the table uses, for example
        // /conf/BMC1/SDR.dat, so that it can be looked up by the paths in a case.
        std::string path = "/" + fs::relative(e.path(), staged_->path()).string();
        auto mode = e.status().permissions() & fs::perms::all;
        std::ostringstream text;
        text << read(path);
        // The mode is folded into the text so that one string comparison covers both. The default
        // shadow, staged with 0600, reads as its path, a line end and " [mode 600]"; a copy of it
        // left at 0644 lacks that tail and differs.
        if (mode != fs::perms(0644)) text << " [mode " << std::oct << static_cast<int>(mode) << "]";
        files[path] = text.str();
      }
    }
    return files;
  }

  // Builds the same starting state for each case, whatever ran before it. The order counts: clear,
  // then the common files, then the preservation files, and the case's own changes last so that
  // they win.
  void lay_out(const Case &c) {
    for (const char *tree : {"/conf", "/etc/defconfig", "/mnt"}) fs::remove_all(at(tree));
    // The program's commands are added to this log, so a log left over would bring the commands of
    // the case before into this one.
    fs::remove(at("/var/log/commands.log"));
    write("/etc/buildopts.conf", c.features, fs::perms(0644));
    // Undoes the failing mount of an earlier case. It has to stand before the loop over c.before,
    // which may put the failing script here again.
    write("/sbin/mount", mount_stand_in_, fs::perms(0755));
    // A file holds its own path and a line end. If /conf/passwd reads "/etc/defconfig/passwd"
    // after a run, the content shows at once where it was copied from.
    for (const std::string &path : base_files())
      write(path, path + "\n", secret(path) ? fs::perms(0600) : fs::perms(0644));
    // Both trees get a BMC.conf because the reset counts instances in /conf and the update counts
    // them in /mnt/oldconf.
    write("/conf/BMC.conf", kOneBmc, fs::perms(0644));
    write("/mnt/oldconf/BMC.conf", kOneBmc, fs::perms(0644));
    // The two trees get the same preservation files, so a row can state its list once and its mode
    // argument alone decides which way the files move.
    for (const char *tree : {"/conf", "/mnt/oldconf"}) {
      if (c.preserve) write(std::string(tree) + "/Preserve-ZOQ.ini", c.preserve, fs::perms(0644));
      if (c.oem) write(std::string(tree) + "/Preserve-OEM.ini", c.oem, fs::perms(0644));
    }
    // A replaced file keeps the mode it was staged with: {"/conf/shadow", "changed"} stays 0600.
    // That mode is read while the arguments are evaluated, before write removes the old file. A
    // path that is new, such as /conf/ssl/server.pem, gets 0644, and its folder is made by write.
    for (const auto &[path, text] : c.before) {
      if (text == "-")
        fs::remove(at(path));
      else if (path == "/sbin/mount")  // a mount that fails
        write(path, "#!/bin/sh\nexit 32\n", fs::perms(0755));
      else
        write(path, text,
              fs::exists(at(path)) ? fs::status(at(path)).permissions() : fs::perms(0644));
    }
  }

  // The commands of the machine's own (mounts, firewall) that the program
  // ran, from the root's command log ("TIME PROGRAM[PID]: COMMAND" lines),
  // with the root taken out.
  static std::vector<std::string> commands() {
    std::vector<std::string> lines;
    std::istringstream log(read("/var/log/commands.log"));
    const std::string root = staged_->path().string();
    for (std::string line; std::getline(log, line);) {
      // Cuts off the time, program and process number up to and including "]: ", which leaves the
      // command line itself.
      line.erase(0, line.find("]: ") + 3);
      // The root's path differs from run to run, so it is taken out wherever it occurs. A mount
      // target of ROOT/mnt/newconf becomes /mnt/newconf and can be compared with kMountNew.
      for (size_t at; (at = line.find(root)) != std::string::npos;) line.erase(at, root.size());
      // With no space in the line, find returns npos and the whole line is the program name.
      const std::string program = line.substr(0, line.find(' '));
      // Whole names are compared, and cp and rm fall through: their effect is checked on the files
      // instead. No case lists an umount, so a run that unmounted something would fail here.
      for (const char *machine : {"mount", "umount", "iptables", "ip6tables"})
        if (program == machine) lines.push_back(line);
    }
    return lines;
  }

  // Owned by the suite: made in SetUpTestSuite, deleted in TearDownTestSuite and null outside that
  // span, when at() and the helpers built on it must not be called.
  static testing_support::StagedRoot *staged_;
  static std::string mount_stand_in_;
};

testing_support::StagedRoot *ConfCarryTest::staged_ = nullptr;
std::string ConfCarryTest::mount_stand_in_;

// Runs the whole table in one test. For each row it stages the files, works out the expected trees
// from the state before the run, starts the program, and compares files, output and commands.
TEST_F(ConfCarryTest, FilesAndCommandsOfEachCase) {
  for (const Case &c : kCases) {
    // Adds the row's description to the failures reported in this pass of the loop, without which
    // they would not say which case they belong to.
    SCOPED_TRACE(c.what);
    lay_out(c);
    const Files before = snapshot();
    // Starts as a full copy of the state before the run and is changed only where the row says so.
    // A file the program touches beyond that is caught without the row naming it.
    Files expected = before;
    for (const auto &[path, source] : c.after) {
      if (source == "-") {
        // erase returns how many entries went, so 0 fails the check. This keeps a row honest: a
        // removal counts only if the file was there to be removed.
        EXPECT_TRUE(expected.erase(path)) << path << " was not there to go";
      } else {
        // Stops the whole test, later rows included, because the row itself is wrong: before.at on
        // the next line would throw for a source that is not staged.
        ASSERT_TRUE(before.count(source)) << source << " is not a file of the case";
        // Taken from before and not from expected, so the order of the pairs in a row makes no
        // difference, even if a source is itself changed by another pair.
        expected[path] = before.at(source);
      }
    }

    // The program's path comes first and the row's arguments follow, so {"1", "2"} reaches main as
    // an argc of 3 and is turned down as a wrong command line.
    std::vector<std::string> argv = {CONFCARRY_PROGRAM};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    std::string output;
    // A status of 0 is expected for the usage errors and failed mounts too, so the status says
    // nothing about success; the checks below have to tell that.
    EXPECT_EQ(testing_support::run_program(argv, &output), 0) << output;
    if (c.log) {
      EXPECT_NE(output.find(c.log), std::string::npos) << output;
    }

    const Files after = snapshot();
    // Finds files that are missing or differ, and names the missing ones as such. Files that are
    // there without being expected do not show here, which is why a second loop goes the other
    // way.
    for (const auto &[path, text] : expected) {
      auto it = after.find(path);
      if (it == after.end())
        ADD_FAILURE() << path << " is missing";
      else
        EXPECT_EQ(it->second, text) << path;
    }
    // Catches files the program made in the wrong place, for example a file written into a mount
    // point whose mount failed.
    for (const auto &[path, text] : after)
      EXPECT_TRUE(expected.count(path)) << path << " appeared: " << text;
    // Comes out as an empty list for the usage cases, which shows that a wrong command line ends
    // the program before it flushes or mounts anything.
    EXPECT_EQ(commands(), c.commands);
  }
}

}  // namespace
