// Seeded random sessions: random twinned data sets driven through random menu commands with
// valid and odd answers. After every command the list invariants must hold and the count
// must agree with the nodes; the same answers replayed through the whole menu loop must give
// the same data set. Also round trips through the saved file and through the FCF conversion.
//
// DRAVELKORN_SESSIONS and DRAVELKORN_SESSION_SEED run more sessions, or others.
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "components/component_edit.h"
#include "console/component_commands.h"
#include "console/fcf_command.h"
#include "console/menu.h"
#include "console/merge_command.h"
#include "console/point_group_command.h"
#include "console/reload_command.h"
#include "console/save_command.h"
#include "console/statistics_command.h"
#include "fcf/fcf.h"
#include "hklf5/hklf5_format.h"
#include "hklf5/hklf5_reader.h"
#include "hklf5/hklf5_writer.h"
#include "list/sort.h"
#include "list_check.h"
#include "symmetry/point_group_table.h"
#include "test_support.h"
#include "text/number_forms.h"

namespace {

namespace fs = std::filesystem;

// An unset variable gives the fallback. Text that does not start with a number reads as 0, which
// as a session count means that the loop runs no session at all.
uint32_t environment_number(const char* name, uint32_t fallback) {
  const char* value = std::getenv(name);
  return value != nullptr ? static_cast<uint32_t>(std::strtoul(value, nullptr, 10)) : fallback;
}

// The whole test input comes from one engine, so a seed repeats a session under the same compiler
// and standard library. Adding, removing or reordering a draw changes everything drawn after it,
// and a known seed then stands for another session.
class Random {
 public:
  explicit Random(uint32_t seed) : engine_(seed) {}
  // Both ends are included, and low must not exceed high.
  int32_t between(int32_t low, int32_t high) {
    return std::uniform_int_distribution<int32_t>(low, high)(engine_);
  }
  bool chance(double p) { return std::uniform_real_distribution<double>(0.0, 1.0)(engine_) < p; }
  // The list must not be empty, or the upper bound would be -1. The result refers into the list;
  // callers that pass a temporary vector have to use or copy it within the same expression.
  template <typename T>
  const T& pick(const std::vector<T>& items) {
    return items[static_cast<std::size_t>(between(0, static_cast<int32_t>(items.size()) - 1))];
  }

