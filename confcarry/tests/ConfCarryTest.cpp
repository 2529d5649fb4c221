// confcarry as a program on a staged root: a table of {mode, features,
// preservation list, files before} -> {files after, commands recorded, exit
// status}.  Every file of the trees holds its own path as its content, so a
// copy shows where it came from; the root's recording stand-ins take the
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

// The trees every case starts from; names ending in a secret's name are 0600.
const std::vector<std::string> kBaseFiles = {
    // Defaults of the firmware.
    "/etc/defconfig/BMC1/SDR.dat", "/etc/defconfig/BMC2/SDR.dat",
    "/etc/defconfig/BMC1/sub/IPMI.conf", "/etc/defconfig/dns.conf", "/etc/defconfig/dns.tmp",
    "/etc/defconfig/hostname", "/etc/defconfig/hosts", "/etc/defconfig/svcconf.conf",
    "/etc/defconfig/ntp.conf", "/etc/defconfig/timezone.conf", "/etc/defconfig/snmp_users.conf",
    "/etc/defconfig/sshd_config", "/etc/defconfig/shadow", "/etc/defconfig/passwd",
    "/etc/defconfig/radius.conf.disabled", "/etc/defconfig/syslog.conf",
    "/etc/defconfig/foo.conf", "/etc/defconfig/hpm.conf",
    // The running configuration.
    "/conf/BMC1/SDR.dat", "/conf/BMC2/SDR.dat", "/conf/BMC1/a.ini", "/conf/BMC1/IPMIConfig.dat",
    "/conf/BMC1/SEL.dat", "/conf/BMC1/sub/IPMI.conf", "/conf/user_home/admin/.profile",
    "/conf/iptables.conf", "/conf/ip6tables.conf", "/conf/tsig.private", "/conf/dns.conf",
    "/conf/dns.tmp", "/conf/interfaces.tmp", "/conf/hostname", "/conf/hosts",
    "/conf/svcconf.conf", "/conf/dhcp.preip_4", "/conf/ncsicfg.conf", "/conf/ntp.conf",
    "/conf/timezone.conf", "/conf/snmp_users.conf", "/conf/sshd_config",
    "/conf/ssh_host_rsa_key", "/conf/ssh_host_rsa_key.pub", "/conf/shadow", "/conf/passwd",
    "/conf/radius.conf", "/conf/syslog.conf", "/conf/foo.conf", "/conf/usermacro.conf",
    // The configuration an update comes from.
    "/mnt/oldconf/BMC1/SDR.dat", "/mnt/oldconf/BMC1/a.ini", "/mnt/oldconf/BMC1/SEL.dat",
    "/mnt/oldconf/BMC1/SEL/0001.sel", "/mnt/oldconf/BMC1/selreclaiminfo.ini",
    "/mnt/oldconf/BMC1/sub/IPMI.conf", "/mnt/oldconf/dns.conf", "/mnt/oldconf/interfaces.tmp",
    "/mnt/oldconf/hostname", "/mnt/oldconf/hosts", "/mnt/oldconf/svcconf.conf",
    "/mnt/oldconf/dcmi.conf", "/mnt/oldconf/pwdEncKey", "/mnt/oldconf/ntp.conf",
    "/mnt/oldconf/snmp_users.conf", "/mnt/oldconf/snmpd.conf", "/mnt/oldconf/snmpcfg.conf",
    "/mnt/oldconf/sshd_config", "/mnt/oldconf/ssh_host_rsa_key", "/mnt/oldconf/shadow",
    "/mnt/oldconf/radius.conf", "/mnt/oldconf/foo.conf", "/mnt/oldconf/usermacro.conf",
    // The new partitions as the new firmware lays them out.
    "/mnt/newconf/BMC1/SDR.dat", "/mnt/newconf/hosts", "/mnt/newconf/shadow",
    "/mnt/newbkconf/BMC1/SDR.dat", "/mnt/newbkconf/hosts",
};
const char *kOneBmc = "[BMC1]\nChannel = 1\n";

