/*
 * The class record of CIM_Account and the account routines that the
 * account management service shares with the account class.
 */
#ifndef ACCOUNTS_ACCOUNTRECORD_H
#define ACCOUNTS_ACCOUNTRECORD_H

#include <cmpimacs.h>
#include <stdint.h>

#include "IpmiUsers.h"
#include "Utility.h"

BMC_BEGIN_C

#define ACCOUNT_TEXTS 256

/* One account: one listed user of the BMC. */
typedef struct AccountRecord {
  char SystemCreationClassName[256];     /* key: "CIM_SPComputerSystem" */
  char SystemName[256];                  /* key: the BMC's system name */
  char CreationClassName[256];           /* key: "CIM_Account" */
  char Name[256];                        /* key: "IPMI User-<id>" */
  char UserID[256];                      /* the user's name */
  char **UserPassword;                   /* NULL-ended texts, owned; only from a client's input */
  char *OrganizationName[ACCOUNT_TEXTS]; /* NULL-ended texts, owned */
  char ElementName[256];                 /* the user's name */
  uint16_t RequestedState;               /* 12 */
  uint16_t EnabledState;                 /* 2 enabled with IPMI messaging, else 3 */
  int32_t PasswordExpiration;            /* days; 99999: never */
  uint8_t user_id;   /* the user id; bit 7 with a 17- to 20-character password */
  uint8_t privilege; /* the privilege limit (bits 3..0 of the access byte) */
  uint16_t UserPasswordEncryptionAlgorithm;
  char OtherUserPasswordEncryptionAlgorithm[64];
  uint32_t UserPasswordEncoding;
  uint8_t enabled; /* the user-enable bit as read; changes keep it */
} AccountRecord;

/* Completes a record from its user: 0, or -1 when memory runs out. */
BMC_EXPORT int PH_Fill_Account(AccountRecord *record, const IPMIUserEntry *entry);

/* Frees count records, their texts (passwords wiped first) and the array. */
BMC_EXPORT void PH_Clean_Account(AccountRecord **records, int count);

/* The account of the key values Name, SystemCreationClassName,
   CreationClassName, SystemName; 0 with a new record, or -1. */
BMC_EXPORT int PH_Get_Account(AccountRecord **out, CMPIString **keys);

BMC_EXPORT CMPIObjectPath *PH_MakePath_Account(const CMPIBroker *broker, const CMPIContext *context,
                                               const CMPIObjectPath *request,
                                               const AccountRecord *record, CMPIStatus *status);

/* The record of a CreateAccount template: its UserID (a valid user name),
   the keys and its UserPassword array (the first element a password of 1
   to 20 characters).  0, or -1. */
BMC_EXPORT int PH_Fill_Account_Struct_from_CMPI_Inst(AccountRecord *record,
                                                     const CMPIInstance *account_template);

/* Takes the changed UserID and UserPassword of a modify into the record and
   sets the matching flag; 0, or -1 for a value that is not a valid user
   name or password array, or when memory runs out. */
BMC_EXPORT int PH_Fill_Account_Struct_for_MI(AccountRecord *record, const DefaultList *changes,
                                             int *password_flag, int *name_flag);

/* Enables (2) or disables (3) the account's user; 0 or -1 (also for the
   last enabled user with the Administrator privilege, who stays enabled). */
BMC_EXPORT int PH_RequestStateChange(const CMPIBroker *broker, const CMPIObjectPath *account,
                                     uint32_t state);

BMC_END_C

#endif /* ACCOUNTS_ACCOUNTRECORD_H */
