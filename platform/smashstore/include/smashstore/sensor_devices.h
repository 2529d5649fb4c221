/*
 * The devices that the sensor data records describe (main store): the fans,
 * the redundancy sets and the power supplies of the managed server.  The
 * store keeps no second description of them: each is a selection of the
 * compact_sdr and full_sdr rows (smashstore/sensor_sdr.h), so a device and
 * the sensors that watch it always agree.
 *
 * - Physical element type SMASH_PHY_ELEM_FAN: the rows of fan sensors (IPMI
 *   sensor type 04h, wherever they sit); other types select no rows.
 * - Redundancy sets: the compact rows of redundancy sensors (event/reading
 *   type 0Bh).
 * - Power supplies: one per instance of the power-supply entity (IPMI
 *   entity 10) that a sensor row names, in instance order, each named by the
 *   DeviceID text "10:<entity instance>:<n>", n its place in that order from
 *   1 (the number get_ps_from_db takes).
 */
#ifndef SMASHSTORE_SENSOR_DEVICES_H
#define SMASHSTORE_SENSOR_DEVICES_H

#include "smashstore/sensor_sdr.h"

#define SMASH_PHY_ELEM_FAN 2048

BMC_BEGIN_C

/* The rows of one physical element type, in store order, as
   db_get_all_full_sdrs and db_get_all_compact_sdrs hand them out. */
BMC_EXPORT int db_get_all_full_sdrs_by_phy_elem_type(DBHandle handle, int phy_elem_type, int *count,
                                                     full_sdr **rows) SMASHSTORE_NOEXCEPT;
BMC_EXPORT int db_get_all_compact_sdrs_by_phy_elem_type(DBHandle handle, int phy_elem_type,
                                                        int *count,
                                                        compact_sdr **rows) SMASHSTORE_NOEXCEPT;

/* The redundancy sets, one compact row each, in store order. */
BMC_EXPORT int db_get_all_redundancyset(DBHandle handle, int *count,
                                        compact_sdr **rows) SMASHSTORE_NOEXCEPT;

/* The power supplies' DeviceID texts: *list gets *count malloc'ed texts in
   one malloc'ed array (NULL when there is none); the caller frees each text
   and the array.  keys_only and reserved are not used.  0, or 1 when the
   store cannot be read. */
BMC_EXPORT int get_all_ps_from_db(char ***list, int *count, int keys_only,
                                  int reserved) SMASHSTORE_NOEXCEPT;

/* The DeviceID text of power supply number (its place from 1), malloc'ed
   into *device_id.  0, or 1 when there is no such supply or the store
   cannot be read. */
BMC_EXPORT int get_ps_from_db(char **device_id, int number) SMASHSTORE_NOEXCEPT;

BMC_END_C

#endif /* SMASHSTORE_SENSOR_DEVICES_H */