 private:
  std::mt19937 engine_;
};

// Index values near the 4-column limits now and then, small ones mostly.
int32_t random_index(Random& random) {
  if (random.chance(0.05)) return random.pick(std::vector<int32_t>{-999, -998, 9998, 9999});
  return random.between(-6, 6);
}

// Values are whole hundredths, so two decimals hold them. One in ten of the rest turns negative at
// a tenth of its size, 50.00 becoming -5.00. With the largest limit used here, 99999, the drawn
// integer reaches 9999900, which a float still holds exactly.
float random_value(Random& random, float largest) {
  if (random.chance(0.05)) return 0.0f;
  const float value =
      static_cast<float>(random.between(0, static_cast<int32_t>(largest * 100.0f))) / 100.0f;
  return random.chance(0.1) ? -value / 10.0f : value;
}

// A data set: spots that are symmetry equivalents of a few unique reflections under a random
// point group, a fifth of them overlap groups of 2 to 4 lines, components 0 to 12.
std::string random_data_set(Random& random, bool fit_columns) {
  const auto operations = point_group_operations(random.between(1, point_group_count));
  std::vector<Miller_indices> unique(static_cast<std::size_t>(random.between(1, 8)));
  for (Miller_indices& hkl : unique) {
    hkl = {random_index(random), random_index(random), random_index(random)};
    // Indices 0 0 0 would read as the closing line and cut the data set short.
    if (hkl.h == 0 && hkl.k == 0 && hkl.l == 0) hkl.l = 1;
  }
  const float largest = fit_columns ? 9999.0f : 99999.0f;
  std::string text;
  const int32_t spots = random.between(1, 40);
  for (int32_t spot = 0; spot < spots; ++spot) {
    const int32_t lines = random.chance(0.2) ? random.between(2, 4) : 1;
    for (int32_t line = 0; line < lines; ++line) {
      const Miller_indices picked = random.pick(unique);
      Miller_indices hkl = operations[static_cast<std::size_t>(
                               random.between(0, static_cast<int32_t>(operations.size()) - 1))] *
                           picked;
      if (hkl.h == 0 && hkl.k == 0 && hkl.l == 0) hkl.h = 1;
      const bool fits = hkl.h >= -999 && hkl.h <= 9999 && hkl.k >= -999 && hkl.k <= 9999 &&
                        hkl.l >= -999 && hkl.l <= 9999;
      // A symmetry operation can carry an index out of its four columns: 9999 negated needs five
      // characters. With fit_columns such a line gets plain indices instead. Without it the line
      // stays, and the session test skips a data set that cannot be read.
      if (fit_columns && !fits) hkl = {1, 2, 3};
      const bool closing = line == lines - 1;
      // Every line of a group but the last has a negative component, so a group of three may read
      // -4, -1, 2. A single spot is its own closing line. The closing component may be 0, the
      // others are at least 1 in size.
      const int32_t component = closing ? random.between(0, 12) : -random.between(1, 12);
      const float intensity = random_value(random, largest);
      const float sigma = random.chance(0.05) ? 0.0f : std::abs(random_value(random, 99.0f));
      append_hklf5_line(text, hkl, intensity, sigma, component);
    }
  }
  // Half of the data sets end without the closing line, so the reader has to accept the end of the
  // file as well.
  if (random.chance(0.5)) text += "   0   0   0    0.00    0.00   0\n";
  return text;
}

// Writes nine integers in one of five forms: blanks, commas, three rows, cut short by a slash, or
// with repeats. Now and then a line that is not all integers comes first. The text must hold
// enough lines for the dialogue to end with a regular matrix, or it would take later answers for
// elements.
std::string random_matrix_answer(Random& random) {
  std::vector<std::string> values;
  for (int i = 0; i < 9; ++i) {
    const int32_t value = random.chance(0.03) ? random.pick(std::vector<int32_t>{100000, -77777})
                                              : random.between(-2, 2);
    values.push_back(format_int(value));
  }
  std::string text;
  if (random.chance(0.15)) {
    text += random.pick(std::vector<std::string>{"1.0 0 0\n", "a b c\n", "1 2 x\n"});
  }
  const int form = random.between(0, 4);
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (form == 1 && i > 0)
      text += ',';
    else if (form == 2 && i % 3 == 0 && i > 0)
      text += '\n';
    else if (i > 0)
      text += ' ';
    // Four values and the slash are written. The five elements left are 0, the whole last row
    // among them, so this form is singular every time and gets the second matrix below.
    if (form == 3 && i == 4) {
      text += "/";
      break;
    }
    // Two equal neighbours become one repeat: 1 1 0 is written as 2*1 0. The bound of 8 keeps i +
    // 1 inside the list, and the extra step skips the value already covered.
    if (form == 4 && i < 8 && values[i] == values[i + 1]) {
      text += "2*" + values[i];
      ++i;
      continue;
    }
    text += values[i];
  }
  text += "\n";
  // A matrix with determinant 0 is asked for again: the elements the dialogue takes (those
  // after a slash are 0), and a regular matrix after a singular one.
  Index_matrix taken{};
  for (std::size_t i = 0; i < taken.size(); ++i) {
    if (!(form == 3 && i >= 4)) taken[i] = std::stoi(values[i]);
  }
  if (is_singular(taken)) text += "1 0 0 0 -1 0 0 0 1\n";
  return text;
}

// A quarter of the answers are odd ones: empty, blank, not a number, out of the usual range, or 90
// digits long, far more than an integer holds.
std::string random_number_answer(Random& random, std::vector<std::string> usual) {
  const std::vector<std::string> odd = {"",  "  ", "x", "123", "-1", "1.5", std::string(90, '7'),
                                        "q2"};
  return (random.chance(0.25) ? random.pick(odd) : random.pick(usual)) + "\n";
}

struct Command {
  char letter;
  std::string answers;
};

