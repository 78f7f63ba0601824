// The embedded pictures: every picture the windows name exists at the size its window lays out,
// decodes, and belongs to the deliverables' set (the gallery's samples do not); a missing number
// gives nothing. A button picture has no transparency, so what lies around its rounded face must
// be the colour of the window where it is placed; and its pressed (and over, disabled) faces must
// differ from its normal one at a glance.
#include "resources/pictures/picture_table.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "resources/pictures/picture_store.h"
#include "ui/picture.h"

namespace {

struct Expected {
  int number, width, height;
};

// Pictures and sizes as the windows place them.
const Expected kExpected[] = {
    // console
    {329, 800, 600},
    {161, 285, 76},
    {160, 285, 76},
    {168, 285, 76},
    {167, 285, 76},
    {163, 285, 76},
    {164, 285, 76},
    {165, 285, 76},
    {162, 285, 76},
    {156, 93, 33},
    {157, 93, 33},
    {158, 132, 34},
    {155, 132, 34},
    {330, 132, 34},
    {331, 132, 34},
    {332, 132, 34},
    {333, 132, 34},
    {166, 60, 60},
    {252, 118, 40},
    {253, 118, 40},
    {159, 64, 37},
    {336, 118, 33},
    {337, 118, 33},
    // amount keypad
    {170, 800, 600},
    {199, 800, 600},
    {265, 92, 70},
    {266, 92, 70},
    {267, 92, 70},
    {268, 92, 70},
    {269, 92, 70},
    {270, 92, 70},
    {271, 92, 70},
    {272, 92, 70},
    {273, 92, 70},
    {274, 92, 70},
    {275, 92, 70},
    {276, 92, 70},
    {277, 92, 70},
    {278, 92, 70},
    {279, 92, 70},
    {280, 92, 70},
    {281, 92, 70},
    {282, 92, 70},
    {283, 92, 70},
    {284, 92, 70},
    {261, 92, 70},
    {262, 92, 70},
    {258, 92, 70},
    {259, 92, 70},
    {287, 192, 68},
    {288, 192, 68},
    {285, 92, 68},
    {286, 92, 68},
    {335, 24, 24},
    {254, 130, 60},
    {255, 130, 60},
    {256, 130, 60},
    {257, 130, 60},
    {201, 130, 60},
    {202, 130, 60},
    {203, 130, 60},
    {200, 130, 60},
    // cancel entry
    {210, 800, 600},
    {196, 92, 61},
    {197, 92, 61},
    {198, 192, 61},
    {195, 192, 61},
    // popups
    {212, 520, 384},
    {214, 280, 54},
    {213, 280, 54},
    {244, 610, 450},
    {204, 610, 450},
    {208, 150, 54},
    {207, 150, 54},
    {206, 150, 54},
    {205, 150, 54},
    {334, 312, 159},
    {338, 150, 54},
    {339, 150, 54},
    // sales summary
    {246, 800, 600},
    {250, 134, 40},
    {249, 134, 40},
    {248, 240, 60},
    {247, 240, 60},
    // icon window, library popup
    {133, 72, 72},
    {152, 48, 48},
    {1006, 520, 290},
    {1007, 160, 50},
    {1008, 160, 50},
};

}  // namespace

TEST(Pictures, EveryPictureTheWindowsNameIsEmbeddedAtItsSize) {
  for (const Expected& e : kExpected) {
    ui::Picture p = ui::Picture::Load(e.number);
    ASSERT_FALSE(p.empty()) << "picture " << e.number;
    EXPECT_EQ(p.width(), e.width) << "picture " << e.number;
    EXPECT_EQ(p.height(), e.height) << "picture " << e.number;
  }
}

TEST(Pictures, TableNumbersAreUniqueAndSamplesStayOutOfTheDeliverables) {
  std::set<int> seen;
  for (const auto& pic : pictures::PictureTable()) {
    EXPECT_TRUE(seen.insert(pic.number).second) << pic.number;
    GBytes* bytes = pictures::LookupPictureBytes(pic.number);
    if (pic.sample_only) {
      EXPECT_EQ(bytes, nullptr) << pic.number << " is a gallery sample";
    } else {
      ASSERT_NE(bytes, nullptr) << pic.number;
      // A JPG starts with the SOI marker.
      gsize size = 0;
      const auto* data = static_cast<const unsigned char*>(g_bytes_get_data(bytes, &size));
      ASSERT_GT(size, 2u);
      EXPECT_EQ(data[0], 0xFF);
      EXPECT_EQ(data[1], 0xD8);
    }
    if (bytes) g_bytes_unref(bytes);
  }
  EXPECT_EQ(seen.size(), pictures::PictureTable().size());
}

TEST(Pictures, SamplesAreFoundOnceTheirBundleIsAdded) {
  pictures::AddPictureResource(pictures::PictureSamples());
  for (int n : {9010, 9011, 9012, 9013}) {
    ui::Picture p = ui::Picture::Load(n);
    EXPECT_FALSE(p.empty()) << n;
  }
}

