// Within libClassWorks: the pieces of the alert delivery that its source
// files share (see AlertRecords.h for what it exports).

#ifndef INDICATIONS_ALERTDELIVERY_H
#define INDICATIONS_ALERTDELIVERY_H

#include <string>

#include "AlertRecords.h"

namespace alert {

// ConvertAlertToMail with the reason: "" when the mail record is ready,
// else why no mail can be sent.
std::string compose_mail(const AlertRecord &a, MailRecord *mail, uint8_t destination_selector,
                         uint8_t channel);

}  // namespace alert

#endif  // INDICATIONS_ALERTDELIVERY_H
