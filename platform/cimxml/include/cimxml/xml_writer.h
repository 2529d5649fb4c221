// Writing CIM-XML documents with libxml2's text writer, which escapes
// markup characters in text and attributes.  Provider text is not always
// valid UTF-8 (BMC records keep raw bytes), and a single bad byte would
// make the whole document unreadable to its reader, so every text goes
// through xml_safe() first.
#ifndef CIMXML_XML_WRITER_H
#define CIMXML_XML_WRITER_H

#include <libxml/xmlwriter.h>

#include <string>
#include <string_view>

namespace cimxml {

// `text` with every byte sequence that is not valid UTF-8, and every
// character XML 1.0 does not allow (control characters other than tab, line
// feed and carriage return, U+FFFE, U+FFFF), replaced by U+FFFD.
std::string xml_safe(std::string_view text);

// A document being written into memory.  Elements must be closed in order;
// finish() closes what is still open and returns the text.  Every element
// gets an end tag, empty ones too: some clients (wbemcli) cannot read
// <IRETURNVALUE/>.
class Writer {
 public:
  // `declaration`: start with <?xml version="1.0" encoding="utf-8"?>.
  explicit Writer(bool declaration = true);
  ~Writer();
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  void start(const char* element);
  void end();
  void attribute(const char* name, std::string_view value);
  void text(std::string_view value);
  // An element holding only text: <name>value</name>.
  void element(const char* name, std::string_view value);
  std::string finish();

 private:
  xmlBufferPtr buffer_;
  xmlTextWriterPtr writer_;
  int depth_ = 0;  // elements open
};

}  // namespace cimxml

#endif  // CIMXML_XML_WRITER_H
