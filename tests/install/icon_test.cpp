// The icon: drawn with the game's drawing services, readable at every installed size.
#include "icon_drawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "services/display.h"
#include "services/machine.h"

namespace vingurkas {
namespace {

ShotImage Icon(int size) {
  const auto machine = std::make_unique<Machine>();
  SetScreenMode(*machine, 12);
  DrawIcon(*machine, size);
  return IconImage(machine->display, size);
}

// One letter a pixel: . black, r the runner's red, f the frame, y the fill.
std::vector<std::string> Letters(const ShotImage& icon) {
  std::vector<std::string> rows;
  for (int y = 0; y < icon.height; ++y) {
    std::string row;
    for (int x = 0; x < icon.width; ++x) {
      const std::uint8_t index = icon.indices[static_cast<std::size_t>(y * icon.width + x)];
      row += index == 0 ? '.' : index == 12 ? 'r' : index == 3 ? 'f' : index == 14 ? 'y' : '?';
    }
    rows.push_back(row);
  }
  return rows;
}

TEST(Icon, At16PixelsIsTheGamesOwnLook) {
  // The game's circles of radius 1, two steps apart, and a small target's frame.
  const std::vector<std::string> expected = {
      "................",
      ".......ffffffff.",
      ".......fyyyyyyf.",
      ".......fyyyyyyf.",
      ".......fyyyyyyf.",
      ".......fyyyyyyf.",
      ".......fyyyyyyf.",
      ".......ffffffff.",
      "......r.........",
      ".....r.r........",
      "....r.r.........",
      "...r.r..........",
      "..r.r...........",
      ".r.r............",
      "..r.............",
      "................",
  };
  const ShotImage icon = Icon(16);
  EXPECT_EQ(Letters(icon), expected);
  ASSERT_EQ(icon.palette.size(), 16u);
  EXPECT_EQ(icon.palette[12], (PaletteEntry{63, 21, 21}));
}

// Counts the separate patches of `letter`, neighbours sharing a side or a corner.
int Patches(std::vector<std::string> rows, char letter) {
  int patches = 0;
  const int height = static_cast<int>(rows.size());
  const int width = static_cast<int>(rows[0].size());
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (rows[y][x] != letter) continue;
      ++patches;
      std::vector<std::pair<int, int>> open = {{x, y}};
      rows[y][x] = '#';
      while (!open.empty()) {
        const auto [px, py] = open.back();
        open.pop_back();
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = px + dx, ny = py + dy;
            if (nx < 0 || ny < 0 || nx >= width || ny >= height || rows[ny][nx] != letter) continue;
            rows[ny][nx] = '#';
            open.push_back({nx, ny});
          }
        }
      }
    }
  }
  return patches;
}

// The length of the run of `letter` that starts at the first `letter` of `row`.
int FirstRun(const std::string& row, char letter) {
  const std::size_t start = row.find(letter);
  if (start == std::string::npos) return 0;
  const std::size_t end = row.find_first_not_of(letter, start);
  return static_cast<int>((end == std::string::npos ? row.size() : end) - start);
}

// At every size the same picture in the same places: a closed frame around its fill, a
// trail of circles, all inside the square with black at its top and right edges; and
// strokes that grow with the icon, so a 48 px icon is not a 16 px one in thin lines.
TEST(Icon, EverySizeShowsTheSamePictureWithStrokesThatGrowWithIt) {
  for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
    SCOPED_TRACE(size);
    const std::vector<std::string> rows = Letters(Icon(size));
    const int cell = size / 16;
    for (const std::string& row : rows) EXPECT_EQ(row.find('?'), std::string::npos) << row;
    for (int i = 0; i < size; ++i) {
      EXPECT_EQ(rows[0][i], '.');
      EXPECT_EQ(rows[i][size - 1], '.');
    }
    EXPECT_EQ(Patches(rows, 'f'), 1) << "one frame";
    EXPECT_EQ(Patches(rows, 'y'), 1) << "one fill, inside it";
    // The frame one cell thick, across its middle row.
    EXPECT_EQ(FirstRun(rows[static_cast<std::size_t>(size * 4 / 16)], 'f'), cell);
    // From 48 pixels on the circles stand apart; smaller, they touch.
    if (size >= 48) {
      EXPECT_EQ(Patches(rows, 'r'), 3) << "a trail of three circles, not one blot";
    }
    // The head's ring, across its middle row, at least half a cell thick.
    const std::size_t head_row = static_cast<std::size_t>((9 * size + size / 2) / 16);
    EXPECT_GE(FirstRun(rows[head_row], 'r'), std::max(1, cell / 2)) << rows[head_row];
  }
}

TEST(Icon, RefusesSizesItCannotDraw) {
  Machine machine;
  SetScreenMode(machine, 12);
  for (const int size : {0, 15, 257}) EXPECT_THROW(DrawIcon(machine, size), std::invalid_argument) << size;
}

}  // namespace
}  // namespace vingurkas
