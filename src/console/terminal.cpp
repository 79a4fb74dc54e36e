// The terminal on Windows and on the other systems; the rest of the program is the same on
// both and works with UTF-8 text.
#include "console/terminal.h"

#include <cstdlib>
#include <iostream>
#include <streambuf>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>

#include <shellapi.h>

namespace {

std::string utf8_from_wide(const wchar_t* text, int length) {
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string result(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) {
    ::WideCharToMultiByte(CP_UTF8, 0, text, length, result.data(), size, nullptr, nullptr);
  }
  return result;
}

// Lines typed at a console, read as wide characters and handed on as UTF-8: the console's
// narrow reads give the local code page (or, with the UTF-8 code page, lose letters outside
// ASCII on older systems). Ctrl+Z at the start of a line ends the input, as it does for cmd.
class Console_input : public std::streambuf {
 public:
  explicit Console_input(HANDLE console) : console_(console) {}

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    wchar_t wide[1024];
    DWORD count = 0;
    if (!::ReadConsoleW(console_, wide, 1024, &count, nullptr) || count == 0) {
      return traits_type::eof();
    }
    if (wide[0] == 0x1a) return traits_type::eof();
    text_ = utf8_from_wide(wide, static_cast<int>(count));
    if (text_.empty()) return traits_type::eof();
    setg(text_.data(), text_.data(), text_.data() + text_.size());
    return traits_type::to_int_type(*gptr());
  }

 private:
  HANDLE console_;
  std::string text_;
};

}  // namespace

void use_utf8_arguments(int& argc, char**& argv) {
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) return;
  // Kept for the whole run, as argv is.
  static std::vector<std::string> texts;
  static std::vector<char*> pointers;
  texts.clear();
  for (int i = 0; i < count; ++i) texts.push_back(utf8_from_wide(wide[i], -1));
  ::LocalFree(wide);
  pointers.clear();
  for (std::string& text : texts) {
    // The length from WideCharToMultiByte counts the closing NUL; keep just the letters.
    if (!text.empty() && text.back() == '\0') text.pop_back();
    pointers.push_back(text.data());
  }
  pointers.push_back(nullptr);
  argc = count;
  argv = pointers.data();
}

void use_utf8_console() {
  ::SetConsoleOutputCP(CP_UTF8);
  ::SetConsoleCP(CP_UTF8);
  const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (input != INVALID_HANDLE_VALUE && ::GetConsoleMode(input, &mode)) {
    static Console_input console_input(input);
    std::cin.rdbuf(&console_input);
  }
}

void clear_terminal() {
  // cmd's own command; whether it ran is of no consequence.
  const int ignored = std::system("cls");
  (void)ignored;
}

#else

void use_utf8_arguments(int&, char**&) {}

void use_utf8_console() {}

void clear_terminal() {
  // The terminal's own clear command; whether it ran is of no consequence.
  const int ignored = std::system("clear");
  (void)ignored;
}

#endif
