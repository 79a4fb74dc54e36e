// dravelkorn stats: the JSON figures agree with the T screen of a menu session at the screen's
// precision, the text is the T screen itself, and fcf2hkl writes what command F writes.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"
#include "text/number_forms.h"

namespace {

const std::filesystem::path example =
    std::filesystem::path(DRAVELKORN_SOURCE_DIR) / "examples" / "twin_2fold.hkl";

// The T screen of a menu session: the text after the clear that opens it, up to the prompt.
std::string t_screen(const std::string& out) {
  const std::string opening = std::string(clear_marker) + "\n\n TWIN COMPONENT 1";
  const std::size_t start = out.find(opening);
  const std::size_t end = out.find(" Press any key.", start);
  if (start == std::string::npos || end == std::string::npos) return {};
  return out.substr(start + std::string(clear_marker).size() + 2,
                    end - start - std::string(clear_marker).size() - 2);
}

// An Rmerge of 0/0 (no set of two equivalents) is null in JSON and 0.000 on the screen.
float value(const nlohmann::json& number) {
  return number.is_null() ? 0.0f : static_cast<float>(number.get<double>());
}
std::string mean(const nlohmann::json& number) { return format_real(value(number), 2); }
std::string rmerge(const nlohmann::json& number) { return format_real_field(value(number), 7, 4); }
std::string count(const nlohmann::json& number) { return format_int(number.get<int32_t>()); }

// The T screen drawn again from the JSON figures, line by line as the menu words them.
std::string screen_from_json(const nlohmann::json& json) {
  std::string text;
  const auto line = [&text](const std::string& content) { text += content + '\n'; };
  const bool other = json.at("point_group").at("number").get<int>() != 1;
  const std::string in_group =
      "point group " + json.at("point_group").at("symbol").get<std::string>();
  for (const nlohmann::json& c : json.at("components")) {
    line(" TWIN COMPONENT " + count(c.at("number")));
    line(" Label in the dataset: " + count(c.at("label")));
    line(" N non-overlapping reflections: " + count(c.at("non_overlapping")));
    line(" N overlapping reflections: " + count(c.at("overlapping")));
    line(" I average (non-overlapping reflections): " + mean(c.at("mean_intensity")));
    line(" I/sigma average (non-overlapping reflections): " + mean(c.at("mean_i_over_sigma")));
    if (other) {
      line(" Rmerge (non-overlapping reflections in " + in_group + "): " + rmerge(c.at("rmerge")));
    }
    line(" Rmerge (non-overlapping reflections in point group 1): " +
         rmerge(c.at("rmerge_point_group_1")));
    line("");
  }
  const nlohmann::json& single = json.at("non_overlapping");
  line(" STATISTICS ON ALL NON-OVERLAPPING REFLECTIONS ");
  line(" N non-overlapping reflections: " + count(single.at("count")));
  line(" I average: " + mean(single.at("mean_intensity")));
  line(" I/sigma average: " + mean(single.at("mean_i_over_sigma")));
  if (other) line(" Rmerge (" + in_group + "): " + rmerge(single.at("rmerge")));
  line(" Rmerge (point group 1): " + rmerge(single.at("rmerge_point_group_1")));
  line("");
  const nlohmann::json& groups = json.at("overlapping");
  line(" STATISTICS ON ALL OVERLAPPING REFLECTIONS ");
  line(" N overlapping reflections: " + count(groups.at("count")) + " (in " +
       count(groups.at("groups")) + " groups)");
  line(" I average: " + mean(groups.at("mean_intensity")));
  line(" I/sigma average: " + mean(groups.at("mean_i_over_sigma")));
  line(" Rmerge (point group 1): " + rmerge(groups.at("rmerge_point_group_1")));
  line("");
  const nlohmann::json& all = json.at("overall");
  line(" OVERALL STATISTICS");
  line(" N reflections: " + count(all.at("count")) + " (" + count(all.at("spots")) +
       " real diffraction spots)");
  line(" I average (all reflections): " + mean(all.at("mean_intensity")));
  line(" I/sigma average (all reflections): " + mean(all.at("mean_i_over_sigma")));
  if (other) {
    line(" Rmerge (non-overlapping reflections in " + in_group +
         " and overlapping reflections in point group 1): " + rmerge(all.at("rmerge")));
  }
  line(" Rmerge (all reflections in point group 1): " + rmerge(all.at("rmerge_point_group_1")));
  line("");
  return text;
}

TEST(StatsVerb, JsonAndTextAgreeWithTheTScreen) {
  Temp_dir dir;
  dir.write("data.hkl", read_file(example));
  const struct {
    const char* menu_number;  // typed at C; empty: no C
    std::vector<std::string> option;
  } cases[] = {{"", {}}, {"5", {"-p", "2/m"}}, {"23", {"--point-group=-3m1"}}, {"2", {"-p", "-1"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.menu_number);
    const std::string answers =
        (*c.menu_number != '\0' ? "C\n" + std::string(c.menu_number) + "\n" : "") + "T\n\nE\ny\n";
    const std::string screen = t_screen(run_binary({"data.hkl"}, answers, dir.path()).out);
    ASSERT_NE(screen, "");

    std::vector<std::string> arguments = {"stats", "data.hkl"};
    arguments.insert(arguments.end(), c.option.begin(), c.option.end());
    const Run_result text = run_binary(arguments, "", dir.path());
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(text.out, screen);

    arguments.push_back("--json");
    const Run_result json = run_binary(arguments, "", dir.path());
    ASSERT_EQ(json.status, 0) << json.err;
    const nlohmann::json document = nlohmann::json::parse(json.out);
    EXPECT_EQ(document.at("format"), 1);
    EXPECT_EQ(document.at("command"), "stats");
    EXPECT_EQ(screen_from_json(document), screen);
  }
}

// Inf and NaN are not JSON numbers: null, and the reason beside it.
TEST(StatsVerb, UndefinedFiguresAreNullWithAReason) {
  Temp_dir dir;
  // Intensity and sigma 0 (0/0), and a group whose sigmas are 0 (x/0).
  dir.write("group.hkl",
            "   1   2   3    0.00    0.00   1\n"
            "   1   2   3  100.00    0.00  -2\n   1   2   3  100.00    0.00   1\n");
  const Run_result run = run_binary({"stats", "group.hkl", "--json"}, "", dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  const nlohmann::json document = nlohmann::json::parse(run.out);
  const nlohmann::json& single = document.at("non_overlapping");
  EXPECT_EQ(single.at("mean_intensity"), 0.0);
  EXPECT_TRUE(single.at("mean_i_over_sigma").is_null());
  EXPECT_NE(single.at("undefined").at("mean_i_over_sigma").get<std::string>().find("NaN"),
            std::string::npos);
  const nlohmann::json& groups = document.at("overlapping");
  EXPECT_TRUE(groups.at("mean_i_over_sigma").is_null());
  EXPECT_NE(groups.at("undefined").at("mean_i_over_sigma").get<std::string>().find("Inf"),
            std::string::npos);
  EXPECT_FALSE(groups.at("undefined").contains("mean_intensity"));
}

TEST(Fcf2hklVerb, WritesWhatCommandFWrites) {
  Temp_dir dir;
  const std::string fcf =
      "data_twin\n_shelx_refln_list_code 8\nloop_\n _refln_index_h\n _shelx_refinement_sigma\n"
      " 1 2 3 100.5 2.5 0 0 0 0\n -1 0 2 250000 30 0 0 0 0\n 1000 0 1 5 1 0 0 0 0\n";
  dir.write("a.fcf", fcf);
  dir.write("b.fcf", fcf);
  // An index beyond its columns: F writes the line of asterisks with its warning, the verb
  // writes nothing.
  const std::string overflow = fcf + " 10000 0 1 5 1 0 0 0 0\n";
  dir.write("o.fcf", overflow);
  dir.write("data.hkl", read_file(example));
  ASSERT_EQ(run_binary({"data.hkl"}, "F\nb.fcf\n\nE\ny\n", dir.path()).status, 0);
  const std::string menu = read_file(dir.path() / "b.fcf.hkl");
  ASSERT_NE(menu, "");

  const Run_result menu_overflow = run_binary({"data.hkl"}, "F\no.fcf\n\nE\ny\n", dir.path());
  ASSERT_EQ(menu_overflow.status, 0);
  EXPECT_NE(menu_overflow.out.find("1 lines hold indices that do not fit their columns"),
            std::string::npos);
  EXPECT_NE(read_file(dir.path() / "o.fcf.hkl").find("****"), std::string::npos);
  std::filesystem::remove(dir.path() / "o.fcf.hkl");
  const Run_result refused = run_binary({"fcf2hkl", "o.fcf"}, "", dir.path());
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.err,
            "dravelkorn: fcf2hkl: o.fcf.hkl: 1 lines hold indices that do not fit their "
            "columns; nothing was saved\n");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "o.fcf.hkl"));