// Builds a letter and the lines its dialogue may ask for. Too few lines would end the input inside
// the command, which the session test counts as a failure, so a new prompt in a command needs a
// new answer here.
Command random_command(Random& random, const fs::path& dir, const fs::path& fcf, int32_t serial) {
  const char letters[] = "CTMDRAISFXEBZ";
  // The bound 12 is the last of the 13 letters and must follow any change to them. B and Z are no
  // commands and get no answers of their own.
  const char letter = letters[random.between(0, 12)];
  const std::vector<std::string> components = {"1", "2", "3", "0", "12", "-2"};
  std::string answers;
  switch (letter) {
    case 'C':
      answers = random_number_answer(random, {"16", "37", "2", "5", "23", "1", " 7", "0", "99"});
      break;
    case 'T':
    case 'M':
      answers = "\n";
      break;
    case 'D': {
      answers = random_number_answer(random, components);
      // Up to two replies that the dialogue should refuse come before one that starts with n, o, a
      // or c in either case.
      const int32_t wrong = random.between(0, 2);
      for (int32_t i = 0; i < wrong; ++i) {
        answers += random.pick(std::vector<std::string>{"x\n", "\n", " n\n"});
      }
      answers +=
          random.pick(std::vector<std::string>{"n\n", "O\n", "a\n", "c\n", "N\n", "Overlapping\n"});
      break;
    }
    case 'R':
      answers = random_number_answer(random, components) + random_number_answer(random, components);
      break;
    case 'I':
    case 'A':
      answers = random_number_answer(random, components) + random_matrix_answer(random) + "\n";
      break;
    case 'S':
      // The serial number starts again at 0 in each session and the replay uses the same names, so
      // the file may already exist when it is saved.
      answers = (dir / ("saved" + std::to_string(serial) + ".hkl")).string() + "\n\n";
      break;
    case 'F':
      answers =
          random.pick(std::vector<std::string>{fcf.string(), "", (dir / "none.fcf").string()}) +
          "\n\n";
      break;
    case 'X':
    case 'E':
      answers = random.pick(std::vector<std::string>{"y\n", "n\n", "\n", "yes\n"});
      // "yes" starts with y too, so both confirming answers are replaced.
      if (letter == 'E' && answers[0] == 'y') answers = "n\n";  // the session goes on
      break;
    default:
      break;
  }
  // A command may read a line fewer than offered (an early return): spare lines follow.
  return Command{letter, answers + "\n\n\n"};
}

struct Session_state {
  std::string input_file;
  Data_set data;
};

// Runs one command as the menu dispatches it; returns the lines of input it consumed.
std::string run_command(Session_state& s, const Command& command, bool& stopped) {
  Scripted_console scripted(command.answers);
  Console& console = scripted.console;
  stopped = false;
  try {
    switch (command.letter) {
      case 'C':
        change_point_group(console, s.data);
        break;
      case 'T':
        show_detailed_statistics(console, s.data);
        break;
      case 'M':
        merge_data(console, s.data);
        break;
      case 'D':
        delete_domain(console, s.data);
        break;
      case 'R':
        rename_domain(console, s.data);
        break;
      case 'A':
        add_inversion_twin(console, s.data);
        break;
      case 'I':
        transform_twin(console, s.data);
        break;
      case 'S':
        save_file(console, s.data);
        break;
      case 'F':
        fcf_to_hkl(console);
        break;
      case 'X':
        reload_file(console, s.input_file, s.data);
        break;
      case 'E':
        EXPECT_NE(console.ask_confirmation(), 'Y');
        break;
      default:
        break;
    }
  } catch (const Program_stop& stop) {
    // Only deleting the last reflection may end a session here.
    EXPECT_EQ(command.letter, 'D') << stop.message;
    EXPECT_EQ(stop.status, 0) << stop.message;
    stopped = true;
  }
  // The position is -1 once a read has run into the end of the input; then all answers count as
  // used. Otherwise the unread spare lines are cut off, since the menu loop would take them for
  // commands in the replay.
  const auto consumed = scripted.in.tellg();
  const std::size_t used =
      consumed < 0 ? command.answers.size() : static_cast<std::size_t>(consumed);
  return command.answers.substr(0, used);
}

