/*
 * Checks the face drawing in two independent ways: against the same circles and arcs drawn one at
 * a time, and against pixel positions worked out by hand. For the first, the lit pixels of every
 * shape, each drawn on a fresh machine, are joined into one set that the face must equal, so a
 * missing pixel fails as surely as a stray one. The last test covers the rounding of a fractional
 * color.
 */
#include "screens/face.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/screen_test_support.h"

namespace vingurkas::testing {
namespace {

struct Shape {
  float dx, dy, radius;
  CircleOptions options;
};

CircleOptions Aspect(float aspect) {
  CircleOptions options;
  options.aspect = aspect;
  return options;
}

CircleOptions ArcOf(float start, float end) {
  CircleOptions options = Aspect(1.0f);
  options.start_angle = start;
  options.end_angle = end;
  return options;
}

// The face as the drawing calls it is made of, relative to its reference point.
std::vector<Shape> FaceShapes() {
  std::vector<Shape> shapes{
      {21, 16, 10, Aspect(1.0f)},       // head
      {17, 12, 3, Aspect(0.5f)},        // left eye
      {25, 12, 3, Aspect(0.5f)},        // right eye
      {21, 10, 10, ArcOf(4.0f, 5.4f)},  // upper mouth line
      {21, 14, 10, ArcOf(4.0f, 5.4f)},  // lower mouth line
  };
  // Each tooth spans 0.1 and the next starts 0.3 after it, which leaves gaps of 0.2. The last ends
  // at 5.3, inside the mouth lines' 5.4.
  const float tooth_starts[] = {4.0f, 4.3f, 4.6f, 4.9f, 5.2f};
  const float tooth_ends[] = {4.1f, 4.4f, 4.7f, 5.0f, 5.3f};
  for (int tooth = 0; tooth < 5; ++tooth) {
    // The mouth lines are the same arc at dy 10 and 14, so these three offsets fill the rows
    // between them: 5 teeth times 3 gives 15 arcs.
    for (float dy : {11.0f, 12.0f, 13.0f}) shapes.push_back({21, dy, 10, ArcOf(tooth_starts[tooth], tooth_ends[tooth])});
  }
  return shapes;
}

PixelSet ShapePixels(float x, float y, const Shape& shape) {
  TestMachine fresh;
  SetScreenMode(fresh.machine, 12);
  DrawCircle(fresh.machine, x + shape.dx, y + shape.dy, shape.radius, 14, shape.options);
  return LitPixels(fresh.machine.display);
}

PixelSet FacePixels(float x, float y, float color) {
  TestMachine test;
  SetScreenMode(test.machine, 12);
  DrawFace(test.machine, x, y, color);
  return LitPixels(test.machine.display);
}

TEST(Face, IsTheFiveShapesAndFifteenToothArcs) {
  PixelSet expected;
  for (const Shape& shape : FaceShapes()) {
    const PixelSet pixels = ShapePixels(100, 200, shape);
    // Shapes may share pixels, and the set keeps each once.
    expected.insert(pixels.begin(), pixels.end());
  }
  EXPECT_EQ(FacePixels(100, 200, 14), expected);
}

TEST(Face, LandmarksOfTheHeadEyesAndMouth) {
  const float x = 575, y = 430;  // where the speed selector draws it
  const PixelSet face = FacePixels(x, y, 14);
  // These starting values lie outside the 640 by 480 screen, so the first pixel replaces them, and
  // an empty face fails the checks below.
  int left = 9999, right = -1, top = 9999, bottom = -1;
  for (const auto& [px, py] : face) left = std::min(left, px), right = std::max(right, px), top = std::min(top, py),
                                    bottom = std::max(bottom, py);
  // The head's centre is at 21, 16 with radius 10, so it reaches from 11 to 31 across and from 6
  // to 26 down.
  EXPECT_EQ(left, 575 + 11);
  EXPECT_EQ(right, 575 + 31);
  EXPECT_EQ(top, 430 + 6);
  EXPECT_EQ(bottom, 430 + 26);
  // The eyes' centres fall at x 592 and 600 with radius 3, giving 589, 595, 597 and 603. The
  // mouth's lowest points are 430 + 10 + 10 = 450 and 430 + 14 + 10 = 454.
  for (const Pixel& landmark : {Pixel{596, 436}, Pixel{596, 456}, Pixel{586, 446}, Pixel{606, 446},  // head
                               Pixel{589, 442}, Pixel{595, 442}, Pixel{597, 442}, Pixel{603, 442},  // eyes
                               Pixel{596, 450}, Pixel{596, 454}}) {                                // mouth
    EXPECT_EQ(face.count(landmark), 1u) << landmark.first << ", " << landmark.second;
  }
  EXPECT_EQ(face.count({596, 446}), 0u) << "the centre of the head stays empty";
}

TEST(Face, ColorIsRoundedHalvesToEven) {
  struct Case {
    float color;
    ColorIndex drawn;
  };
  // 12.5 is the telling case: rounding halves up would give 13, while to even gives 12. Both
  // halves are exact as floats.
  for (const Case& c : {Case{14, 14}, Case{13.5f, 14}, Case{12.5f, 12}, Case{9.6f, 10}, Case{10.4f, 10}}) {
    TestMachine test;
    SetScreenMode(test.machine, 12);
    DrawFace(test.machine, 100, 200, c.color);
    const PixelSet lit = LitPixels(test.machine.display);
    EXPECT_EQ(PixelsOfColor(test.machine.display, c.drawn), lit) << "color " << c.color;
    // Without this, a face that drew nothing would pass, since two empty sets are equal.
    EXPECT_FALSE(lit.empty());
  }
}

}  // namespace
}  // namespace vingurkas::testing
