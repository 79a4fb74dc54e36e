// Numbers in free form, as the batch verbs' reports, the plot and the messages write them:
// fixed decimals or significant digits, of any magnitude (a cell edge of 1e200 is written in
// full, not cut at a buffer's end). The screens of the menu and the fixed columns of the files
// have their own forms (text/number_forms.h).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// With d decimals, rounded from the exact binary value (as printf's %.*f).
std::string fixed_text(double value, int decimals);
// The same, with no minus sign before a value that rounds to zero ("0.0000", not "-0.0000").
std::string fixed_text_unsigned_zero(double value, int decimals);
// With the given significant digits, fixed or with an exponent, whichever is shorter, and
// without trailing zeros (as printf's %.*g).
std::string general_text(double value, int digits = 6);
// The text right-aligned in a column of `width`, with one blank before it at least (a column
// of a table whose neighbours must not touch).
std::string right_aligned(std::string_view text, std::size_t width);
// Blanks before the text up to `width` characters, none before a longer one (printf's %9s).
std::string padded(std::string_view text, std::size_t width);