// A row has nine values, the last on a line of its own, so rows cannot be read line by line.
// Intensities go up to 300000.5, wider than eight columns with two decimals, and zero rows leave a
// header alone.
std::string fcf_text(Random& random) {
  std::string text = "data_random\nloop_\n _refln_index_h\n _shelx_refinement_sigma\n";
  const int32_t rows = random.between(0, 6);
  for (int32_t r = 0; r < rows; ++r) {
    text += std::to_string(random.between(-20, 20)) + " 1 2 " +
            std::to_string(random.between(0, 300000)) + ".5 12.25 1 1 1\n 1\n";
  }
  return text;
}

TEST(RandomSessions, InvariantsHoldAfterEveryCommandAndTheMenuAgrees) {
  const uint32_t sessions = environment_number("DRAVELKORN_SESSIONS", 2000);
  const uint32_t first_seed = environment_number("DRAVELKORN_SESSION_SEED", 20261216);
  Temp_dir dir;
  for (uint32_t n = 0; n < sessions; ++n) {
    // A failing session can be run alone by setting DRAVELKORN_SESSION_SEED to the traced seed and
    // DRAVELKORN_SESSIONS to 1.
    const uint32_t seed = first_seed + n;
    SCOPED_TRACE("seed " + std::to_string(seed));
    Random random(seed);
    const fs::path input = dir.write("input.hkl", random_data_set(random, false));
    const fs::path fcf = dir.write("rows.fcf", fcf_text(random));
    Session_state state;
    state.input_file = input.string();
    // A first line beyond the columns leaves nothing to read: no session then.
    Read_result read = read_hklf5_file(state.input_file);
    if (!read.ok()) continue;
    state.data.take_over(std::move(read));
    // The program also sorts after reading at start-up, so the replay sets out from the same
    // order.
    state.data.sort();
    std::string script;
    bool stopped = false;
    const int32_t commands = random.between(1, 14);
    for (int32_t c = 0; c < commands && !stopped; ++c) {
      const Command command = random_command(random, dir.path(), fcf, c);
      script += std::string(1, command.letter) + "\n" + run_command(state, command, stopped);
      if (stopped) break;
      const std::string fault = check_list(state.data.head(), state.data.reflection_count());
      ASSERT_EQ(fault, "") << "after " << command.letter << " with answers:\n" << command.answers;
      ASSERT_EQ(count_nodes(state.data.head()), state.data.reflection_count());
      // A reload re-sorts only when confirmed, and adding refuses a negative number before
      // it sorts; after R the list may stand unsorted.
      const bool reloaded = command.letter == 'X' && command.answers[0] == 'y';
      // For A, the answer -2 is left out of the check, while 1 or x is followed by it.
      const bool added = command.letter == 'A' &&
                         !(command.answers[0] == '-' && std::isdigit(command.answers[1]) != 0);
      if (std::string("CDI").find(command.letter) != std::string::npos || reloaded || added) {
        ASSERT_EQ(check_sorted(state.data.head()), "") << "after " << command.letter;
      }
    }
    // The same answers through the real menu loop end in the same data set.
    const fs::path by_commands = dir.path() / "by_commands.hkl";
    const fs::path by_menu = dir.path() / "by_menu.hkl";
    if (!stopped) {
      Scripted_console save(by_commands.string() + "\n\n");
      save_file(save.console, state.data);
      // After a stop nothing is saved and the script ends with the deletion, so the replay has to
      // end there by itself with status 0.
      script += "S\n" + by_menu.string() + "\n\nE\ny\n";
    }
    const Run_result run = run_in_process(state.input_file, script);
    EXPECT_EQ(run.status, 0) << run.err;
    if (!stopped) {
      EXPECT_EQ(read_file(by_menu), read_file(by_commands));
    }
    // A file left from this seed could pass for the output of the next one.
    fs::remove(by_menu);
    fs::remove(by_commands);
    if (HasFatalFailure()) return;
  }
}

