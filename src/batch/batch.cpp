// The verb table and the dispatch: the verbs' names and summaries, the near-miss of a misspelt
// verb, the guards every verb's options get, and running a verb with its messages and exit status.
#include <algorithm>
#include <cerrno>
#include <iostream>
#include <utility>
#include <vector>

#include "batch/batch.h"

namespace {

struct Verb {
  const char* name;
  const char* summary;
  Verb_action (*define)(CLI::App& app);
};

const Verb verbs[] = {
#define DRAVELKORN_VERB(name, summary) {#name, summary, define_##name##_verb},
#include "batch/verb_list.h"
#undef DRAVELKORN_VERB
};

const Verb* find_verb(std::string_view word) {
  for (const Verb& verb : verbs) {
    if (word == verb.name) return &verb;
  }
  return nullptr;
}

const char* current_verb = "";

// CLI11's messages name the verb as "dravelkorn VERB"; the program's prefix comes first.
int report(int status, const std::string& message) {
  std::cout.flush();
  std::cerr << "dravelkorn: " << message << '\n';
  return status;
}

}  // namespace

void fail_usage(std::string message) { throw Batch_error{exit_usage, std::move(message)}; }
void fail_file(std::string message) { throw Batch_error{exit_file, std::move(message)}; }

void warn(const std::string& message) {
  std::cout.flush();
  std::cerr << "dravelkorn: " << current_verb << ": " << message << '\n';
}

bool is_verb_name(std::string_view word) { return find_verb(word) != nullptr; }

namespace {

// Edits (a letter inserted, left out, changed, or two neighbours swapped) that turn a into b.
std::size_t edit_distance(std::string_view a, std::string_view b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

}  // namespace

std::string verb_near(std::string_view word) {
  if (word.empty() || word.size() > 16) return {};
  std::string lower;
  for (const char c : word) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter && !(c >= '0' && c <= '9')) return {};
    lower += letter && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  if (!(lower[0] >= 'a' && lower[0] <= 'z')) return {};
  // One edit in a short word, two from five letters on.
  const std::size_t allowed = lower.size() >= 5 ? 2 : 1;
  std::string best;
  std::size_t best_distance = allowed + 1;
  for (const Verb& verb : verbs) {
    const std::size_t distance = edit_distance(lower, verb.name);
    if (distance < best_distance) {
      best = verb.name;
      best_distance = distance;
    }
  }
  return best;
}

std::string verb_help_lines() {
  std::string text;
  for (const Verb& verb : verbs) {
    std::string name = verb.name;
    name.resize(9, ' ');
    text += "  " + name + verb.summary + '\n';
  }
  return text;
}

namespace {

// The verb's long option names, --help included.
std::vector<std::string> long_option_names(const CLI::App& app) {
  std::vector<std::string> names;
  for (const CLI::Option* option : app.get_options()) {
    for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
  }
  return names;
}

// The option a word names: --NAME or --NAME=VALUE.
const CLI::Option* option_named(const CLI::App& app, std::string_view word) {
  if (word.substr(0, 2) != "--") return nullptr;
  const std::string name(word.substr(
      2, word.find('=') == std::string_view::npos ? std::string_view::npos : word.find('=') - 2));
  for (const CLI::Option* option : app.get_options()) {
    for (const std::string& long_name : option->get_lnames()) {
      if (long_name == name) return option;
    }
  }
  return nullptr;
}

// Every value-taking option (and the file argument) refuses an empty value and a value that
// names an option of the verb: `-o --merge` would otherwise write a file named --merge and
// merge nothing. A file of such a name is given as ./--merge.
void guard_option_values(CLI::App& app) {
  const std::vector<std::string> names = long_option_names(app);
  for (CLI::Option* option : app.get_options()) {
    if (option->get_items_expected_max() == 0) continue;  // a flag
    option->check(CLI::Validator(
        [names](std::string& value) -> std::string {
          if (value.empty()) return "an empty value";
          if (value.substr(0, 2) != "--") return {};
          const std::string name = value.substr(0, value.find('='));
          for (const std::string& known : names) {
            if (known == name) {
              return "'" + value + "' names an option, not a value (give ./" + value +
                     " for a file of that name)";
            }
          }
          return {};
        },
        ""));
  }
}

// A flag takes no value: --merge=false must not merge, nor be read as anything but an error.
void refuse_flag_values(const CLI::App& app, int argc, char** argv) {
  for (int i = 2; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (word == "--") break;
    if (word.find('=') == std::string_view::npos) continue;
    const CLI::Option* option = option_named(app, word);
    if (option != nullptr && option->get_items_expected_max() == 0) {
      fail_usage(std::string(word.substr(0, word.find('='))) + " is a flag and takes no value: '" +
                 std::string(word) + "'");
    }
  }
}

}  // namespace

int run_verb(int argc, char** argv) {
  const Verb& verb = *find_verb(argv[1]);
  current_verb = verb.name;
  CLI::App app{verb.summary, std::string("dravelkorn ") + verb.name};
  app.set_help_flag("-h,--help", "print this help and exit");
  // Options are -x and --name on every system: a file name that starts with a slash is a file
  // name, never a Windows-style /option.
  app.allow_windows_style_options(false);
  app.get_formatter()->column_width(28);
  try {
    const Verb_action action = verb.define(app);
    guard_option_values(app);
    refuse_flag_values(app, argc, argv);
    try {
      app.parse(argc - 1, argv + 1);
    } catch (const CLI::Success&) {
      write_standard_output(app.help());
      return exit_success;
    } catch (const CLI::ParseError& error) {
      return report(exit_usage, std::string(verb.name) + ": " + error.what() + " (see dravelkorn " +
                                    verb.name + " --help)");
    }
    const int status = action();
    // What is still buffered goes out now; a full disk or a closed pipe is a failure.
    errno = 0;
    std::cout.flush();
    if (!std::cout) fail_standard_output(errno);
    return status;
  } catch (const Batch_error& error) {
    return report(error.status, std::string(verb.name) + ": " + error.message);
  }
}
