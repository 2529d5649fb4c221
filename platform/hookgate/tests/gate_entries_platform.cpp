// Gate entries of services, firmware, virtual media, SMBIOS, network
// configuration and TCP ports.

#include <cstdlib>
#include <cstring>

#include "fw_image.h"
#include "gate_entries.h"
#include "proc_net.h"

namespace gate_entries {
namespace {
constexpr int T = 30;
}  // namespace

// Returns the table by value. An entry holds a name, library function names, a flag, the call and,
// for some, a check of what the call left behind. A call yields 0 only when it succeeded and any
// values it compares are right. The lambdas capture nothing, so one entry's effect reaches another
// only through the simulated system. The firmware entries rely on this: Start_ImageFlash expects
// in image 2 what Verify_FirmwareImage wrote to the download path, so keep their order.
std::vector<Entry> platform_entries() {
  return {
      // ---- services and time zone ---------------------------------------------------
      {"GetServiceConf",
       {"LIBIPMI_HL_ZOQGetServiceConf"},
       true,
       [](Ctx &c) {
         ServiceConf_T conf{};
         int r = CIM_GetServiceConf(&c.s, LIBIPMI_SERVICE_KVM, &conf, T);
         // A library error is passed on unchanged, while -2 marks a call that succeeded with the
         // wrong value. With r 0, port 7578 gives 0 and another port gives -2; a non-zero r comes
         // back as it is.
         return r ? r : conf.NonSecureAccessPort == 7578 ? 0 : -2;
       }},
      {"SetServiceConf",
       {"LIBIPMI_HL_ZOQSetServiceConf"},
       true,
       [](Ctx &c) {
         // Zeroed first, so the fields not set below go out as 0.
         ServiceConfRequest_T req{};
         req.ServiceID = LIBIPMI_SERVICE_TELNET;
         req.Enable = 1;
         req.SessionInactivityTimeout = 600;
         return CIM_SetServiceConf(&c.s, &req, T);
       }},
      {"GetUnmaskedServiceConfValue",
       {},
       true,
       [](Ctx &) {
         const uint8_t active = 0x82;  // two sessions, not editable
         // Starts at a value the test does not accept, so a call that returns 0 without storing a
         // result still fails.
         int value = 255;
         int r = CIM_GetUnmaskedServiceConfValue(&active, 1, &value);
         // The top bit has to be masked off: 0x82 without 0x80 is 2, the session count.
         return r ? r : value == 2 ? 0 : -2;
       }},
      {"SetTimeZone",
       {"LIBIPMI_HL_ZOQSetTimeZone"},
       true,
       [](Ctx &c) { return CIM_SetTimeZone(&c.s, "GMT+5:30", T); }},

      // ---- firmware -------------------------------------------------------------------
      {"IsDualImageSupport",
       {"LIBIPMI_HL_ZOQGetDualImage_FWBootSelector"},
       true,
       [](Ctx &c) { return CIM_IsDualImageSupport(&c.s, T); }},
      {"SetDualImageFWBootSelector",
       {"LIBIPMI_HL_ZOQSetDualImage_FWBootSelector"},
       true,
       [](Ctx &c) { return CIM_SetDualImageFWBootSelector(&c.s, 2, T); }},
      {"GetIMGFWInfo",
       {"LIBIPMI_HL_ZOQGetDualImage_GetFWVersion"},
       false,
       [](Ctx &) {
         FWImageInfo info{};
         int r = CIM_GetIMGFWInfo(&info, 2);
         // strcmp gives 0 on a match, so it serves directly as the result; a mismatch shows as
         // some non-zero number rather than -2. The version expected is the one image 2 holds
         // before Start_ImageFlash replaces it.
         return r ? r : std::strcmp(info.Version, "2.13.2");
       }},
      {"Prepare_FlashArea",
       {},
       true,
       [](Ctx &) { return CIM_Prepare_FlashArea(0); },
       [](Ctx &c) {
         // One search string spans both lines, so they must stand next to each other and in this
         // order.
         EXPECT_NE(c.root->read(FWFLASH_STATE_PATH).find("stage=prepared\ndual_image=1\n"),
                   std::string::npos);
       }},
      {"Verify_FirmwareImage",
       {},
       true,
       [](Ctx &c) {
         // Start_ImageFlash's check builds its expected image from the same two arguments, so
         // change them together.
         c.root->root_.write(FWFLASH_DOWNLOAD_PATH, fw_image::make("2.15.0", "new firmware"));
         char work[64] = {};
         return CIM_Verify_FirmwareImage(work);
       }},
      {"Start_ImageFlash",
       {"LIBIPMI_HL_ZOQGetDualImage_FWUploadSelector", "LIBIPMI_HL_ZOQGetDualImage_CurActiveImg"},
       false,
       [](Ctx &) { return CIM_Start_ImageFlash(0, 1); },
       [](Ctx &c) {
         // Automatic upload selector, image 1 running: image 2 is written.
         EXPECT_EQ(c.root->read("/mnt/flash/image2.fwx"), fw_image::make("2.15.0", "new firmware"));
         // The comparison above covers the raw file; this reads the version out of the image
         // through the library, which must now report 2.15.0 where GetIMGFWInfo saw 2.13.2.
         FWImageInfo info{};
         EXPECT_EQ(CIM_GetIMGFWInfo(&info, 2), 0);
         EXPECT_STREQ(info.Version, "2.15.0");
       }},
      {"Restart_DeviceWithNewFirmware",
       {"IPMICMD_ColdReset"},  // the simulated BMC restarts on what its flash holds
       false,
       [](Ctx &) { return CIM_Restart_DeviceWithNewFirmware(); },
       [](Ctx &c) {
         EXPECT_NE(c.root->read(FWFLASH_STATE_PATH).find("restarts=1"), std::string::npos);
       }},

      // ---- virtual media (fixtures/default/vmedia.json) ---------------------------
      {"GetVMediaCfg",
       {},
       true,
       [](Ctx &) {
         VMediaCfg v{};
         int r = CIM_GetVMediaCfg(&v, 1, 1);
         return r ? r : (v.LMediaEnable == 1 && v.RMediaEnable == 1 && v.CDInstances == 1) ? 0 : -2;
       }},
      {"SetVMediaCfg",
       {},
       true,
       [](Ctx &) {
         VMediaCfg v{};
         // The whole structure is written back, so the current settings are read first and one
         // field is changed. From a merely zeroed structure LMediaEnable would go in as 0, and the
         // check wants it still 1.
         CIM_GetVMediaCfg(&v, 1, 1);
         v.RMediaEnable = 0;
         return CIM_SetVMediaCfg(&v, 1, 1, 0);
       },
       [](Ctx &) {
         VMediaCfg v{};
         EXPECT_EQ(CIM_GetVMediaCfg(&v, 1, 1), 0);
         EXPECT_EQ(v.RMediaEnable, 0);
         EXPECT_EQ(v.LMediaEnable, 1);
       }},
      {"GetLMediaCfg",
       {},
       true,
       [](Ctx &) {
         LMediaCfg l{};
         int r = CIM_GetLMediaCfg(&l);
         // Both sides are covered: the CD slot must show an image held and redirected, the FD slot
         // no image.
         return r ? r
                : (l.ImageHeld[VMEDIA_CD] && l.Redirected[VMEDIA_CD] && !l.ImageHeld[VMEDIA_FD])
                    ? 0
                    : -2;
       }},
      {"DeleteLMediaImage",
       {},
       true,
       [](Ctx &c) {
         // Puts a file in place, so that its absence in the check proves a deletion.
         c.root->root_.write("/usr/local/lmedia/cd/os-installer.iso", "iso");
         // The drive is named by its bit here, whereas ImageHeld is indexed by VMEDIA_CD.
         return CIM_DeleteLMediaImage(VMEDIA_CD_BIT);
       },
       [](Ctx &c) {
         EXPECT_FALSE(c.root->exists("/usr/local/lmedia/cd/os-installer.iso"));
         LMediaCfg l{};
         EXPECT_EQ(CIM_GetLMediaCfg(&l), 0);
         EXPECT_EQ(l.ImageHeld[VMEDIA_CD], 0);
       }},
      {"GetRMediaCfg",
       {},
       true,
       [](Ctx &) {
         RMediaCfg r{};
         int rc = CIM_GetRMediaCfg(&r);
         return rc ? rc
                : (std::strcmp(r.Entry[VMEDIA_CD].Server, "192.0.2.80") == 0 &&
                   r.Entry[VMEDIA_CD].InUse == 0 && r.Entry[VMEDIA_FD].InUse == VMEDIA_NOT_IN_USE)
                    ? 0
                    : -2;
       }},

      // ---- processors and memory (fixtures/default/smbios.json) --------------------
      {"GetProcessorInfo",
       {},
       true,
       [](Ctx &) {
         ProcessorInfo *p = nullptr;
         uint16_t n = 0;
         int r = CIM_GetProcessorInfo(&p, &n, 0, 0);
         // The order of the tests matters: the array is indexed only once the call has succeeded
         // and reported two elements. The result is kept in ok because p is freed before the
         // return.
         bool ok = r == 0 && n == 2 && p[1].EntityInstance == 2 && p[0].CoreCount == 16;
         std::free(p);
         return r ? r : ok ? 0 : -2;
       }},
      {"GetAllMemoryModuleInfo",
       {},
       true,
       [](Ctx &) {
         MemoryModuleInfo *m = nullptr;
         uint16_t n = 0;
         int r = CIM_GetAllMemoryModuleInfo(&m, &n, 0, 0);
         // The capacity is in bytes: 32ull << 30 is 34359738368, or 32 GiB. The ull suffix is
         // needed because the value does not fit a 32-bit int.
         bool ok = r == 0 && n == 12 && m[0].Capacity == 32ull << 30;
         std::free(m);
         return r ? r : ok ? 0 : -2;
       }},
      {"GetMemoryInfo",
       {},
       true,
       [](Ctx &) {
         MemoryInfo info{};
         int r = CIM_GetMemoryInfo(&info);
         // The size is counted in blocks of 4096 bytes: 384 GiB is 412316860416 bytes, which makes
         // 100663296 blocks. Twelve modules of 32 GiB, the figures in the entry above, add up to
         // the same 384 GiB.
         return r ? r : info.NumberOfBlocks == (384ull << 30) / 4096 ? 0 : -2;
       }},

      // ---- network configuration and TCP ports ---------------------------------------
      {"GetNWExtEthCfg",
       {"LIBIPMI_HL_GetLANCount", "LIBIPMI_HL_GetPHYConfig"},
       false,
       [](Ctx &) {
         NWExtEthCfg cfg{};
         int r = CIM_GetNWExtEthCfg(&cfg);
         return r ? r
                : (cfg.Duplex == 1 && cfg.AutoNegotiation == 1 && cfg.MTU == 1500 &&
                   cfg.WoLCapability == 1)
                    ? 0
                    : -2;
       }},
      {"GetPortFromNetstat",
       {},
       true,
       [](Ctx &) {
         Netdata_list *list = nullptr;
         int port = 22;
         int r = CIM_GetPortFromNetstat(&list, &port);
         // Exactly one connection is expected on port 22, hence the test that no second node
         // follows. The address is compared before the list is freed, since it lives in the node.
         bool ok = list && !list->next && std::strcmp(list->RemoteAddress, "198.51.100.7") == 0;
         free_Netdata_list(list);
         return r ? r : ok ? 0 : -2;
       }},
      {"IsConnectionEstablished",
       {},
       true,
       [](Ctx &) {
         char name[256] = "SSHProtocolEndpoint*192.0.2.10-22*198.51.100.7-50122";
         Netdata_list node{};
         int r = CIM_IsConnectionEstablished(name, &node);
         return r ? r : node.RemotePort == 50122 ? 0 : -2;
       }},
      {"TCPGetPortsList",
       {"LIBIPMI_HL_ZOQGetServiceConf"},
       false,
       [](Ctx &) {
         // A writable array, because a string literal does not convert to the char * that the
         // address list holds.
         char address[128] = "192.0.2.10";
         char *addresses[] = {address};
         Ports_list *ports = nullptr;
         int r = CIM_TCPGetPortsList(&ports, 22, addresses, 1);
         bool established = false;
         // One matching entry anywhere in the list is enough, so other entries and their order do
         // not matter. An empty list leaves the flag false and ends in -2.
         for (auto *p = ports; p; p = p->next)
           established |= std::strcmp(p->Service, "ssh*Established") == 0;
         free_Ports_list(ports);
         return r ? r : established ? 0 : -2;
       }},
  };
}

}  // namespace gate_entries
