// The M dialogue: the counts before and after merging, and the list sorted afterwards.
#include <gtest/gtest.h>

#include "console/merge_command.h"
#include "list_check.h"
#include "stats_fixtures.h"
#include "test_support.h"

namespace {

// Seven reflections are sorted, merged through a scripted console, and then the screen text and
// the list left behind are both checked. Before merging there are three single lines and two
// groups of two, 3 + 4 = 7. Afterwards two singles and one group of two remain, 2 + 2 = 4.
TEST(MergeDialogue, CountsBeforeAndAfter) {
  // Component 1: 100 and 300 at (1,0,0) merge; two identical groups at (0,0,1) merge.
  Test_data_set list(hkl(1, 0, 0, 100.0f, 10.0f, 1) + hkl(1, 0, 0, 300.0f, 10.0f, 1) +
                     hkl(2, 0, 0, 10.0f, 1.0f, 2) + hkl(0, 0, 1, 50.0f, 5.0f, -2) +
                     hkl(0, 0, 1, 40.0f, 4.0f, 1) + hkl(0, 0, 1, 50.0f, 5.0f, -2) +
                     hkl(0, 0, 1, 40.0f, 4.0f, 1));
  list.data.sort();
  // The one newline answers the key prompt that closes the dialogue.
  Scripted_console scripted("\n");
  merge_data(scripted.console, list.data);
  EXPECT_EQ(scripted.screen(),
            "<<clear>>\n"
            "\n"
            " Statistics BEFORE merging:\n"
            " N total: 7\n"
            " N non-overlapping reflections: 3\n"
            " N overlapping reflections: 4 (in 2 groups)\n"
            "\n"
            " Statistics AFTER merging:\n"
            " N total: 4\n"
            " N non-overlapping reflections: 2\n"
            " N overlapping reflections: 2 (in 1 groups)\n"
            "\n"
            " Press any key.\n"
            "<<clear>>\n");
  // Both checks report by text, so empty means nothing was found.
  EXPECT_EQ(list.check(), "");
  EXPECT_EQ(check_sorted(list.data.head()), "");
}

}  // namespace
