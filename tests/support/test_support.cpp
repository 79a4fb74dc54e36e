// Test helpers of the console, batch and program tests.
#include "test_support.h"

#ifdef _WIN32
#include <windows.h>

#include <process.h>
#else
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "console/menu.h"

// The callback keeps this and writes to its out stream, so the object has to stay where it was
// constructed while console is in use.
Scripted_console::Scripted_console(const std::string& input)
    : in(input),
      console(
          in, out, [this] { out << clear_marker << '\n'; }, err) {}

// Only Program_stop is turned into a status and a message; another exception leaves the function
// and reaches the test.
Run_result run_in_process(const std::string& input_file_name, const std::string& answers) {
  Scripted_console scripted(answers);
  Run_result result;
  try {
    result.status = run_program(scripted.console, input_file_name);
  } catch (const Program_stop& stop) {
    result.status = stop.status;
    result.err = stop.message;
  }
  // The notes go in front of a stop message already stored, and are the whole of err when the
  // program returned normally.
  result.err.insert(0, scripted.err.str());
  result.out = scripted.screen();
  return result;
}

#ifdef _WIN32

namespace {

// A command line argument as the C runtime splits the line again: in double quotes, with the
// backslashes before a quote doubled.
std::wstring quoted_argument(const std::wstring& argument) {
  std::wstring text = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are held back until the next character shows their role. Before a quote, n of
    // them become 2n + 1, the last one escaping the quote: one backslash and a quote come out as
    // three backslashes and a quote. Before other characters their number stays the same.
    text.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    text.push_back(c);
  }
  // The closing quote follows, so trailing backslashes are doubled; an argument ending in one
  // would otherwise escape that quote and run into the next argument.
  text.append(2 * backslashes, L'\\');
  text.push_back(L'"');
  return text;
}

// The TRUE in the security attributes marks the handle inheritable, without which the child could
// not use it as a standard stream. Writing starts from an empty file, reading needs an existing
// one.
HANDLE inheritable_file(const std::filesystem::path& path, bool write) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return ::CreateFileW(path.c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                       write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The program writes its lines with CR LF on Windows; the tests compare them in LF form.
std::string without_carriage_returns(const std::string& text) {
  std::string result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    result.push_back(text[i]);
  }
  return result;
}

}  // namespace

// cls is a command of cmd, which the C runtime's system() finds through COMSPEC: for the run,
// COMSPEC names a stub shell that writes the clear marker, as the stub clear does elsewhere.
Run_result run_executable(const std::filesystem::path& program,
                          const std::vector<std::string>& arguments, const std::string& answers,
                          const std::filesystem::path& work_dir) {
  const std::filesystem::path io_dir = work_dir / ".io";
  std::filesystem::create_directories(io_dir);
  { std::ofstream(io_dir / "stdin", std::ios::binary) << answers; }
  const std::filesystem::path binary = std::filesystem::absolute(program).make_preferred();
  std::wstring command_line = quoted_argument(binary.wstring());
  for (const std::string& argument : arguments) {
    command_line += L' ';
    // The argument's bytes are read as UTF-8 here, not in the system's code page.
    command_line += quoted_argument(
        std::filesystem::path(std::u8string(argument.begin(), argument.end())).wstring());
  }
  const HANDLE in = inheritable_file(io_dir / "stdin", false);
  const HANDLE out = inheritable_file(io_dir / "stdout", true);
  const HANDLE err = inheritable_file(io_dir / "stderr", true);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process{};
  wchar_t saved_comspec[MAX_PATH] = L"";
  // COMSPEC is changed in this process because the child, started with a null environment block,
  // gets a copy of this process's environment.
  const bool had_comspec = ::GetEnvironmentVariableW(L"COMSPEC", saved_comspec, MAX_PATH) > 0;
  ::SetEnvironmentVariableW(L"COMSPEC",
                            std::filesystem::absolute(DRAVELKORN_STUB_SHELL).wstring().c_str());
  // Under wine on a busy machine a start now and then fails for a moment; it is tried again
  // before the run counts as failed, and the reason is kept for the test's message.
  BOOL started = FALSE;
  DWORD start_error = 0;
  // Up to five attempts with half a second between them, so a lasting failure costs at least two
  // seconds.
  for (int attempt = 0; attempt < 5 && !started; ++attempt) {
    if (attempt > 0) ::Sleep(500);
    // The command line is passed as a writable buffer, which CreateProcessW requires, and the TRUE
    // lets the child inherit the three handles.
    started = ::CreateProcessW(binary.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0,
                               nullptr, work_dir.wstring().c_str(), &startup, &process);
    // Read at once, before a later call can replace the thread's last error.
    if (!started) start_error = ::GetLastError();
  }
  ::SetEnvironmentVariableW(L"COMSPEC", had_comspec ? saved_comspec : nullptr);
  Run_result result;
  if (started) {
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exit_code = 0;
    ::GetExitCodeProcess(process.hProcess, &exit_code);
    result.status = static_cast<int>(exit_code);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
  }
  ::CloseHandle(in);
  ::CloseHandle(out);
  ::CloseHandle(err);
  result.out = without_carriage_returns(read_file(io_dir / "stdout"));
  result.err = without_carriage_returns(read_file(io_dir / "stderr"));
  if (!started)
    result.err += "(the program could not be started: error " + std::to_string(start_error) + ")\n";
  std::filesystem::remove_all(io_dir);
  return result;
}

