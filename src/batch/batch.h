// Batch use: one verb per job on the command line (dravelkorn VERB FILE [options]), with no
// screens and no prompts, on the same core functions as the menu.
//
// Adding a verb takes one new file and one line:
//   1. src/batch/NAME_verb.cpp defines `Verb_action define_NAME_verb(CLI::App& app)`, which
//      adds the verb's options to app (name, description and --help are set already) and
//      returns the action that runs after a successful parse. The action returns the exit
//      status, or throws Batch_error (see fail_usage and fail_file).
//   2. One DRAVELKORN_VERB(NAME, "summary") line in src/batch/verb_list.h.
// CMake takes every src/batch/*_verb.cpp into the library by itself.
//
// What the verbs share, by the banners below: the dispatch in batch.cpp, the options in
// options.cpp, the command-line values in values.cpp, the data set and the output files in
// data_set_files.cpp, the JSON in json/json_text.cpp. The crystal a verb is told of (symmetry
// and cell) is chosen in crystal_choice.h; each verb's JSON document is built in json/.
#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "components/component_edit.h"
#include "components/overlap_twin.h"
#include "data_set/data_set.h"
#include "hklf5/file_form.h"
#include "twin/twin_analysis.h"

// Exit statuses of a verb.
inline constexpr int exit_success = 0;
inline constexpr int exit_usage = 1;  // an option, value or argument the verb cannot take
inline constexpr int exit_file = 2;   // a file that cannot be read or written, or a refusal

// Thrown by a verb to stop with a one-line message on standard error ("dravelkorn: " first).
struct Batch_error {
  int status;
  std::string message;
};
[[noreturn]] void fail_usage(std::string message);
[[noreturn]] void fail_file(std::string message);
// A line on standard error that does not stop the verb ("dravelkorn: VERB: " first).
void warn(const std::string& message);

using Verb_action = std::function<int()>;

#define DRAVELKORN_VERB(name, summary) Verb_action define_##name##_verb(CLI::App& app);
#include "batch/verb_list.h"
#undef DRAVELKORN_VERB

// Whether the word is a verb's name; only these exact words are (a file of that name is
// opened as ./NAME).
bool is_verb_name(std::string_view word);

// The verb a misspelt word most likely means ("stat" gives "stats"): a word of letters and
// digits, starting with a letter, within one edit of a verb's name (two from five letters on;
// case aside). Empty when no verb is that near.
std::string verb_near(std::string_view word);

// Runs the verb argv[1] with the arguments after it and gives the exit status. Messages go to
// standard error, --help to standard output.
int run_verb(int argc, char** argv);

// The verbs and their summaries, for the program's --help.
std::string verb_help_lines();

// --- Options that several verbs share, with the same names and meaning everywhere ---

// The data file, a positional argument; "-" reads standard input.
CLI::Option* add_input_argument(CLI::App& app, std::string& file_name, const std::string& what);
// -p/--point-group: a symbol such as 4/mmm, -3m1, m-3m, or a number 1 to 37.
CLI::Option* add_point_group_option(CLI::App& app, std::string& text);
// --cell a b c alpha beta gamma, or --ins FILE (a CELL line or CIF _cell_ items): one or the
// other.
struct Cell_options {
  CLI::Option* cell;
  CLI::Option* ins;
};
Cell_options add_cell_options(CLI::App& app, std::vector<double>& cell, std::string& ins_file);
// -o/--output: the file to write; "-" writes standard output.
CLI::Option* add_output_option(CLI::App& app, std::string& file_name);
CLI::Option* add_json_flag(CLI::App& app, bool& json);
// --strict: reading that stopped before the end of the data is an error.
CLI::Option* add_strict_flag(CLI::App& app, bool& strict);

// --hklf 4|5: the form the file is read in, where its data would decide otherwise (0 when
// the option is not given).
CLI::Option* add_hklf_option(CLI::App& app, int32_t& form);
// The reflection file of the verbs that report on one (info, stats, quality).
CLI::Option* add_reflection_file_argument(CLI::App& app, std::string& file_name);
// --json, --strict and --hklf, in this order: the flags of every verb that reads a reflection
// file and reports on it.
void add_report_flags(CLI::App& app, bool& json, bool& strict, int32_t& form);

// --overload VALUE (the intensity at or above which a line is an overload; default 999999)
// and --keep-overloads.
struct Overload_options {
  float marker = default_overload_marker;
  bool keep = false;
};
void add_overload_options(CLI::App& app, Overload_options& options);
// On a list in file order: the overloads counted, named in a warning (their line numbers) and,
// unless kept, taken out of the list (into `taken` where given).
Overload_report set_aside_overloads(Data_set& data, const Overload_options& options,
                                    const std::string& file_name, Data_set* taken = nullptr);
// "1 overload (intensity at or above 999999): line 1927", the first 20 lines named.
std::string overload_text(const Overload_report& report);
// The report as JSON: marker, reflections, lines, kept.
nlohmann::ordered_json overload_json(const Overload_report& report, bool kept);

// --- Values written on the command line ---

