/*
 * libbmccmd: the IPMI command library (LIBIPMI_* and IPMICMD_*).
 *
 * Every command takes an open IPMISession first and, almost always, a
 * time-out in seconds last; session.h gives the result convention.  Records
 * are byte-packed and little endian; their sizes and the offsets the callers
 * rely on are checked at compile time.
 */
#ifndef LIBBMCCMD_H
#define LIBBMCCMD_H

#include "libbmccmd/alerts.h"
#include "libbmccmd/chassis.h"
#include "libbmccmd/dns.h"
#include "libbmccmd/lan.h"
#include "libbmccmd/mail.h"
#include "libbmccmd/sel_sdr.h"
#include "libbmccmd/sensors.h"
#include "libbmccmd/services.h"
#include "libbmccmd/session.h"
#include "libbmccmd/users.h"

#endif /* LIBBMCCMD_H */
