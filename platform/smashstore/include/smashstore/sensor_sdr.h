/*
 * compact_sdr and full_sdr (main store): the BMC's sensor data records as
 * the sensor classes read them, one row per sensor (for a sensor-specific
 * discrete sensor, one row per state it can assert).  Both layouts share
 * their first 828 bytes.  Integers are 32-bit little endian, texts
 * NUL-terminated.
 *
 * The DeviceID text names the row: six dot-separated fields,
 * "<owner>.<sensor number>.<entity id>.<entity instance>.<event/reading type
 * in hex>.<state offset, 99 for the whole sensor>".
 */
#ifndef SMASHSTORE_SENSOR_SDR_H
#define SMASHSTORE_SENSOR_SDR_H

#include <stdint.h>

#include "smashstore/store.h"

BMC_BEGIN_C

typedef struct compact_sdr {
  char device_id[256];                     /*    0: key */
  uint8_t reserved0[4];                    /*  256 */
  int32_t owner_id;                        /*  260: number a, the sensor owner (0x20 the BMC) */
  int32_t owner_lun;                       /*  264: number b, the owner's LUN */
  int32_t sensor_number;                   /*  268 */
  int32_t entity_id;                       /*  272 */
  int32_t entity_instance;                 /*  276 */
  uint8_t reserved1[8];                    /*  280 */
  char sensor_text[256];                   /*  288: what the sensor watches, free text */
  int32_t ipmi_sensor_type;                /*  544 */
  int32_t cim_sensor_type;                 /*  548 */
  uint8_t reserved2[4];                    /*  552 */
  char other_sensor_type_description[128]; /*  556 */
  uint8_t reserved3[128];                  /*  684 */
  int32_t event_reading_type;              /*  812 */
  int32_t assertion_mask;                  /*  816 */
  int32_t deassertion_mask;                /*  820 */
  int32_t state_mask;                      /*  824: discrete states or readable thresholds */
  uint8_t reserved4[32];                   /*  828 */
  char sensor_name[256];                   /*  860 */
  uint8_t reserved5[2600];                 /* 1116 */
} compact_sdr;                             /* 3716 bytes */

typedef struct full_sdr {
  char device_id[256];                     /*    0: key */
  uint8_t reserved0[4];                    /*  256 */
  int32_t owner_id;                        /*  260 */
  int32_t owner_lun;                       /*  264 */
  int32_t sensor_number;                   /*  268 */
  int32_t entity_id;                       /*  272 */
  int32_t entity_instance;                 /*  276 */
  uint8_t reserved1[8];                    /*  280 */
  char sensor_text[256];                   /*  288 */
  int32_t ipmi_sensor_type;                /*  544 */
  int32_t cim_sensor_type;                 /*  548 */
  uint8_t reserved2[4];                    /*  552 */
  char other_sensor_type_description[128]; /*  556 */
  uint8_t reserved3[128];                  /*  684 */
  int32_t event_reading_type;              /*  812 */
  int32_t assertion_mask;                  /*  816 */
  int32_t deassertion_mask;                /*  820 */
  int32_t state_mask;                      /*  824: readable thresholds, bit 0 LNC ... 5 UNR */
  int32_t base_unit;                       /*  828 */
  int32_t analog_format;                   /*  832: 0 unsigned, 1 one's, 2 two's complement */
  int32_t rate_unit;                       /*  836 */
  int32_t linearization;                   /*  840 */
  uint8_t reserved4[4];                    /*  844 */
  int32_t m;                               /*  848 */
  uint8_t reserved5[4];                    /*  852 */
  int32_t b;                               /*  856 */
  uint8_t reserved6[4];                    /*  860 */
  int32_t exponents;                       /*  864: result exponent high nibble, B exponent low */
  uint8_t reserved7[4];                    /*  868 */
  int32_t nominal_reading;                 /*  872: raw readings from here on */
  int32_t normal_max;                      /*  876 */
  int32_t normal_min;                      /*  880 */
  int32_t max_reading;                     /*  884 */
  int32_t min_reading;                     /*  888 */
  int32_t upper_non_recoverable;           /*  892 */
  int32_t upper_critical;                  /*  896 */
  int32_t upper_non_critical;              /*  900 */
  int32_t lower_non_recoverable;           /*  904 */
  int32_t lower_critical;                  /*  908 */
  int32_t lower_non_critical;              /*  912 */
  uint8_t reserved8[16];                   /*  916 */
  char sensor_name[256];                   /*  932 */
  uint8_t reserved9[2600];                 /* 1188 */
} full_sdr;                                /* 3788 bytes */

/* Every row in store order, in one allocation the caller frees with free();
   0 with *count 0 and no rows when the table is empty. */
BMC_EXPORT int db_get_all_compact_sdrs(DBHandle handle, int *count,
                                       compact_sdr **rows) SMASHSTORE_NOEXCEPT;
BMC_EXPORT int db_get_all_full_sdrs(DBHandle handle, int *count,
                                    full_sdr **rows) SMASHSTORE_NOEXCEPT;

/* The row of one DeviceID; non-zero when there is none. */
BMC_EXPORT int db_get_compact_sdr(DBHandle handle, const char *device_id,
                                  compact_sdr **row) SMASHSTORE_NOEXCEPT;
BMC_EXPORT int db_get_full_sdr(DBHandle handle, const char *device_id,
                               full_sdr **row) SMASHSTORE_NOEXCEPT;

BMC_END_C

#endif /* SMASHSTORE_SENSOR_SDR_H */
