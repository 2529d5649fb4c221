// The response writer (see xml_writer.h).

#include "cimxml/xml_writer.h"

#include <new>

namespace cimxml {

namespace {

const xmlChar* x(const char* s) { return reinterpret_cast<const xmlChar*>(s); }

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// The characters XML 1.0 admits. The others cannot be written even as a numeric reference, so a
// single one, say a 0x01 in a provider's string, would make the whole response unreadable to a
// conforming parser.
bool allowed(char32_t c) {
  if (c < 0x20) return c == 0x09 || c == 0x0A || c == 0x0D;
  if (c >= 0xD800 && c <= 0xDFFF) return false;
  return c != 0xFFFE && c != 0xFFFF && c <= 0x10FFFF;
}

// Length of the UTF-8 sequence at `s` and its code point; 0 when invalid.
std::size_t decode(std::string_view s, char32_t* out) {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  // Reads the first byte unchecked, so `s` must not be empty; xml_safe() calls this only while
  // text is left.
  unsigned char lead = b(0);
  std::size_t length;
  char32_t c;
  if (lead < 0x80) {
    *out = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    c = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    c = lead & 0x07;
  } else {
    return 0;
  }
  if (s.size() < length) return 0;
  // Each following byte adds six bits: E2 82 AC starts with 0x2, becomes 0x82, then 0x20AC.
  for (std::size_t i = 1; i < length; ++i) {
    if ((b(i) & 0xC0) != 0x80) return 0;
    c = (c << 6) | (b(i) & 0x3F);
  }
  // Overlong forms and values beyond Unicode are invalid.
  static constexpr char32_t kMinimum[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kMinimum[length] || c > 0x10FFFF) return 0;
  *out = c;
  return length;
}

}  // namespace

std::string xml_safe(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    char32_t c = 0;
    std::size_t length = decode(text, &c);
    if (length == 0) {
      out += kReplacement;
      // Only one byte is dropped, so decoding resumes at the next one and a good character after a
      // broken sequence survives: E2 82 41 gives two replacements and then "A".
      text.remove_prefix(1);
      continue;
    }
    if (allowed(c))
      out.append(text.substr(0, length));
    else
      out += kReplacement;
    text.remove_prefix(length);
  }
  return out;
}

Writer::Writer(bool declaration) : buffer_(xmlBufferCreate()), writer_(nullptr) {
  if (buffer_) writer_ = xmlNewTextWriterMemory(buffer_, 0);
  if (!writer_) {
    // The destructor does not run when a constructor throws, so the buffer is released here.
    if (buffer_) xmlBufferFree(buffer_);
    throw std::bad_alloc();
  }
  if (declaration) xmlTextWriterStartDocument(writer_, "1.0", "utf-8", nullptr);
}

Writer::~Writer() {
  xmlFreeTextWriter(writer_);
  xmlBufferFree(buffer_);
}

void Writer::start(const char* element) {
  xmlTextWriterStartElement(writer_, x(element));
  ++depth_;
}

void Writer::end() {
  // Writes a separate end tag even for an element without content, never the short form.
  xmlTextWriterFullEndElement(writer_);
  --depth_;
}

void Writer::attribute(const char* name, std::string_view value) {
  std::string safe = xml_safe(value);
  // xml_safe() has replaced any NUL byte, so the C string carries the whole value.
  xmlTextWriterWriteAttribute(writer_, x(name), x(safe.c_str()));
}

void Writer::text(std::string_view value) {
  std::string safe = xml_safe(value);
  xmlTextWriterWriteString(writer_, x(safe.c_str()));
}

void Writer::element(const char* name, std::string_view value) {
  start(name);
  text(value);
  end();
}

std::string Writer::finish() {
  while (depth_ > 0) end();
  xmlTextWriterEndDocument(writer_);
  // The writer keeps output of its own until flushed; the buffer is complete only after this.
  xmlTextWriterFlush(writer_);
  return std::string(reinterpret_cast<const char*>(xmlBufferContent(buffer_)),
                     static_cast<std::size_t>(xmlBufferLength(buffer_)));
}

}  // namespace cimxml
