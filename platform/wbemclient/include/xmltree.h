/*
 * libxmltree: reads a CIM-XML export message, the request a CIM server
 * sends to an indication listener, into the records of libwbemclient.
 *
 * The tree has a level for each part of the message, each NULL when the
 * document lacks it: the message (MESSAGE), its indications (one for each
 * ExportIndication call of a SIMPLEEXPREQ or MULTIEXPREQ, in order) and
 * each indication's instance (the NewIndication parameter's INSTANCE).
 */
#ifndef XMLTREE_H
#define XMLTREE_H

#include "bmc/export.h"
#include "wbemclient.h"

BMC_BEGIN_C

typedef struct XmlIndication {
  CIMInstance *instance;
  struct XmlIndication *next;
} XmlIndication;

typedef struct XmlMessage {
  char *id; /* the MESSAGE's ID */
  XmlIndication *indications;
} XmlMessage;

typedef struct XmlTree {
  XmlMessage *message;
} XmlTree;

/* Reads the document in text: a CIM-XML document, or an HTTP request
   carrying one (everything up to the blank line that ends its head is
   skipped).  NULL when the text is not well-formed XML whose root is CIM,
   or when memory runs out.  Nothing outside the text is ever read (no DTD,
   no external entity), and entities the document declares are not
   expanded. */
BMC_EXPORT XmlTree *parseXML(const char *text);
/* Frees the tree with everything in it; NULL is allowed. */
BMC_EXPORT void freeXML(XmlTree *tree);

BMC_END_C

#endif /* XMLTREE_H */