bool secret(const std::string &path) {
  for (const char *s : {"shadow", "_key", "pwdEncKey", "tsig.private"})
    if (path.size() >= std::strlen(s) && path.compare(path.size() - std::strlen(s), std::string::npos, s) == 0)
      return !(path.rfind("/mnt/newconf/", 0) == 0);  // the new partition's shadow is 0644
  return false;
}

struct Case {
  const char *what;
  std::vector<std::string> args;
  const char *features;  // the build features
  const char *preserve;  // Preserve-ZOQ.ini in /conf and /mnt/oldconf
  const char *oem;       // Preserve-OEM.ini, or nullptr
  Pairs before;          // path -> content ("-": no such file), over the base or new
  Pairs after;           // path -> the path whose content (and mode) it now has, or "-"
  std::vector<std::string> commands;
  int status;
};

const std::vector<std::string> kFlushes = {"iptables -F", "ip6tables -F"};
const Pairs kUnconditionalReset = {{"/conf/iptables.conf", "-"}, {"/conf/ip6tables.conf", "-"},
                                   {"/conf/tsig.private", "-"}};
const std::string kMountNew = "mount -t jffs2 /dev/mtdblock1 /mnt/newconf";
const std::string kMountBackup = "mount -t jffs2 /dev/mtdblock2 /mnt/newbkconf";

