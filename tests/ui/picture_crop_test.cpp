// A poster or cover fills its slot with its proportions kept: the part drawn has the slot's
// shape, lies centred in the picture and reaches two of its opposite edges.
#include "ui/picture_crop.h"

#include <gtest/gtest.h>

namespace velmot::ui {
namespace {

struct CropCase {
  const char* name;
  int source_width, source_height, slot_width, slot_height;
  SourceRect want;
};

const CropCase kCases[] = {
    // 2:3, the shape of a film poster, in the TV card's square: a third of its height goes,
    // half above and half below.
    {"PosterInSquare", 600, 900, 112, 112, {0, 150, 600, 600}},
    // A square cover in the 96 x 116 book slot: its sides are cut to 96/116 of its width.
    {"SquareInCover", 500, 500, 96, 116, {(500 - 500 * 96.0 / 116) / 2, 0, 500 * 96.0 / 116, 500}},
    {"SquareInSquare", 300, 300, 112, 112, {0, 0, 300, 300}},
    // A wide still (16:9) in the square: the middle of it.
    {"WideInSquare", 1920, 1080, 112, 112, {420, 0, 1080, 1080}},
    // A tiny picture is scaled up the same way; the cut may fall inside a pixel.
    {"TinyPoster", 2, 3, 112, 112, {0, 0.5, 2, 2}},
    {"TinyWide", 3, 1, 96, 116, {1.5 - 96.0 / 116 / 2, 0, 96.0 / 116, 1}},
};

class CentreCrop : public testing::TestWithParam<CropCase> {};

TEST_P(CentreCrop, KeepsTheProportionsAndCutsAtTheCentre) {
  const CropCase& c = GetParam();
  const std::optional<SourceRect> got = centre_crop(c.source_width, c.source_height, c.slot_width, c.slot_height);
  ASSERT_TRUE(got);
  EXPECT_DOUBLE_EQ(got->x, c.want.x);
  EXPECT_DOUBLE_EQ(got->y, c.want.y);
  EXPECT_DOUBLE_EQ(got->width, c.want.width);
  EXPECT_DOUBLE_EQ(got->height, c.want.height);
  // One scale for both directions: never stretched.
  EXPECT_DOUBLE_EQ(c.slot_width / got->width, c.slot_height / got->height);
}

INSTANTIATE_TEST_SUITE_P(Pictures, CentreCrop, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<CropCase>& i) { return std::string(i.param.name); });

TEST(CentreCrop, NothingWithoutArea) {
  EXPECT_EQ(centre_crop(0, 10, 112, 112), std::nullopt);
  EXPECT_EQ(centre_crop(10, 10, 112, 0), std::nullopt);
  EXPECT_EQ(centre_crop(-1, 10, 112, 112), std::nullopt);
}

}  // namespace
}  // namespace velmot::ui