TEST(RandomSessions, EndOfInputAtEveryPromptStopsWithStatusTwo) {
  Random random(7);
  Temp_dir dir;
  const fs::path input = dir.write("input.hkl", random_data_set(random, true));
  const fs::path fcf = dir.write("rows.fcf", fcf_text(random));
  for (const char letter : std::string("CTMDRAISFXE")) {
    for (int repeat = 0; repeat < 4; ++repeat) {
      const Command command = random_command(random, dir.path(), fcf, repeat);
      if (command.letter != letter) {
        // Commands are drawn until the wanted letter comes up. Taking back the count makes it four
        // commands for each letter.
        --repeat;
        continue;
      }
      // Cut the command's answers after every line: wherever input ends, status 2.
      const std::vector<std::string> lines = split_lines(command.answers);
      // At least one line is missing in every run. If the command needs no more than it was given,
      // the input ends at the menu instead, and the status is still 2.
      for (std::size_t keep = 0; keep < lines.size(); ++keep) {
        std::string script = std::string(1, letter) + "\n";
        for (std::size_t i = 0; i < keep; ++i) script += lines[i] + "\n";
        const Run_result run = run_in_process(input.string(), script);
        if (run.status == 0) continue;  // D may end the program on the last reflection
        EXPECT_EQ(run.status, 2) << letter << " cut after " << keep << " lines";
        EXPECT_NE(run.err, "") << letter;
      }
    }
  }
}

TEST(RandomSessions, SavedDataSetsReadBackToTheSameList) {
  Temp_dir dir;
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Random random(seed);
    // The list is read from text, so its values are already rounded to the decimals of the file
    // and one more save loses nothing. The list read back is not sorted again, so the comparison
    // covers the order of the lines too.
    Test_list list(random_data_set(random, true));
    sort_reflections(list.head);
    const fs::path file = dir.path() / "round.hkl";
    const Save_outcome outcome = save_hklf5_file(file.string(), list.head, list.max_intensity);
    ASSERT_EQ(outcome.error, "");
    ASSERT_EQ(outcome.coefficient, 1.0f);
    Read_result back = read_hklf5_file(file.string());
    ASSERT_TRUE(back.ok()) << back.error;
    EXPECT_EQ(back.reflection_count, list.reflection_count);
    EXPECT_EQ(list_lines(back.head), list.lines());
  }
}

TEST(RandomSessions, FcfConversionReproducesItsRows) {
  Temp_dir dir;
  for (uint32_t seed = 1; seed <= 200; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Random random(seed);
    std::string fcf = "data_x\nloop_\n _refln_index_h\n _shelx_refinement_sigma\n";
    std::string expected;
    const int32_t rows = random.between(0, 30);
    for (int32_t r = 0; r < rows; ++r) {
      const int32_t h = random.between(-999, 9999);
      const int32_t k = random.between(-99, 99);
      const int32_t l = random.between(-99, 99);
      // The range runs from -999.99 to 99999.99, at most eight characters. Near the upper end
      // neighbouring floats lie about 0.008 apart, close enough for two decimals to come back
      // unchanged.
      const float intensity = static_cast<float>(random.between(-99999, 9999999)) / 100.0f;
      const float sigma = static_cast<float>(random.between(0, 99999)) / 100.0f;
      // Rows in free format, now and then split over two lines or separated by commas.
      const std::string separator = random.chance(0.3) ? "," : " ";
      // The separator after the intensity may be a line end, which splits the row. The four values
      // after sigma fill it up to nine and must not show in the output.
      fcf += std::to_string(h) + separator + std::to_string(k) + separator + std::to_string(l) +
             separator + format_real(intensity, 2) + (random.chance(0.3) ? "\n" : separator) +
             format_real(sigma, 2) + " 1.0 2.0 3.0 4.0\n";
      append_hklf5_line(expected, {h, k, l}, intensity, sigma, std::nullopt);
    }
    const fs::path input = dir.write("rows.fcf", fcf);
    // The name is the same for each seed, and an old output would break the check that no rows
    // means no file.
    fs::remove(input.string() + ".hkl");
    const Fcf_outcome outcome = convert_fcf_file(input.string(), input.string() + ".hkl");
    ASSERT_EQ(outcome.error, "");
    ASSERT_TRUE(outcome.marker_found);
    EXPECT_EQ(outcome.coefficient, 1.0f);
    EXPECT_EQ(outcome.rows, rows);
    // Without a row no file is written.
    EXPECT_EQ(fs::exists(input.string() + ".hkl"), rows > 0);
    if (rows > 0) {
      EXPECT_EQ(read_file(input.string() + ".hkl"), expected);
    }
  }
}

}  // namespace
