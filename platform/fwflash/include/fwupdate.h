/*
 * The helpers around a firmware update that libfwflash also carries: the
 * download of an image from a TFTP server, and the OEM steps before the
 * flash area is prepared and before an image is verified.
 */
#ifndef FWUPDATE_H
#define FWUPDATE_H

#include "bmc/export.h"

/* tftp's direction: a read request (the only one offered). */
#define FWUPDATE_TFTP_GET 1
#define FWUPDATE_TFTP_PORT 69
#define FWUPDATE_TFTP_BLOCK_SIZE 512
/* The default time limit of a whole download, in seconds (a 32 MiB image
   takes about half a minute at 1 MB/s). */
#define FWUPDATE_TFTP_TIME_LIMIT 300

BMC_BEGIN_C

/* Downloads remote_file from the TFTP server at server:port and writes it
   to fd (from fd's current offset) in binary mode, with blocks of
   block_size bytes (8-65464; 512 is the protocol's own).  direction must be
   FWUPDATE_TFTP_GET, reserved1 and reserved2 0.  The system's TFTP client
   (atftp, found in the root's bin folders) does the transfer; it waits 5
   seconds for each answer (scaled by BMC_SLEEP_SCALE, at least 1) and gives
   up after its retransmissions.  server is a host name or an IPv4 address.
   Workstation and test setting: with BMC_TFTP_PORT set in the environment
   (a decimal port, 1-65535), a request for the TFTP port (69) goes to that
   port instead, so that an unprivileged server on loopback can stand in
   for the BMC's TFTP server; other ports are used as given.
   The download is bounded: a file larger than the flash area (an OEM header
   and FWFLASH_AREA_SIZE bytes) is stopped as soon as it grows past that, and
   a download still running after the time limit is stopped then.  The limit
   is BMC_TFTP_TIME_LIMIT seconds when that setting is a positive number,
   else FWUPDATE_TFTP_TIME_LIMIT.  A stopped download is named on standard
   error and writes nothing into fd.
   0 when the whole file arrived and was written; -1 when an argument is
   refused, the client is missing, the server does not answer or answers an
   error (no such file, access denied), the download was stopped, or the
   file cannot be written. */
BMC_EXPORT int tftp(int direction, const char *server, const char *remote_file, int fd, int port,
                    int block_size, int reserved1, int reserved2);

/* The size of the OEM header in front of the image header in a download
   (the image's offset in /mnt/rom.fwx): none on this platform, 0. */
BMC_EXPORT int GetOEMFWImageHeaderSize(void);

/* The OEM step before the flash area is prepared; answers the argument for
   the preparation, which on this platform is flags unchanged. */
BMC_EXPORT int BeforePrepFlashArea(int flags);

/* The OEM check before the downloaded image is verified: 0 when
   /mnt/rom.fwx holds at least an image header behind the OEM header, 1
   when there is nothing there to verify. */
BMC_EXPORT int BeforeVerifyImage(void);

BMC_END_C

#endif /* FWUPDATE_H */