#else

namespace {

std::filesystem::path stub_clear_dir() {
  // The static is built on the first call and reused by later runs; the process id in the name
  // keeps test processes running at the same time apart.
  static const std::filesystem::path dir = [] {
    const std::filesystem::path d =
        std::filesystem::temp_directory_path() / ("dravelkorn-stub-" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    std::ofstream(d / "clear") << "#!/bin/sh\necho '" << clear_marker << "'\n";
    std::filesystem::permissions(d / "clear", std::filesystem::perms::owner_all);
    return d;
  }();
  return dir;
}

}  // namespace

Run_result run_executable(const std::filesystem::path& program,
                          const std::vector<std::string>& arguments, const std::string& answers,
                          const std::filesystem::path& work_dir) {
  const std::filesystem::path io_dir = work_dir / ".io";
  std::filesystem::create_directories(io_dir);
  { std::ofstream(io_dir / "stdin") << answers; }
  const std::string path_value =
      stub_clear_dir().string() + ":" +
      (std::getenv("PATH") != nullptr ? std::getenv("PATH") : "/usr/bin:/bin");
  const pid_t child = ::fork();
  if (child == 0) {
    // The child leaves by _exit, so that it does not flush stdio buffers or run exit handlers
    // copied from the test process. Relative paths used below are resolved from work_dir once this
    // succeeds.
    if (::chdir(work_dir.c_str()) != 0) ::_exit(127);
    const int in = ::open((io_dir / "stdin").c_str(), O_RDONLY);
    const int out = ::open((io_dir / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open((io_dir / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::setenv("PATH", path_value.c_str(), 1);
    std::vector<char*> argv;
    std::string binary = program.string();
    argv.push_back(binary.data());
    // execv takes pointers to writable characters, so the strings are copied; copies must not
    // change after the pointers are taken.
    std::vector<std::string> copies = arguments;
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(binary.c_str(), argv.data());
    ::_exit(127);
  }
  int wait_status = 0;
  ::waitpid(child, &wait_status, 0);
  Run_result result;
  // A child ended by a signal gets 128 plus the signal's number, as in a shell: signal 11 gives
  // 139, while a normal exit with 3 gives 3.
  result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
  result.out = read_file(io_dir / "stdout");
  result.err = read_file(io_dir / "stderr");
  std::filesystem::remove_all(io_dir);
  return result;
}

#endif

Run_result run_binary(const std::vector<std::string>& arguments, const std::string& answers,
                      const std::filesystem::path& work_dir) {
  return run_executable(DRAVELKORN_BINARY, arguments, answers, work_dir);
}
