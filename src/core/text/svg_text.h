// Text and numbers as the program's SVG pictures write them.
#pragma once
#include <string>

// A coordinate or value in a drawing, with two decimals.
std::string svg_number(double value);

// Text for an SVG element or attribute: &, <, > and " escaped, bytes that are not UTF-8 made
// U+FFFD (the picture declares UTF-8) and control characters, which cannot stand in XML 1.0,
// left out.
std::string svg_text(const std::string& text);