Pairs plus(Pairs a, const Pairs &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
// The preservation file arrives in each partition carried into.
Pairs carried(const Pairs &changes, std::vector<std::string> trees = {"/mnt/newconf"}) {
  Pairs out = changes;
  for (const std::string &t : trees) out.push_back({t + "/Preserve-ZOQ.ini", "/mnt/oldconf/Preserve-ZOQ.ini"});
  return out;
}

const Case kCases[] = {
    {"reset: time not preserved goes back to the defaults", {"1"}, "", "[preserve]\nntp = 0\n",
     nullptr, {},
     plus(kUnconditionalReset, {{"/conf/ntp.conf", "/etc/defconfig/ntp.conf"},
                                {"/conf/timezone.conf", "/etc/defconfig/timezone.conf"}}),
     kFlushes, 0},
    {"reset: time preserved stays", {"1"}, "", "[preserve]\nntp = 1\n", nullptr, {},
     kUnconditionalReset, kFlushes, 0},
    {"reset: each BMC instance has its SDR restored", {"1"}, "", "[preserve]\nsdr = 0\n", nullptr,
     {{"/conf/BMC.conf", "[BMC1]\n[BMC2]\n"}},
     plus(kUnconditionalReset, {{"/conf/BMC1/SDR.dat", "/etc/defconfig/BMC1/SDR.dat"},
                                {"/conf/BMC2/SDR.dat", "/etc/defconfig/BMC2/SDR.dat"}}),
     kFlushes, 0},
    {"reset: network, optional files and feature-bound removals", {"1"},
     "ncsi_support=1\nhpm_support=1\n", "[preserve]\nnetwork = 0\n", nullptr, {},
     plus(kUnconditionalReset,
          {{"/conf/dns.conf", "/etc/defconfig/dns.conf"}, {"/conf/dns.tmp", "/etc/defconfig/dns.tmp"},
           {"/conf/interfaces.tmp", "-"}, {"/conf/hostname", "/etc/defconfig/hostname"},
           {"/conf/hosts", "/etc/defconfig/hosts"}, {"/conf/svcconf.conf", "/etc/defconfig/svcconf.conf"},
           {"/conf/ncsicfg.conf", "-"}, {"/conf/dhcp.preip_4", "-"},
           {"/conf/hpm.conf", "/etc/defconfig/hpm.conf"}}),
     kFlushes, 0},
    {"reset: IPMI configuration, shell removals and the defaults' tree", {"1"}, "",
     "[preserve]\nipmi = 0\n", nullptr, {},
     plus(kUnconditionalReset,
          {{"/conf/BMC1/a.ini", "-"}, {"/conf/BMC1/IPMIConfig.dat", "-"},
           {"/conf/user_home/admin/.profile", "-"},
           {"/conf/BMC1/sub/IPMI.conf", "/etc/defconfig/BMC1/sub/IPMI.conf"}}),
     kFlushes, 0},
    {"reset: authentication, secrets keep the defaults' mode", {"1"}, "",
     "[preserve]\nauthentication = 0\n", nullptr, {{"/conf/shadow", "changed"}},
     plus(kUnconditionalReset,
          {{"/conf/shadow", "/etc/defconfig/shadow"}, {"/conf/passwd", "/etc/defconfig/passwd"},
           {"/conf/radius.conf.disabled", "/etc/defconfig/radius.conf.disabled"},
           {"/conf/radius.conf", "-"}}),
     kFlushes, 0},
    {"reset: listed files are restored, names that leave the tree are refused", {"1"}, "",
     nullptr,
     "[a]\nfile = foo.conf\npreserve = 0\n[b]\nfile = ../conf/passwd\npreserve = 0\n"
     "[c]\nfile = /\npreserve = 0\n[d]\nfile = ..\npreserve = 0\n[e]\nfile = \"\"\npreserve = 0\n"
     "[f]\nfile = ssl/server.pem\npreserve = 0\n[g]\nfile = ssl/../../passwd\npreserve = 0\n"
     "[h]\nfile = /etc/defconfig/passwd\npreserve = 0\n[i]\nfile = ssl/\npreserve = 0\n",
     {{"/etc/defconfig/ssl/server.pem", "default certificate"},
      {"/conf/ssl/server.pem", "own certificate"}},
     plus(kUnconditionalReset, {{"/conf/foo.conf", "/etc/defconfig/foo.conf"},
                                {"/conf/ssl/server.pem", "/etc/defconfig/ssl/server.pem"}}),
     kFlushes, 1},
    {"reset: the SEL file", {"1"}, "", "[preserve]\nsel = 0\n", nullptr, {},
     plus(kUnconditionalReset, {{"/conf/BMC1/SEL.dat", "-"}}), kFlushes, 0},
    {"reset: the SEL as a folder", {"1"}, "sel_as_directory=1\n", "[preserve]\nsel = 0\n", nullptr,
     {{"/conf/BMC1/SEL/0001.sel", "record"}, {"/conf/BMC1/selreclaiminfo.ini", "reclaim"}},
     plus(kUnconditionalReset,
          {{"/conf/BMC1/SEL/0001.sel", "-"}, {"/conf/BMC1/selreclaiminfo.ini", "-"}}),
     kFlushes, 0},
    {"reset: SSH configuration, host keys removed", {"1"}, "", "[preserve]\nssh = 0\n", nullptr,
     {{"/conf/ssh_host_dsa_key", "dsa"}, {"/conf/ssh_host_dsa_key.pub", "dsa public"}},
     plus(kUnconditionalReset,
          {{"/conf/sshd_config", "/etc/defconfig/sshd_config"}, {"/conf/ssh_host_rsa_key", "-"},
           {"/conf/ssh_host_rsa_key.pub", "-"}, {"/conf/ssh_host_dsa_key", "-"},
           {"/conf/ssh_host_dsa_key.pub", "-"}}),
     kFlushes, 0},
    {"reset: remote console and media, the macros removed", {"1"}, "rmedia_support=1\n",
     "[preserve]\nkvm = 0\n", nullptr,
     {{"/etc/defconfig/vmedia.conf", "default vmedia"}, {"/etc/defconfig/stunnel.conf", "default"},
      {"/etc/defconfig/rmedia.conf", "default rmedia"}, {"/conf/vmedia.conf", "own vmedia"},
      {"/conf/rmedia.conf", "own rmedia"}},
     plus(kUnconditionalReset, {{"/conf/vmedia.conf", "/etc/defconfig/vmedia.conf"},
                                {"/conf/stunnel.conf", "/etc/defconfig/stunnel.conf"},
                                {"/conf/rmedia.conf", "/etc/defconfig/rmedia.conf"},
                                {"/conf/usermacro.conf", "-"}}),
     kFlushes, 0},
    {"reset: syslog", {"1"}, "", "[preserve]\nsyslog = 0\n", nullptr,
     {{"/etc/defconfig/rotate.conf", "default rotate"},
      {"/etc/defconfig/rsyslog.conf", "default rsyslog"}, {"/conf/rotate.conf", "own rotate"}},
     plus(kUnconditionalReset, {{"/conf/syslog.conf", "/etc/defconfig/syslog.conf"},
                                {"/conf/rotate.conf", "/etc/defconfig/rotate.conf"},
                                {"/conf/rsyslog.conf", "/etc/defconfig/rsyslog.conf"}}),
     kFlushes, 0},
    {"reset: a malformed preservation file preserves nothing and fails", {"1"}, "",
     "[preserve\nntp = 0\n", nullptr, {}, kUnconditionalReset, kFlushes, 1},
    {"reset: no BMC.conf still resets BMC1", {"1"}, "", "[preserve]\nsdr = 0\n", nullptr,
     {{"/conf/BMC.conf", "-"}},
     plus(kUnconditionalReset, {{"/conf/BMC1/SDR.dat", "/etc/defconfig/BMC1/SDR.dat"}}), kFlushes,
     0},
    {"reset: a malformed BMC.conf counts as BMC1", {"1"}, "", "[preserve]\nsdr = 0\n", nullptr,
     {{"/conf/BMC.conf", "[BMC1\nChannel = 1\n"}},
     plus(kUnconditionalReset, {{"/conf/BMC1/SDR.dat", "/etc/defconfig/BMC1/SDR.dat"}}), kFlushes,
     0},
    {"reset: an empty preservation file resets nothing more", {"1"}, "", "", nullptr, {},
     kUnconditionalReset, kFlushes, 0},

    {"update: network without the backup partition, no svcconf.conf", {"2"}, "",
     "[preserve]\nnetwork = 1\n", nullptr, {},
     carried({{"/mnt/newconf/dns.conf", "/mnt/oldconf/dns.conf"},
              {"/mnt/newconf/interfaces.tmp", "/mnt/oldconf/interfaces.tmp"},
              {"/mnt/newconf/hostname", "/mnt/oldconf/hostname"},
              {"/mnt/newconf/hosts", "/mnt/oldconf/hosts"}}),
     {kMountNew}, 0},
    {"update: network with the backup partition, svcconf.conf to both", {"2"},
     "backup_conf_partition=1\n", "[preserve]\nnetwork = 1\n", nullptr, {},
     carried({{"/mnt/newconf/dns.conf", "/mnt/oldconf/dns.conf"},
              {"/mnt/newconf/interfaces.tmp", "/mnt/oldconf/interfaces.tmp"},
              {"/mnt/newconf/hostname", "/mnt/oldconf/hostname"},
              {"/mnt/newconf/hosts", "/mnt/oldconf/hosts"},
              {"/mnt/newconf/svcconf.conf", "/mnt/oldconf/svcconf.conf"},
              {"/mnt/newbkconf/dns.conf", "/mnt/oldconf/dns.conf"},
              {"/mnt/newbkconf/interfaces.tmp", "/mnt/oldconf/interfaces.tmp"},
              {"/mnt/newbkconf/hostname", "/mnt/oldconf/hostname"},
              {"/mnt/newbkconf/hosts", "/mnt/oldconf/hosts"},
              {"/mnt/newbkconf/svcconf.conf", "/mnt/oldconf/svcconf.conf"}},
             {"/mnt/newconf", "/mnt/newbkconf"}),
     {kMountNew, kMountBackup}, 0},
    {"update: IPMI with DCMI and the password key on both partitions", {"2"},
     "backup_conf_partition=1\ndcmi_support=1\npassword_encryption=1\n", "[preserve]\nipmi = 1\n",
     nullptr, {},
     carried({{"/mnt/newconf/BMC1/a.ini", "/mnt/oldconf/BMC1/a.ini"},
              {"/mnt/newconf/BMC1/selreclaiminfo.ini", "/mnt/oldconf/BMC1/selreclaiminfo.ini"},
              {"/mnt/newconf/BMC1/sub/IPMI.conf", "/mnt/oldconf/BMC1/sub/IPMI.conf"},
              {"/mnt/newconf/dcmi.conf", "/mnt/oldconf/dcmi.conf"},
              {"/mnt/newconf/pwdEncKey", "/mnt/oldconf/pwdEncKey"},
              {"/mnt/newbkconf/BMC1/a.ini", "/mnt/oldconf/BMC1/a.ini"},
              {"/mnt/newbkconf/BMC1/selreclaiminfo.ini", "/mnt/oldconf/BMC1/selreclaiminfo.ini"},
              {"/mnt/newbkconf/BMC1/sub/IPMI.conf", "/mnt/oldconf/BMC1/sub/IPMI.conf"},
              {"/mnt/newbkconf/pwdEncKey", "/mnt/oldconf/pwdEncKey"}},
             {"/mnt/newconf", "/mnt/newbkconf"}),
     {kMountNew, kMountBackup}, 0},
    {"update: the SEL as a folder", {"2"}, "sel_as_directory=1\n", "[preserve]\nsel = 1\n",
     nullptr, {},
     carried({{"/mnt/newconf/BMC1/SEL/0001.sel", "/mnt/oldconf/BMC1/SEL/0001.sel"},
              {"/mnt/newconf/BMC1/selreclaiminfo.ini", "/mnt/oldconf/BMC1/selreclaiminfo.ini"}}),
     {kMountNew}, 0},
    {"update: the SEL file to both partitions", {"2"}, "backup_conf_partition=1\n",
     "[preserve]\nsel = 1\n", nullptr, {},
     carried({{"/mnt/newconf/BMC1/SEL.dat", "/mnt/oldconf/BMC1/SEL.dat"},
              {"/mnt/newbkconf/BMC1/SEL.dat", "/mnt/oldconf/BMC1/SEL.dat"}},
             {"/mnt/newconf", "/mnt/newbkconf"}),
     {kMountNew, kMountBackup}, 0},
    {"update: SSH keys and the password file keep their private mode", {"2"}, "",
     "[preserve]\nssh = 1\nauthentication = 1\n", nullptr, {},
     carried({{"/mnt/newconf/sshd_config", "/mnt/oldconf/sshd_config"},
              {"/mnt/newconf/ssh_host_rsa_key", "/mnt/oldconf/ssh_host_rsa_key"},
              {"/mnt/newconf/shadow", "/mnt/oldconf/shadow"},
              {"/mnt/newconf/radius.conf", "/mnt/oldconf/radius.conf"}}),
     {kMountNew}, 0},
    {"update: SNMP, the backup partition's own set and the users file", {"2"},
     "backup_conf_partition=1\nsnmp_support=1\n", "[preserve]\nsnmp = 1\n", nullptr, {},
     carried({{"/mnt/newconf/snmp_users.conf", "/mnt/oldconf/snmp_users.conf"},
              {"/mnt/newconf/snmpcfg.conf", "/mnt/oldconf/snmpcfg.conf"},
              {"/mnt/newbkconf/snmpd.conf", "/mnt/oldconf/snmpd.conf"},
              {"/mnt/newbkconf/snmpcfg.conf", "/mnt/oldconf/snmpcfg.conf"},
              {"/mnt/newbkconf/snmp_users.conf", "/mnt/oldconf/snmp_users.conf"}},
             {"/mnt/newconf", "/mnt/newbkconf"}),
     {kMountNew, kMountBackup}, 0},
    {"update: a listed file and a console macro file", {"2"}, "", "[preserve]\nkvm = 1\n",
     "[macros]\nfile = foo.conf\npreserve = 1\n", {},
     plus(carried({{"/mnt/newconf/foo.conf", "/mnt/oldconf/foo.conf"},
                   {"/mnt/newconf/usermacro.conf", "/mnt/oldconf/usermacro.conf"}}),
          {{"/mnt/newconf/Preserve-OEM.ini", "/mnt/oldconf/Preserve-OEM.ini"}}),
     {kMountNew}, 0},
    {"update: remote console and media to both partitions", {"2"},
     "backup_conf_partition=1\nrmedia_support=1\n", "[preserve]\nkvm = 1\n", nullptr,
     {{"/mnt/oldconf/vmedia.conf", "vmedia"}, {"/mnt/oldconf/rmedia.conf", "rmedia"}},
     carried({{"/mnt/newconf/vmedia.conf", "/mnt/oldconf/vmedia.conf"},
              {"/mnt/newconf/rmedia.conf", "/mnt/oldconf/rmedia.conf"},
              {"/mnt/newconf/usermacro.conf", "/mnt/oldconf/usermacro.conf"},
              {"/mnt/newbkconf/vmedia.conf", "/mnt/oldconf/vmedia.conf"},
              {"/mnt/newbkconf/rmedia.conf", "/mnt/oldconf/rmedia.conf"},
              {"/mnt/newbkconf/usermacro.conf", "/mnt/oldconf/usermacro.conf"}},
             {"/mnt/newconf", "/mnt/newbkconf"}),
     {kMountNew, kMountBackup}, 0},
    {"update: syslog", {"2"}, "", "[preserve]\nsyslog = 1\n", nullptr,
     {{"/mnt/oldconf/syslog.conf", "syslog"}, {"/mnt/oldconf/rsyslog.conf", "rsyslog"}},
     carried({{"/mnt/newconf/syslog.conf", "/mnt/oldconf/syslog.conf"},
              {"/mnt/newconf/rsyslog.conf", "/mnt/oldconf/rsyslog.conf"}}),
     {kMountNew}, 0},
    {"update: a listed file in a folder goes to the same folder", {"2"},
     "backup_conf_partition=1\n", "", "[ssl]\nfile = ssl/server.pem\npreserve = 1\n",
     {{"/mnt/oldconf/ssl/server.pem", "certificate"}},
     plus(carried({{"/mnt/newconf/ssl/server.pem", "/mnt/oldconf/ssl/server.pem"},
                   {"/mnt/newbkconf/ssl/server.pem", "/mnt/oldconf/ssl/server.pem"}},
                  {"/mnt/newconf", "/mnt/newbkconf"}),
          {{"/mnt/newconf/Preserve-OEM.ini", "/mnt/oldconf/Preserve-OEM.ini"},
           {"/mnt/newbkconf/Preserve-OEM.ini", "/mnt/oldconf/Preserve-OEM.ini"}}),
     {kMountNew, kMountBackup}, 0},
    {"update: an empty BMC.conf still carries BMC1", {"2"}, "", "[preserve]\nsdr = 1\n", nullptr,
     {{"/mnt/oldconf/BMC.conf", ""}},
     carried({{"/mnt/newconf/BMC1/SDR.dat", "/mnt/oldconf/BMC1/SDR.dat"}}), {kMountNew}, 0},
    {"update: a failed mount leaves the bare mount point alone", {"2"}, "backup_conf_partition=1\n",
     "[preserve]\nsdr = 1\n", nullptr, {{"/sbin/mount", "fails"}},
     {}, {kMountNew, kMountBackup}, 1},

    {"no mode", {}, "", "[preserve]\nntp = 0\n", nullptr, {}, {}, {}, 2},
    {"an unknown mode", {"3"}, "", "[preserve]\nntp = 0\n", nullptr, {}, {}, {}, 2},
    {"a mode with more", {"1x"}, "", "[preserve]\nntp = 0\n", nullptr, {}, {}, {}, 2},
    {"two modes", {"1", "2"}, "", "[preserve]\nntp = 0\n", nullptr, {}, {}, {}, 2},
};

class ConfCarryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    staged_ = new testing_support::StagedRoot();
    mount_stand_in_ = read("/sbin/mount");
  }
  static void TearDownTestSuite() {
    delete staged_;
    staged_ = nullptr;
  }
  static fs::path at(const std::string &bmc_path) { return staged_->path() / bmc_path.substr(1); }
  static std::string read(const std::string &bmc_path) {
    std::ifstream in(at(bmc_path));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static void write(const std::string &bmc_path, const std::string &text, fs::perms mode) {
    fs::create_directories(at(bmc_path).parent_path());
    fs::remove(at(bmc_path));
    std::ofstream(at(bmc_path)) << text;
    fs::permissions(at(bmc_path), mode);
  }

  // Every file of the trees: its content, and its mode when not 0644.
  static Files snapshot() {
    Files files;
    for (const char *tree : {"/conf", "/etc/defconfig", "/mnt"}) {
      for (const auto &e : fs::recursive_directory_iterator(at(tree))) {
        if (!e.is_regular_file()) continue;
        std::string path = "/" + fs::relative(e.path(), staged_->path()).string();
        auto mode = e.status().permissions() & fs::perms::all;
        std::ostringstream text;
        text << read(path);
        if (mode != fs::perms(0644)) text << " [mode " << std::oct << static_cast<int>(mode) << "]";
        files[path] = text.str();
      }
    }
    return files;
  }

  void lay_out(const Case &c) {
    for (const char *tree : {"/conf", "/etc/defconfig", "/mnt"}) fs::remove_all(at(tree));
    fs::remove(at("/var/log/commands.log"));
    write("/etc/buildopts.conf", c.features, fs::perms(0644));
    write("/sbin/mount", mount_stand_in_, fs::perms(0755));
    for (const std::string &path : kBaseFiles)
      write(path, path + "\n", secret(path) ? fs::perms(0600) : fs::perms(0644));
    write("/conf/BMC.conf", kOneBmc, fs::perms(0644));
    write("/mnt/oldconf/BMC.conf", kOneBmc, fs::perms(0644));
    for (const char *tree : {"/conf", "/mnt/oldconf"}) {
      if (c.preserve) write(std::string(tree) + "/Preserve-ZOQ.ini", c.preserve, fs::perms(0644));
      if (c.oem) write(std::string(tree) + "/Preserve-OEM.ini", c.oem, fs::perms(0644));
    }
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
      line.erase(0, line.find("]: ") + 3);
      for (size_t at; (at = line.find(root)) != std::string::npos;) line.erase(at, root.size());
      const std::string program = line.substr(0, line.find(' '));
      for (const char *machine : {"mount", "umount", "iptables", "ip6tables"})
        if (program == machine) lines.push_back(line);
    }
    return lines;
  }

  static testing_support::StagedRoot *staged_;
  static std::string mount_stand_in_;
};

testing_support::StagedRoot *ConfCarryTest::staged_ = nullptr;
std::string ConfCarryTest::mount_stand_in_;

TEST_F(ConfCarryTest, FilesAndCommandsOfEachCase) {
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.what);
    lay_out(c);
    const Files before = snapshot();
    Files expected = before;
    for (const auto &[path, source] : c.after) {
      if (source == "-") {
        EXPECT_TRUE(expected.erase(path)) << path << " was not there to go";
      } else {
        ASSERT_TRUE(before.count(source)) << source << " is not a file of the case";
        expected[path] = before.at(source);
      }
    }

    std::vector<std::string> argv = {CONFCARRY_PROGRAM};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    std::string output;
    EXPECT_EQ(testing_support::run_program(argv, &output), c.status) << output;

    const Files after = snapshot();
    for (const auto &[path, text] : expected) {
      auto it = after.find(path);
      if (it == after.end())
        ADD_FAILURE() << path << " is missing";
      else
        EXPECT_EQ(it->second, text) << path;
    }
    for (const auto &[path, text] : after)
      EXPECT_TRUE(expected.count(path)) << path << " appeared: " << text;
    EXPECT_EQ(commands(), c.commands);
  }
}

}  // namespace
