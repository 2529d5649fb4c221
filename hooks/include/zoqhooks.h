/*
 * libCIMZOQHooks: the base hooks ZOQ_<Name>, one per hook that the hook
 * gate's CIM_<Name> entry points reach, with C linkage.  Most forward to the
 * IPMI command library (libbmccmd) or to another platform library with
 * their arguments and result unchanged; the few that narrow arguments, add
 * constants, test build features or change results say so where they are
 * declared.  The hooks keep no state: each is as re-entrant as the function
 * it calls, and feature switches are asked anew at every call.
 */
#ifndef ZOQHOOKS_H
#define ZOQHOOKS_H

#include "sitehooks.h"
#include "zoqhooks/alerts.h"
#include "zoqhooks/chassis.h"
#include "zoqhooks/dns.h"
#include "zoqhooks/firmware.h"
#include "zoqhooks/lan.h"
#include "zoqhooks/mail.h"
#include "zoqhooks/media.h"
#include "zoqhooks/network.h"
#include "zoqhooks/sel_sdr.h"
#include "zoqhooks/sensors.h"
#include "zoqhooks/services.h"
#include "zoqhooks/session.h"
#include "zoqhooks/smbios.h"
#include "zoqhooks/users.h"

#endif /* ZOQHOOKS_H */