  const Run_result run = run_binary({"fcf2hkl", "a.fcf"}, "", dir.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(read_file(dir.path() / "a.fcf.hkl"), menu);
  EXPECT_EQ(run.err,
            "dravelkorn: fcf2hkl: a.fcf.hkl: intensities and sigmas scaled by 0.40000 to fit "
            "their columns\n");
  EXPECT_EQ(run_binary({"fcf2hkl", "a.fcf", "-o", "-"}, "", dir.path()).out, menu);
  EXPECT_EQ(run_binary({"fcf2hkl", "a.fcf", "--output", "c.hkl"}, "", dir.path()).status, 0);
  EXPECT_EQ(read_file(dir.path() / "c.hkl"), menu);

  // No marker line, no file: status 2 and nothing written.
  dir.write("plain.fcf", "data_x\n 1 2 3 4 5 6 7 8 9\n");
  for (const char* name : {"plain.fcf", "missing.fcf"}) {
    const Run_result failed = run_binary({"fcf2hkl", name}, "", dir.path());
    EXPECT_EQ(failed.status, 2) << name;
    EXPECT_EQ(failed.err.rfind(std::string("dravelkorn: fcf2hkl: ") + name + ": ", 0), 0u);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / (std::string(name) + ".hkl")));
  }
}