// A point group by its symbol (as the point group list shows it, blanks left out) or its
// number 1 to 37; anything else is a usage error naming the option and the value.
int32_t parse_point_group(std::string_view text);
// A whole number in 32 bits; a usage error naming `what` otherwise.
int32_t parse_integer(std::string_view text, std::string_view what);
// Nine integers separated by blanks or commas, row by row ("m1 ... m9", as SHELXL writes a
// matrix).
Index_matrix parse_matrix(std::string_view text, std::string_view what);
// "LEFT:RIGHT" split at the first colon; a usage error naming `what` without one.
std::pair<std::string, std::string> split_pair(std::string_view text, std::string_view what);
// Nine real numbers separated by blanks or commas, row by row; a usage error naming `what`
// otherwise. check_element, where given, sees each element read (its value and its text) and
// may refuse it with a usage error of its own.
Real_matrix parse_real_matrix(
    std::string_view text, std::string_view what,
    const std::function<void(double, std::string_view)>& check_element = nullptr);
// "R1" or "R1:R2" as the thresholds of a criterion of the given measure (R1 = R2 for one
// number); a usage error when they are no numbers or cannot be thresholds.
Overlap_criterion parse_overlap(std::string_view text, Overlap_measure measure);
// --law N:"m1 ... m9": the component N (1 or more) and its law of nine real numbers, none
// beyond +-1000, the law not singular.
Law_to_check parse_law_to_check(const std::string& text);
// --law of the search against a model: "m1 ... m9", or "N:m1 ... m9" as for HKLF 5 files.
Real_matrix parse_model_law(const std::string& text);

// --- JSON ---

// Miller indices as [h, k, l] and an index matrix as its nine elements row by row, as the
// reports' JSON writes them (nlohmann::json finds these for a plain assignment).
void to_json(nlohmann::ordered_json& json, const Miller_indices& indices);
void to_json(nlohmann::ordered_json& json, const Index_matrix& matrix);

// --- The data set ---

// The order a verb needs the list in: sorted as the menu holds it, or as the file lists the
// lines (the order in which line numbers can be counted).
enum class List_order { sorted, file };

// Reads the file ("-" for standard input) and sorts the list (unless asked for file order).
// A file that cannot be read, or holds no reflection, is fail_file. Where reading stopped
// early, or ended at a 0 0 0 line with data after it, is a warning on standard error; with
// strict, reading that stopped early (as the menu reports it) is fail_file.
Data_set load_reflections(const std::string& file_name, bool strict,
                          List_order order = List_order::sorted);

// The form of the loaded data (see hklf5/file_form.h), under --hklf when it is given (asked 4
// or 5; 0 when not). A form that cannot be taken is fail_file.
File_form form_of(const Data_set& data, int32_t asked);
// "HKLF 4" or "HKLF 5".
std::string form_name(const File_form& form);

// --- Output ---

// fail_file for standard output that could not be written, with the system's reason.
[[noreturn]] void fail_standard_output(int error_number);

// A usage error when the output file named by `option` is the input file itself and the verb
// would write another kind of file over it (an SVG over reflections, HKL lines over an FCF
// file). Standard input and output ("-") are no files here.
void refuse_output_over_input(const std::string& output, const std::string& input,
                              std::string_view option);

// Writes text to standard output and flushes it; fail_file with the reason when it did not all
// go out (a full disk, a closed pipe).
void write_standard_output(std::string_view text);

// Writes text to the named file as the save command replaces a file (all or nothing), or to
// standard output for "-". fail_file when it cannot.
void write_output(const std::string& file_name, const std::string& text);

// What the writing of an HKL file did that the user should know: a scaling coefficient other
// than 1, lines whose indices overflow their columns, lines with the indices 0 0 0.
void report_written(const std::string& output, float coefficient, int32_t lines_out_of_columns,
                    int32_t lines_with_component_out_of_column, int32_t lines_with_zero_indices);

// The JSON document a verb prints: its first field names the schema version.
inline constexpr int json_format_version = 1;
nlohmann::ordered_json json_document(std::string_view verb);
// A computed 32-bit value as a JSON number: the shortest decimal that reads back as the same
// float. Inf and NaN cannot be JSON numbers: the field is null, and object["undefined"][key]
// says why.
void put_real(nlohmann::ordered_json& object, const std::string& key, float value);
// A value that is not defined: each key null, then object["undefined"][key] the reason (the
// keys first, so that "undefined", where it is new, follows them).
void put_undefined(nlohmann::ordered_json& object, std::initializer_list<std::string> keys,
                   const std::string& reason);
// The form of the data: "form" ("HKLF 4" or "HKLF 5") and "labels" ("batches" or
// "components").
void put_form(nlohmann::ordered_json& document, const File_form& form);
// Component numbers with gaps in twin-component data: the warning on standard error and, with a
// document, "missing_component_numbers" (the numbers up to the largest that no line carries)
// and, where there are any, "component_gap_warning".
void warn_component_gaps(const Reflection_list* head, const File_form& form,
                         nlohmann::ordered_json* document = nullptr);
// The document as text, indented by two blanks per level, with a final line feed: every
// number as the shortest decimal that reads back as the same double (a float32 figure stored
// by put_real thus as the shortest decimal of the float), every string valid UTF-8, bytes that
// are not given as U+FFFD; replaced counts the strings that had such bytes.
std::string json_text(const nlohmann::ordered_json& document, int& replaced);
// The document on standard output (see write_standard_output); a warning on standard error
// when a text in it was not valid UTF-8.
void print_json(const nlohmann::ordered_json& document);
