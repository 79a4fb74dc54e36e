/*
 * Formats numbers and repairs text to well-formed UTF-8 before escaping it byte by byte for SVG.
 */
#include "text/svg_text.h"

#include "text/number_text.h"
#include "text/utf8.h"

std::string svg_number(double value) { return fixed_text(value, 2); }

std::string svg_text(const std::string& text) {
  std::string out;
  for (const char c : valid_utf8(text)) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        // Without the cast, bytes from 0x80 up would be negative where char is signed, and
        // multi-byte characters would vanish; line breaks are dropped too.
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') out += c;
    }
  }
  return out;
}