// LIST 4 and 6 files have no marker line: fcf2hkl reads them by their item names and writes
// Fo^2 and sigma (not Fc^2, which LIST 4 puts first) as it writes a LIST 8 file. Command F
// still finds no marker in them.
TEST(Fcf2hklVerb, ConvertsList4And6ByItemNames) {
  struct Case {
    const char* file;
    std::size_t fo2_column;  // of the row's values, counted from 0
    const char* first_line;
    const char* message;  // standard error
  };
  const Case cases[] = {
      {"fcf_list4_gsas2_1b_twin_crlf.fcf", 4, "   2   0   0 5206.08  124.54", ""},
      {"fcf_list6_structurefinder_P-1.fcf", 3, "   1   0   0 1213.18   23.57", ""},
      // The strongest Fo^2 is 108452.05: scaled as command F scales a LIST 8 file.
      {"fcf_list4_gsas2_S2dipyridyl.fcf", 4, "   2   0   0 6823.53   84.56",
       "dravelkorn: fcf2hkl: out.hkl: intensities and sigmas scaled by 0.92207 to fit their "
       "columns\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const auto path = realdata_file(c.file);
    if (path.empty()) GTEST_SKIP() << "no shared real data";
    Temp_dir dir;
    const Run_result run = run_binary({"fcf2hkl", path.string(), "-o", "out.hkl"}, "", dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, c.message);
    const std::vector<std::string> lines = split_lines(read_file(dir.path() / "out.hkl"));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), c.first_line);
    // Every row of the file's loop, in its order: the indices and Fo^2 as the file has them.
    std::vector<std::vector<std::string>> rows;
    for (const std::string& line : split_lines(read_file(path))) {
      std::istringstream words(line);
      std::vector<std::string> values;
      for (std::string word; words >> word;) values.push_back(word);
      if (values.size() >= 6 && values[0].find_first_not_of("-0123456789") == std::string::npos)
        rows.push_back(values);
    }
    ASSERT_EQ(lines.size(), rows.size());
    const double scale = c.message[0] == 0 ? 1.0 : 99999.99 / 108452.05;
    for (std::size_t i = 0; i < rows.size(); i += 97) {
      SCOPED_TRACE(lines[i]);
      EXPECT_EQ(std::stoi(lines[i].substr(0, 4)), std::stoi(rows[i][0]));
      EXPECT_EQ(std::stoi(lines[i].substr(8, 4)), std::stoi(rows[i][2]));
      EXPECT_NEAR(std::stod(lines[i].substr(12, 8)), scale * std::stod(rows[i][c.fo2_column]),
                  0.0051 + 1e-6 * std::stod(rows[i][c.fo2_column]));
    }
    // To standard output: the same lines.
    const Run_result out = run_binary({"fcf2hkl", path.string(), "-o", "-"}, "", dir.path());
    EXPECT_EQ(out.out, read_file(dir.path() / "out.hkl"));
  }
  // A CIF with a reflection loop but no F^2: the reason, status 2, nothing written.
  Temp_dir dir;
  dir.write("list3.fcf",
            "data_x\nloop_\n_refln_index_h\n_refln_index_k\n_refln_index_l\n_refln_F_meas\n"
            "_refln_F_sigma\n1 2 3 4.0 0.5\n");
  const Run_result refused = run_binary({"fcf2hkl", "list3.fcf"}, "", dir.path());
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("list3.fcf: the reflections have no _refln_F_squared_meas"),
            std::string::npos)
      << refused.err;
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "list3.fcf.hkl"));
}

}  // namespace
