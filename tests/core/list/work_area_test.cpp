// The work area: arrays taken from it are aligned and apart, what is given back is taken
// again, a later pass may borrow more than an earlier one, and misuse stops the program
// rather than letting two passes write over each other's arrays.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <numeric>

#include <gtest/gtest.h>

#include "list/page_memory.h"
#include "list/work_area.h"

namespace {

struct Sixteen_bytes {
  uint64_t a;
  uint64_t b;
};

TEST(WorkArea, ArraysAreAlignedApartAndGivenBackForReuse) {
  Work_area area(1000);
  const auto bytes = area.take<uint8_t>(3);
  const std::size_t mark = area.mark();
  const auto records = area.take<Sixteen_bytes>(10);
  const auto words = area.take<uint32_t>(5);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(records.data()) % alignof(Sixteen_bytes), 0u);
  EXPECT_GE(reinterpret_cast<const uint8_t*>(records.data()), bytes.data() + bytes.size());
  EXPECT_GE(reinterpret_cast<const uint8_t*>(words.data()),
            reinterpret_cast<const uint8_t*>(records.data() + records.size()));
  std::iota(words.begin(), words.end(), 7u);
  area.give_back_to(mark);
  const auto again = area.take<Sixteen_bytes>(10);
  EXPECT_EQ(again.data(), records.data());
}

TEST(WorkArea, ArraysFromTheFarEndLieBeyondTheOthers) {
  Work_area area(1000);
  const auto last = area.take_last<uint32_t>(100);
  const auto first = area.take<Sixteen_bytes>(37);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(last.data()) % alignof(uint32_t), 0u);
  EXPECT_GE(reinterpret_cast<const uint8_t*>(last.data()),
            reinterpret_cast<const uint8_t*>(first.data() + first.size()));
  // 592 bytes from the start and 400 from the end leave 8, too few for another record.
  EXPECT_DEATH((void)area.take<Sixteen_bytes>(1), "do not fit");
  EXPECT_DEATH((void)area.take_last<uint32_t>(3), "do not fit");
  EXPECT_DEATH((void)area.take_last<uint8_t>(2000), "do not fit");
}

TEST(WorkArea, LaterPassesMayBorrowMore) {
  for (const std::size_t bytes : {std::size_t{64}, std::size_t{5} << 20, std::size_t{100}}) {
    Work_area area(bytes);
    const auto all = area.take<uint8_t>(bytes);
    all.front() = 1;
    all.back() = 2;
    EXPECT_EQ(all.front() + all.back(), 3);
  }
}

TEST(WorkAreaDeathTest, TakingMoreThanBorrowedStops) {
  EXPECT_DEATH(
      {
        Work_area area(64);
        (void)area.take<uint32_t>(17);
      },
      "do not fit");
}

TEST(WorkAreaDeathTest, BorrowingWhileLentStops) {
  EXPECT_DEATH(
      {
        Work_area first(64);
        Work_area second(64);
      },
      "borrowed twice");
}

// Pages filled on the second thread while the caller writes ahead of it, behind it and on the
// same pages: what the caller wrote stays, every byte not written reads as zero, and so it is
// when the filler stops early or is given a start inside a page.
TEST(PageFiller, WrittenBytesStayAndTheRestReadsZero) {
  constexpr std::size_t bytes = 6 * page_step_bytes;
  struct Case {
    const char* name;
    std::size_t offset;  // where the filled range starts within the block
    std::size_t lead;
    std::size_t stop_at;  // the caller's last report
  };
  const Case cases[] = {
      {"far ahead", 0, bytes, bytes},
      {"close behind the writes", 0, 0, bytes},
      {"stopped early", 0, 0, page_step_bytes},
      {"start inside a page", 100, 4096, bytes - 100},
  };
  for (const Case& c : cases) {
    auto* block = static_cast<unsigned char*>(map_pages(bytes));
    {
      Page_filler filler(block + c.offset, bytes - c.offset, c.lead);
      for (std::size_t at = 0; at < c.stop_at; at += 4096) {
        block[c.offset + at] = static_cast<unsigned char>(1 + at / 4096 % 250);
        filler.reached(at);
      }
      filler.reached(c.stop_at);
    }
    std::size_t wrong = 0;
    for (std::size_t at = 0; at < bytes; ++at) {
      const bool written =
          at >= c.offset && (at - c.offset) % 4096 == 0 && at - c.offset < c.stop_at;
      const unsigned char expected =
          written ? static_cast<unsigned char>(1 + (at - c.offset) / 4096 % 250) : 0;
      if (block[at] != expected) ++wrong;
    }
    EXPECT_EQ(wrong, 0u) << c.name;
    unmap_pages(block, bytes);
  }
}

}  // namespace
