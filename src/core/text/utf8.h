// UTF-8 for the texts the program writes into files that declare it (JSON, SVG): file names
// come from the command line as bytes and need not be UTF-8.
#pragma once

#include <string>
#include <string_view>

// Whether the text is well-formed UTF-8 (no overlong forms, no surrogates, nothing past
// U+10FFFF).
bool is_valid_utf8(std::string_view text);

// The text with each byte that is no part of a well-formed UTF-8 character replaced by U+FFFD,
// the replacement character.
std::string valid_utf8(std::string_view text);
