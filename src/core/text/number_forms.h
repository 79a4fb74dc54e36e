// The forms in which numbers appear on the screen and in the fixed columns of reflection
// files: shortest integers, shortest reals without a 0 before the point, and right-aligned
// fields that turn into asterisks when a value does not fit.
#pragma once

#include <cstdint>
#include <string>

// Digits, with a minus sign directly before them when negative.
std::string format_int(int32_t value);

// Rounded to d decimals (ties away from zero); no digit before the point below 1 in
// magnitude (.50, -.50); a negative value that rounds to zero keeps its sign (-.00);
// Inf, -Inf and NaN for the special values.
std::string format_real(float value, int decimals);

// Right-aligned in w columns; w asterisks when the value needs more than w characters.
void append_int_field(std::string& out, int32_t value, int width);
std::string format_int_field(int32_t value, int width);

// Right-aligned in w columns with d decimals, a 0 before the point below 1 in magnitude
// when the width leaves room for it; w asterisks when the value does not fit.
void append_real_field(std::string& out, float value, int width, int decimals);
std::string format_real_field(float value, int width, int decimals);

// The same two fields written at `field`, exactly w characters and no terminator, for writers
// that fill a line buffer.
void put_int_field(char* field, int32_t value, int width);
void put_real_field(char* field, float value, int width, int decimals);
