// The embedded pictures: every picture the windows name exists at the size its window lays out,
// decodes, and belongs to the deliverables' set (the gallery's samples do not); a missing number
// gives nothing.
#include <gtest/gtest.h>

#include <set>

#include "resources/pictures/picture_store.h"
#include "resources/pictures/picture_table.h"
#include "ui/picture.h"

namespace {

struct Expected {
  int number, width, height;
};

// Pictures and sizes as the windows place them.
const Expected kExpected[] = {
    // console
    {329, 800, 600}, {161, 285, 76}, {160, 285, 76}, {168, 285, 76}, {167, 285, 76},
    {163, 285, 76}, {164, 285, 76}, {165, 285, 76}, {162, 285, 76}, {156, 93, 33},
    {157, 93, 33}, {158, 132, 34}, {155, 132, 34}, {330, 132, 34}, {331, 132, 34},
    {332, 132, 34}, {333, 132, 34}, {166, 60, 60}, {252, 118, 40}, {253, 118, 40},
    {159, 64, 37},
    // amount keypad
    {170, 800, 600}, {199, 800, 600}, {265, 92, 70}, {266, 92, 70}, {267, 92, 70},
    {268, 92, 70}, {269, 92, 70}, {270, 92, 70}, {271, 92, 70}, {272, 92, 70},
    {273, 92, 70}, {274, 92, 70}, {275, 92, 70}, {276, 92, 70}, {277, 92, 70},
    {278, 92, 70}, {279, 92, 70}, {280, 92, 70}, {281, 92, 70}, {282, 92, 70},
    {283, 92, 70}, {284, 92, 70}, {261, 92, 70}, {262, 92, 70}, {258, 92, 70},
    {259, 92, 70}, {287, 192, 68}, {288, 192, 68}, {285, 92, 68}, {286, 92, 68},
    {335, 24, 24}, {254, 130, 60}, {255, 130, 60}, {256, 130, 60}, {257, 130, 60},
    {201, 130, 60}, {202, 130, 60}, {203, 130, 60}, {200, 130, 60},
    // cancel entry
    {210, 800, 600}, {196, 92, 61}, {197, 92, 61}, {198, 192, 61}, {195, 192, 61},
    // popups
    {212, 520, 384}, {214, 280, 54}, {213, 280, 54}, {244, 610, 450}, {204, 610, 450},
    {208, 150, 54}, {207, 150, 54}, {206, 150, 54}, {205, 150, 54}, {334, 312, 159},
    // sales summary
    {246, 800, 600}, {250, 134, 40}, {249, 134, 40}, {248, 240, 60}, {247, 240, 60},
    // icon window, library popup
    {133, 72, 72}, {152, 48, 48}, {1006, 520, 290}, {1007, 160, 50}, {1008, 160, 50},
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