TEST(Pictures, MissingNumbersGiveNothing) {
  for (int n : {0, -1, 1, 99999, 1009}) {
    EXPECT_EQ(pictures::LookupPictureBytes(n), nullptr) << n;
    EXPECT_TRUE(ui::Picture::Load(n).empty()) << n;
  }
}

namespace {

// A button picture at its place on a window's background, as the windows lay them out.
struct Placed {
  int normal, down;  // down 0: the button has one face
  int background, x, y;
};

std::vector<Placed> Placements() {
  std::vector<Placed> v = {
      // console 329
      {161, 160, 329, 70, 339},
      {168, 167, 329, 70, 427},
      {163, 164, 329, 445, 339},
      {165, 162, 329, 445, 427},
      {156, 157, 329, 72, 106},
      {336, 337, 329, 171, 106},
      {158, 155, 329, 638, 552},
      {330, 331, 329, 30, 552},
      {332, 333, 329, 168, 552},
      {166, 0, 329, 720, 30},
      {252, 0, 329, 640, 102},
      {253, 0, 329, 640, 102},
      // amount keypad 170 / 199
      {287, 288, 170, 443, 460},
      {285, 286, 170, 643, 460},
      {335, 0, 170, 750, 26},
      {254, 255, 170, 135, 312},
      {256, 257, 170, 275, 312},
      {287, 288, 199, 443, 460},
      {285, 286, 199, 643, 460},
      {335, 0, 199, 750, 26},
      {201, 202, 199, 135, 468},
      {203, 200, 199, 275, 468},
      // cancel entry 210
      {196, 197, 210, 443, 462},
      {198, 195, 210, 543, 462},
      // popups
      {214, 213, 212, 120, 281},
      {214, 213, 244, 165, 341},
      {208, 207, 204, 149, 341},
      {206, 205, 204, 311, 341},
      {1007, 1008, 1006, 180, 214},
      // sales summary
      {250, 249, 246, 619, 60},
  };
  // The keypads: digits 1-9 row by row, then 0, 00 and 000 (the cancel entry has delete there).
  const int keys[12][2] = {{265, 266}, {267, 268}, {269, 270}, {271, 272}, {273, 274}, {275, 276},
                           {277, 278}, {279, 280}, {281, 282}, {283, 284}, {261, 262}, {258, 259}};
  for (int i = 0; i < 12; ++i) {
    const int x = 443 + (i % 3) * 100;
    for (int background : {170, 199}) {
      v.push_back({keys[i][0], keys[i][1], background, x, 146 + (i / 3) * 78});
    }
    const bool del = i == 11;
    v.push_back({del ? 285 : keys[i][0], del ? 286 : keys[i][1], 210, x, 146 + (i / 3) * 79});
  }
  return v;
}

const pictures::PictureDef* Row(int number) {
  for (const auto& p : pictures::PictureTable()) {
    if (p.number == number) return &p;
  }
  return nullptr;
}

unsigned Pixel(const ui::Picture& p, int x, int y) {
  const guchar* px = gdk_pixbuf_read_pixels(p.pixbuf()) + y * gdk_pixbuf_get_rowstride(p.pixbuf()) +
                     x * gdk_pixbuf_get_n_channels(p.pixbuf());
  return (px[0] << 16) | (px[1] << 8) | px[2];
}

int MaxChannelDiff(unsigned a, unsigned b) {
  int d = 0;
  for (int shift : {0, 8, 16}) {
    d = std::max(
        d, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
  }
  return d;
}

// JPG noise next to a strongly coloured face moves a corner a few steps; a white corner on the
// grey page is 17 steps off.
constexpr int kCornerTolerance = 8;

// The largest difference, in any colour channel, between a picture's corners (the pixels outside
// its rounded face) and what `expected` says should be there. Each corner is averaged over its
// six outermost pixels, so JPG noise next to the face does not count as a colour.
template <typename F>
int CornerDifference(const ui::Picture& p, F expected) {
  const int w = p.width(), h = p.height();
  int worst = 0;
  for (int corner = 0; corner < 4; ++corner) {
    int sum[3] = {0, 0, 0}, n = 0;
    for (int dy = 0; dy <= 2; ++dy) {
      for (int dx = 0; dx + dy <= 2; ++dx) {
        const int x = corner & 1 ? w - 1 - dx : dx, y = corner & 2 ? h - 1 - dy : dy;
        const unsigned have = Pixel(p, x, y), want = expected(x, y);
        for (int c = 0; c < 3; ++c) {
          const int shift = 16 - 8 * c;
          sum[c] +=
              static_cast<int>((have >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF);
        }
        ++n;
      }
    }
    for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(sum[c]) / n);
  }
  return worst;
}

// Mean colour of a band of the face at its left end, clear of the caption, as three doubles.
struct Mean {
  double c[3] = {0, 0, 0};
};
Mean FaceBand(const ui::Picture& p) {
  Mean m;
  int n = 0;
  const int h = p.height();
  for (int y = h / 3; y <= 2 * h / 3; ++y) {
    for (int x = 5; x <= 10; ++x) {
      const unsigned v = Pixel(p, x, y);
      for (int c = 0; c < 3; ++c) m.c[c] += (v >> (16 - 8 * c)) & 0xFF;
      ++n;
    }
  }
  for (double& c : m.c) c /= n;
  return m;
}
double Distance(const Mean& a, const Mean& b) {
  return std::sqrt(std::pow(a.c[0] - b.c[0], 2) + std::pow(a.c[1] - b.c[1], 2) +
                   std::pow(a.c[2] - b.c[2], 2));
}

}  // namespace

TEST(Pictures, AroundItsFaceEveryButtonHasItsBackColour) {
  pictures::AddPictureResource(pictures::PictureSamples());
  for (const auto& def : pictures::PictureTable()) {
    pictures::PictureFace face;
    const bool recorded = pictures::LookupPictureFace(def.number, &face);
    if (def.kind != pictures::Kind::kButton) {
      EXPECT_FALSE(recorded) << "background " << def.number << " has no face";
      continue;
    }
    // Each button records where its face lies (the controls draw the focus mark along it).
    ASSERT_TRUE(recorded) << def.number;
    EXPECT_TRUE(face.x >= 0 && face.y >= 0 && face.x + face.width <= def.width &&
                face.y + face.height <= def.height && face.radius * 2 <= face.height)
        << def.number;
    // The icon window's picture is the whole window: it has no corners to fill.
    if (def.style == pictures::Style::kAppIcon) continue;
    ui::Picture p = ui::Picture::Load(def.number);
    ASSERT_FALSE(p.empty()) << def.number;
    const int worst = CornerDifference(p, [&](int, int) { return def.back; });
    EXPECT_LE(worst, kCornerTolerance)
        << "picture " << def.number << std::hex << ": back 0x" << def.back;
  }
}

TEST(Pictures, EveryButtonIsRenderedOnTheColourOfTheWindowUnderIt) {
  for (const Placed& at : Placements()) {
    ui::Picture bg = ui::Picture::Load(at.background);
    ASSERT_FALSE(bg.empty()) << at.background;
    for (int number : {at.normal, at.down}) {
      if (number == 0) continue;
      ui::Picture p = ui::Picture::Load(number);
      ASSERT_FALSE(p.empty()) << number;
      ASSERT_LE(at.x + p.width(), bg.width()) << number;
      ASSERT_LE(at.y + p.height(), bg.height()) << number;
      // The table's colour is the window's at the button's corner ...
      EXPECT_LE(MaxChannelDiff(Row(number)->back, Pixel(bg, at.x, at.y)), kCornerTolerance)
          << "picture " << number << " on " << at.background;
      // ... and in the corners around the face the button shows what the window shows there.
      const int worst =
          CornerDifference(p, [&](int x, int y) { return Pixel(bg, at.x + x, at.y + y); });
      EXPECT_LE(worst, kCornerTolerance)
          << "picture " << number << " on " << at.background << " at " << at.x << "," << at.y;
    }
  }
}

TEST(Pictures, PressedOverAndDisabledFacesDifferVisiblyFromTheNormalOne) {
  pictures::AddPictureResource(pictures::PictureSamples());
  struct Pair {
    int normal, other;
    double at_least;
  };
  std::vector<Pair> pairs = {
      {9010, 9011, 30}, {9010, 9012, 20}, {9010, 9013, 20}, {9011, 9013, 20}};
  std::set<std::pair<int, int>> seen;
  for (const Placed& at : Placements()) {
    if (at.down && seen.insert({at.normal, at.down}).second) {
      pairs.push_back({at.normal, at.down, 30});
    }
  }
  for (const Pair& pair : pairs) {
    ui::Picture a = ui::Picture::Load(pair.normal), b = ui::Picture::Load(pair.other);
    ASSERT_FALSE(a.empty() || b.empty()) << pair.normal << " " << pair.other;
    EXPECT_GE(Distance(FaceBand(a), FaceBand(b)), pair.at_least)
        << "faces " << pair.normal << " and " << pair.other;
  }
}

// The split keypad draws the turn number from x 200 on row 340..365 of picture 199 (AmountDialog);
// the picture's label 회차 ends just before it, so label and number read as one ("회차 3").
TEST(Pictures, TheSplitKeypadsTurnLabelStandsRightBeforeTheTurnNumber) {
  const ui::Picture p = ui::Picture::Load(199);
  ASSERT_FALSE(p.empty());
  int left = -1, right = -1;
  for (int y = 340; y < 365; ++y) {
    for (int x = 40; x < 200; ++x) {
      const unsigned c = Pixel(p, x, y);
      const int darkest = std::min({(c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF});
      if (darkest > 0x80) continue;  // the page, not ink
      if (left < 0 || x < left) left = x;
      right = std::max(right, x);
    }
  }
  ASSERT_GE(right, 0) << "no label on the turn's row";
  EXPECT_GE(right, 200 - 16) << "the label ends far before the number";
  EXPECT_GT(left, 100) << "the label starts at the card's left edge, far from the number";
}
