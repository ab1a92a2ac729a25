// getmapstat through the loaded support library: map statistics written into the 56-byte
// header block, cells holding the no-data altitude skipped.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "terrain/elevmap.h"
#include "test_entries_support.h"
#include "vnwdlx32/entries.h"

namespace vantrel {
namespace {

using vnwdlx32::GetMapStatFn;
using vnwdlx32::testing::Entry;

float FloatAt(const uint8_t* b, int off) {  // little-endian IEEE single, by hand
  const uint32_t u = static_cast<uint32_t>(b[off]) | static_cast<uint32_t>(b[off + 1]) << 8 |
                     static_cast<uint32_t>(b[off + 2]) << 16 | static_cast<uint32_t>(b[off + 3]) << 24;
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

TEST(GetMapStat, SkipsNoDataCells) {
  auto fn = Entry<GetMapStatFn>("getmapstat");
  ASSERT_NE(fn, nullptr);
  // 4 x 3 grid, x fastest; -500 is no data. Counted: 10, -3, 250, 40, 7, 12, 1 (7 cells).
  std::vector<int16_t> grid = {10, -500, -3, 250,  //
                               -500, 40, 7, -500,  //
                               12, 1, -500, -500};
  grid.push_back(30000);  // beyond width x height: never read
  MapHeaderRecord h;
  h.MapCenterLon = -47.5f;
  h.MapSizeKm = 12.0f;
  h.MapDrawMode = 5;
  h.MapMinElev = 9999;
  h.MapMaxElev = -999;
  h.MapSpareByte = 0xAB;
  auto block = ToLibraryBlock(h);
  const auto before = block;
  EXPECT_EQ(fn(block.data(), grid.data(), 4, 3, -500), 7);
  EXPECT_EQ(FloatAt(block.data(), 40), -3.0f);
  EXPECT_EQ(FloatAt(block.data(), 44), 250.0f);
  EXPECT_FLOAT_EQ(FloatAt(block.data(), 48), 317.0f / 7.0f);
  for (int k = 0; k < 56; ++k) {
    if (k < 40 || k >= 52) {
      EXPECT_EQ(block[k], before[k]) << k;
    }
  }
  const MapHeaderRecord back = FromLibraryBlock(block.data());
  EXPECT_EQ(back.MapMinElev, -3.0f);
  EXPECT_EQ(back.MapMaxElev, 250.0f);
  EXPECT_FLOAT_EQ(back.MapMeanElev, 45.285713f);
  EXPECT_EQ(back.MapCenterLon, -47.5f);
  EXPECT_EQ(back.MapSpareByte, 0xAB);
}

TEST(GetMapStat, NoDataEverywhereOrNoCells) {
  auto fn = Entry<GetMapStatFn>("getmapstat");
  ASSERT_NE(fn, nullptr);
  struct Case {
    std::vector<int16_t> grid;
    int w, h;
    int16_t noData;
  };
  const Case cases[] = {
      {{-32768, -32768, -32768, -32768}, 2, 2, -32768},
      {{0, 0, 0}, 3, 1, 0},
      {{5}, 0, 1, 0},   // no cells
      {{5}, 1, -4, 7},  // negative size
  };
  for (const Case& c : cases) {
    std::array<uint8_t, 56> block{};
    std::vector<int16_t> g = c.grid;
    EXPECT_EQ(fn(block.data(), g.data(), c.w, c.h, c.noData), 0);
    for (int off : {40, 44, 48}) EXPECT_EQ(FloatAt(block.data(), off), static_cast<float>(c.noData)) << off;
  }
  std::array<uint8_t, 56> block{};
  EXPECT_EQ(fn(block.data(), nullptr, 10, 10, 3), 0);
  EXPECT_EQ(FloatAt(block.data(), 40), 3.0f);
  EXPECT_EQ(fn(nullptr, nullptr, 10, 10, 0), -1);
}

// Extremes of the 16-bit range and a noData of 0 with real zeros skipped.
TEST(GetMapStat, ExtremeValues) {
  auto fn = Entry<GetMapStatFn>("getmapstat");
  ASSERT_NE(fn, nullptr);
  std::vector<int16_t> grid(1000 * 3, 32767);
  grid[17] = -32768;
  grid[18] = 0;
  std::array<uint8_t, 56> block{};
  EXPECT_EQ(fn(block.data(), grid.data(), 1000, 3, 0), 2999);
  EXPECT_EQ(FloatAt(block.data(), 40), -32768.0f);
  EXPECT_EQ(FloatAt(block.data(), 44), 32767.0f);
  EXPECT_FLOAT_EQ(FloatAt(block.data(), 48), static_cast<float>((2998.0 * 32767 - 32768) / 2999.0));
}

}  // namespace
}  // namespace vantrel
