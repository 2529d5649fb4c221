/*
 * libvirtmedia: the BMC's virtual-media configuration — how many virtual
 * CD, floppy and hard-disk devices it offers the host, whether local media
 * (images held on the BMC) and remote media (images taken from a remote
 * share) are enabled, the local images and the remote images set up.
 *
 * The configuration is kept in /conf/vmedia.json under the system root,
 * read and written whole under a lock so that processes do not interleave
 * their changes; local images live under /usr/local/lmedia.  Records are
 * byte-packed and little endian.  Functions answer 0 on success and -1 on
 * failure.
 */
#ifndef VIRTMEDIA_H
#define VIRTMEDIA_H

#include <stddef.h>
#include <stdint.h>

#include "bmc/export.h"

#define VIRTMEDIA_PACKED __attribute__((packed))

/* Devices, in the order of every per-device array, and their bits. */
#define VMEDIA_CD 0
#define VMEDIA_FD 1
#define VMEDIA_HD 2
#define VMEDIA_DEVICES 3
#define VMEDIA_CD_BIT 1
#define VMEDIA_FD_BIT 2
#define VMEDIA_HD_BIT 4

/* Most devices of one kind the BMC offers. */
#define VMEDIA_MAX_INSTANCES 4

/* The folder that holds local images; nothing outside it is deleted. */
#define VMEDIA_LOCAL_IMAGE_DIR "/usr/local/lmedia"

#define VMEDIA_NAME_SIZE 256

/* The virtual-media configuration (44 bytes). */
typedef struct VIRTMEDIA_PACKED VMediaCfg {
  uint32_t CDInstances;    /*  0: CD devices offered to the host (0-4) */
  uint32_t FDInstances;    /*  4: floppy devices */
  uint32_t HDInstances;    /*  8: hard-disk devices */
  uint32_t KVMCDInstances; /* 12: of them, devices a KVM client may use */
  uint32_t KVMFDInstances; /* 16 */
  uint32_t KVMHDInstances; /* 20 */
  uint32_t AttachMode;     /* 24: 0 attach on demand, 1 always attached */
  int32_t LMediaEnable;    /* 28: local media on (1) or off (0) */
  int32_t RMediaEnable;    /* 32: remote media on (1) or off (0) */
  uint32_t Reserved;       /* 36: kept as written */
  uint32_t PowerSaveMode;  /* 40: 1 detaches idle devices (power-consumption builds) */
} VMediaCfg;

/* The local images (774 bytes). */
typedef struct VIRTMEDIA_PACKED LMediaCfg {
  char ImageName[VMEDIA_DEVICES][VMEDIA_NAME_SIZE]; /*   0: path of each device's image */
  uint8_t ImageHeld[VMEDIA_DEVICES];                /* 768: 1 when an image is held */
  uint8_t Redirected[VMEDIA_DEVICES];               /* 771: 1 while offered to the host */
} LMediaCfg;

/* One remote image (1137 bytes). */
typedef struct VIRTMEDIA_PACKED RMediaEntry {
  char ImageName[512];  /*    0: file name on the remote share */
  char Server[64];      /*  512: address of the remote media server */
  char ShareType[16];   /*  576: "nfs" or "cifs" */
  char SharePath[256];  /*  592: exported folder on the server */
  char UserName[256];   /*  848: account on the server (never a password) */
  uint8_t Reserved[21]; /* 1104 */
  int32_t SetUp;        /* 1125: non-zero when an image is set up */
  uint32_t InUse;       /* 1129: host device using it, 0xFFFFFFFF none */
  uint32_t Reserved2;   /* 1133 */
} RMediaEntry;

#define VMEDIA_NOT_IN_USE 0xFFFFFFFFu

/* The remote images of the CD, the floppy and the hard disk (3411 bytes). */
typedef struct VIRTMEDIA_PACKED RMediaCfg {
  RMediaEntry Entry[VMEDIA_DEVICES];
} RMediaCfg;

BMC_BEGIN_C

/* The configuration as this firmware has it: with lmedia (rmedia) zero the
   firmware has no local (remote) media and its enable word reads 0; with
   power_save zero it has no power saving and PowerSaveMode reads 0. */
BMC_EXPORT int GetVMediaCfg(VMediaCfg *cfg, int lmedia, int rmedia, int power_save);

/* Writes the configuration; the words of a part the firmware does not have
   (the same three flags) keep their value.  Instance counts above
   VMEDIA_MAX_INSTANCES (or KVM counts above their device count), enable
   words other than 0 and 1 and an attach mode other than 0 and 1 are
   refused, changing nothing. */
BMC_EXPORT int SetVMediaCfg(const VMediaCfg *cfg, int lmedia, int rmedia, int power_save);

BMC_EXPORT int GetLMediaCfg(LMediaCfg *cfg);

/* Deletes the local image of one device (VMEDIA_*_BIT): removes its file
   when it lies in VMEDIA_LOCAL_IMAGE_DIR and forgets it.  -1 for another
   value or when no image is held for the device. */
BMC_EXPORT int DeleteLMediaImage(int device);

BMC_EXPORT int GetRMediaCfg(RMediaCfg *cfg);
BMC_EXPORT int SetRMediaCfg(const RMediaCfg *cfg);

BMC_END_C

#ifdef __cplusplus
static_assert(sizeof(VMediaCfg) == 44);
static_assert(offsetof(VMediaCfg, LMediaEnable) == 28);
static_assert(offsetof(VMediaCfg, RMediaEnable) == 32);
static_assert(sizeof(LMediaCfg) == 774);
static_assert(offsetof(LMediaCfg, ImageHeld) == 768);
static_assert(offsetof(LMediaCfg, Redirected) == 771);
static_assert(sizeof(RMediaEntry) == 1137);
static_assert(offsetof(RMediaEntry, Server) == 512);
static_assert(offsetof(RMediaEntry, SetUp) == 1125);
static_assert(offsetof(RMediaEntry, InUse) == 1129);
static_assert(sizeof(RMediaCfg) == 3411);
#endif

#endif /* VIRTMEDIA_H */
