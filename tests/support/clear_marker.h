// The line that stands for a cleared screen in the screens the tests compare.
#pragma once

// What the stub clear command (or stub shell) and the in-process clear action both write.
inline constexpr const char* clear_marker = "<<clear>>";
