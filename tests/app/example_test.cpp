// The shipped example data set: it is what its generator writes, and it is the twinned data
// set the quick start promises (groups of two and three lines, three components).
#include <map>

#include <gtest/gtest.h>

#include "hklf5/hklf5_reader.h"
#include "list_check.h"
#include "test_support.h"

namespace {

const std::filesystem::path example_file =
    std::filesystem::path(DRAVELKORN_SOURCE_DIR) / "examples" / "twin_2fold.hkl";

TEST(Example, GeneratorWritesTheCommittedFile) {
  Temp_dir dir;
  const std::filesystem::path written = dir.path() / "twin_2fold.hkl";
  const Run_result run = run_executable(MAKE_EXAMPLE_BINARY, {written.string()}, "", dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string committed = read_file(example_file);
  ASSERT_FALSE(committed.empty());
  EXPECT_TRUE(read_file(written) == committed)
      << "examples/twin_2fold.hkl differs from the generator's output; "
         "run `cmake --build build --target example` and commit both";
}

TEST(Example, IsATwinnedDataSetWithGroupsOfTwoAndThree) {
  Read_result result = read_hklf5_file(example_file.string());
  ASSERT_TRUE(result.ok()) << result.error;
  EXPECT_EQ(check_list(result.head, result.reflection_count), "");
  EXPECT_GE(result.reflection_count, 300);
  EXPECT_LE(result.reflection_count, 600);
  std::map<int32_t, int32_t> groups_by_size;
  std::map<int32_t, int32_t> lines_by_component;
  for (const Reflection_list* main = result.head; main != nullptr; main = main->next) {
    int32_t size = 1;
    ++lines_by_component[main->component];
    for (const Reflection_list* m = main->next_overlap; m != nullptr; m = m->next_overlap) {
      ++size;
      ++lines_by_component[-m->component];
    }
    ++groups_by_size[size];
  }
  EXPECT_GT(groups_by_size[2], 0);
  EXPECT_GT(groups_by_size[3], 0);
  EXPECT_EQ(groups_by_size.size(), 3u);  // single spots, pairs and triples only
  EXPECT_EQ(lines_by_component.size(), 3u);
  EXPECT_GT(lines_by_component[1], lines_by_component[2]);
  EXPECT_GT(lines_by_component[2], lines_by_component[3]);
  // Ends with the all-zero line, and nothing follows it.
  const std::vector<std::string> lines = split_lines(read_file(example_file));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "   0   0   0    0.00    0.00   0");
  EXPECT_EQ(static_cast<int32_t>(lines.size()), result.reflection_count + 1);
}

}  // namespace
