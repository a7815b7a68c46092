// The map command run as a script would run it, its pictures read back: each point in its
// part's colour where the layout puts it and nothing of a part's colour anywhere else, rings
// exactly at the coordinate search's matches, and what cannot be drawn counted.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <regex>

#include "cli/map/map_layout.h"
#include "cli/map/map_palette.h"
#include "cli/map/point_grid.h"
#include "tests/cli/cli_process.h"
#include "tests/support/cache_builder.h"
#include "tests/support/case_name.h"
#include "tests/support/failing_file_system.h"
#include "tests/support/temp_file.h"

namespace zelmora::test {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// Must agree with the --size given to the command: the layouts worked out here are compared pixel
// by pixel with its pictures.
constexpr QSize kSize(640, 480);

// Sets X, Y and Z, slots 0 to 2, and leaves the object's other values as ObjectSpec has them.
ObjectSpec at(float x, float y, float z) {
  ObjectSpec object{.name = "o"};
  object.values[0] = x;
  object.values[1] = y;
  object.values[2] = z;
  return object;
}

// Two parts apart from each other and an empty one between them.
CacheBuilder twoPlaces() {
  CacheBuilder builder;
  // The empty part keeps its number, so the last part's colour is found at index 2 of the layout's
  // runs, not at 1.
  builder.part({.name = "a", .objects = {at(0, 0, 0), at(100, 10, 50)}})
      .part({.name = "empty"})
      .part({.name = "b", .objects = {at(50, -20, 100), at(-30, 5, 80), at(20, 40, -10)}});
  return builder;
}

// The points the command is expected to hold for the file, as the layout needs them.
cli::MapPoints pointsOf(const CacheBuilder& builder, cli::Plane plane) {
  // The plane decides which two of an object's values are used, and the third has no say in what
  // is left out.
  const cli::PlaneSlots drawnSlots = cli::planeSlots(plane);
  cli::MapPoints points;
  for (std::size_t k = 0; k < builder.specs().size(); ++k) {
    // Begun for empty parts too, which keeps the run index equal to the part's number.
    points.beginPart(static_cast<std::int32_t>(k), builder.specs()[k].name);
    for (const ObjectSpec& object : builder.specs()[k].objects) {
      // No point is flagged for a ring here; rings are looked for separately, by the test of
      // --mark.
      points.add(object.values[static_cast<std::size_t>(drawnSlots.horizontal)],
                 object.values[static_cast<std::size_t>(drawnSlots.vertical)], false);
    }
  }
  return points;
}

struct Drawn {
  CliResult result;
  QImage image;
};

// Writes the cache, runs the command and reads its picture back. The extra options come after the
// fixed ones. A run that wrote no picture gives a null image, so callers check the status before
// they look at pixels.
Drawn drawPng(const TempDir& folder, const CacheBuilder& builder,
              std::vector<std::string> options = {}) {
  const std::string path = folder.write("cache.bin", builder.bytes());
  const std::string out = (folder.path() / "map.png").string();
  std::vector<std::string> arguments = {"map", path, "-o", out, "--size", "640x480", "--json"};
  arguments.insert(arguments.end(), options.begin(), options.end());
  Drawn drawn{.result = runCli(arguments)};
  // One pixel format for all pictures, whatever the PNG was stored in.
  drawn.image = QImage(QString::fromStdString(out)).convertToFormat(QImage::Format_RGB32);
  return drawn;
}

QRgb pixelAt(const QImage& image, QPoint at) {
  // Colours are compared as whole 32-bit values, so the alpha byte is filled to match the opaque
  // colours of the palette.
  return image.pixel(at) | 0xff000000u;
}

// Grey, the last code of the loop, counts as a part's colour as well, so pictures made with --part
// are checked for stray grey pixels too.
bool isPartColour(QRgb colour) {
  for (int code = 1; code <= cli::kGreyCode; ++code) {
    if (colour == cli::colourOf(static_cast<cli::ColourCode>(code))) {
      return true;
    }
  }
  return false;
}

struct Expected {
  QPoint centre;
  QRgb colour;
};

// Every point's centre pixel in its colour, and no pixel of the plot in a part's colour farther
// than a point's radius plus one from a centre of that colour.
void expectPointsExactlyAt(const QImage& image, const cli::MapLayout& layout,
                           const std::vector<Expected>& expected) {
  // A centre hidden under a disc of another colour fails here, so the objects in these tests must
  // lie well apart on the drawn plane.
  for (const Expected& point : expected) {
    EXPECT_EQ(pixelAt(image, point.centre), point.colour)
        << "at " << point.centre.x() << ", " << point.centre.y();
  }
  // The reach is measured along each axis on its own, which makes the allowed area a square around
  // the centre.
  const int reach = layout.pointRadius + 1;
  int stray = 0;
  // Runs strictly inside the plot's edges. The legend has dots in the parts' colours and lies
  // outside, so a search of the whole image would count them as stray.
  for (int y = layout.plot.top() + 1; y < layout.plot.bottom(); ++y) {
    for (int x = layout.plot.left() + 1; x < layout.plot.right(); ++x) {
      const QRgb colour = pixelAt(image, {x, y});
      if (!isPartColour(colour)) {
        continue;
      }
      // The colour must match as well as the place: a pixel of one part's colour beside a point of
      // another part is stray.
      const bool near = std::any_of(expected.begin(), expected.end(), [&](const Expected& point) {
        return point.colour == colour && std::abs(point.centre.x() - x) <= reach &&
               std::abs(point.centre.y() - y) <= reach;
      });
      // Counted and reported once, as one wrong disc would otherwise give a failure for each of
      // its pixels.
      stray += near ? 0 : 1;
    }
  }
  EXPECT_EQ(stray, 0) << "pixels of a part's colour away from every point of that part";
}

// Takes the layout's frame and colours, and the builder's objects in file order. It leaves nothing
// out, so it suits builders whose objects can all be drawn; the tests with NaN or far coordinates
// list their points by hand.
std::vector<Expected> expectedPoints(const CacheBuilder& builder, const cli::MapPicture& picture,
                                     const cli::MapLayout& layout) {
  std::vector<Expected> expected;
  const cli::PlaneSlots drawnSlots = cli::planeSlots(picture.plane);
  for (std::size_t k = 0; k < builder.specs().size(); ++k) {
    for (const ObjectSpec& object : builder.specs()[k].objects) {
      // Run k of the layout is part k here, because pointsOf begins a run for each part.
      expected.push_back(
          {layout.frame.pixel(object.values[static_cast<std::size_t>(drawnSlots.horizontal)],
                              object.values[static_cast<std::size_t>(drawnSlots.vertical)]),
           cli::colourOf(layout.runColours[k])});
    }
  }
  return expected;
}

struct PlaneCase {
  std::string what;
  std::string plane;
  cli::Plane expected;
};

class MapPlane : public ::testing::TestWithParam<PlaneCase> {};

TEST_P(MapPlane, DrawsEachObjectInItsPartsColourWhereTheLayoutPutsIt) {
  const TempDir folder;
  const CacheBuilder builder = twoPlaces();
  const Drawn drawn = drawPng(folder, builder, {"--plane", GetParam().plane});
  ASSERT_EQ(drawn.result.status, 0) << drawn.result.err;
  // A picture of another size would put each point elsewhere and make the checks below
  // meaningless.
  ASSERT_EQ(drawn.image.size(), kSize);

  // The layout is worked out apart from the command, from the same objects, size and plane. The
  // test therefore checks the drawing against the layout, while the direction of the axes has its
  // own test below.
  const cli::MapPoints points = pointsOf(builder, GetParam().expected);
  const cli::MapPicture picture{.size = kSize, .plane = GetParam().expected, .points = &points};
  const cli::MapLayout layout = cli::layoutMap(picture);
  // Neighbouring parts with points take different colours; the empty part takes none.
  EXPECT_NE(layout.runColours[0], layout.runColours[2]);
  expectPointsExactlyAt(drawn.image, layout, expectedPoints(builder, picture, layout));
}

INSTANTIATE_TEST_SUITE_P(Cases, MapPlane,
                         ::testing::Values(PlaneCase{"from above", "xz", cli::Plane::XZ},
                                           PlaneCase{"from the side", "xy", cli::Plane::XY},
                                           PlaneCase{"from the other side", "zy", cli::Plane::ZY}),
                         CaseName{});

// Apart from any layout: from above, X grows to the right and Z up the picture.
TEST(MapCommand, SeenFromAboveXRunsRightAndZUp) {
  const TempDir folder;
  CacheBuilder builder;
  // The two objects are opposite corners of a square 200 units wide, with a part each so that
  // their colours tell them apart.
  builder.part({.name = "left low", .objects = {at(-100, 0, -100)}})
      .part({.name = "right high", .objects = {at(100, 0, 100)}});
  const Drawn drawn = drawPng(folder, builder);
  ASSERT_EQ(drawn.result.status, 0) << drawn.result.err;

  std::optional<QPoint> first;
  std::optional<QPoint> second;
  for (int y = 0; y < drawn.image.height(); ++y) {
    // The right quarter is not searched: the legend's dots have the parts' colours and could be
    // met before the points.
    for (int x = 0; x < drawn.image.width() * 3 / 4; ++x) {
      const QRgb colour = pixelAt(drawn.image, {x, y});
      // Rows are read from the top, so what is kept is a pixel of the disc's upper edge, close
      // enough for the wide margins below.
      if (colour == cli::colourOf(cli::partColourCode(0)) && !first) {
        first = QPoint(x, y);
      }
      if (colour == cli::colourOf(cli::partColourCode(1)) && !second) {
        second = QPoint(x, y);
      }
    }
  }
  ASSERT_TRUE(first && second);
  EXPECT_GT(second->x(), first->x() + 100);
  // Image rows grow downwards, so the higher Z must have the smaller row.
  EXPECT_LT(second->y(), first->y() - 100);
}

TEST(MapCommand, PartOptionDrawsThatPartInColourAndTheRestInGrey) {
  const TempDir folder;
  const CacheBuilder builder = twoPlaces();
  const Drawn drawn = drawPng(folder, builder, {"--part", "2"});
  ASSERT_EQ(drawn.result.status, 0) << drawn.result.err;

  const cli::MapPoints points = pointsOf(builder, cli::Plane::XZ);
  // The plane is left at its default, and expectedPoints reads it from the picture, so this relies
  // on that default being XZ.
  const cli::MapPicture picture{.size = kSize, .points = &points, .highlighted = 2};
  const cli::MapLayout layout = cli::layoutMap(picture);
  // Parts that are not chosen stay on the picture in grey, and their points still take part in the
  // layout, so choosing a part does not move anything.
  EXPECT_EQ(layout.runColours[0], cli::kGreyCode);
  EXPECT_NE(layout.runColours[2], cli::kGreyCode);
  expectPointsExactlyAt(drawn.image, layout, expectedPoints(builder, picture, layout));
}

// Objects in and around the box of the search, each out of it along one axis only, and far
// enough apart that no ring touches another object's; the rings must be where find reports its
// matches.
TEST(MapCommand, MarkRingsExactlyTheObjectsTheSearchFinds) {
  const TempDir folder;
  CacheBuilder builder;
  builder
      .part({.name = "a",
             .objects = {at(0, 0, 0), at(40, 0, -40), at(40, 60, 40), at(80, 0, 0),
                         at(-200, 0, 100)}})
      .part({.name = "b",
             .objects = {at(-40, -49, -40), at(0, 0, -90), at(-45, 0, 45), at(300, 0, 300)}});
  // A centre and a tolerance: each axis is searched from -50 to 50.
  const std::vector<std::string> box = {"0", "0", "0", "50"};
  const std::string path = folder.write("cache.bin", builder.bytes());
  std::vector<std::string> find = {"find", "--json", path};
  find.insert(find.end(), box.begin(), box.end());
  const nlohmann::json matches = runCli(find).json()["matches"];
  // The matches are (0, 0, 0), (40, 0, -40), (-40, -49, -40) and (-45, 0, 45). The object at (40,
  // 60, 40) would fall in the box as seen from above and is out by its Y alone, which shows
  // whether the rings heed the axis that is not drawn.
  ASSERT_EQ(matches.size(), 4u);

  const Drawn drawn = drawPng(folder, builder, {"--mark", "0,0,0,50"});
  ASSERT_EQ(drawn.result.status, 0) << drawn.result.err;
  EXPECT_EQ(drawn.result.json()["ringed"], 4);

  cli::MapPoints points = pointsOf(builder, cli::Plane::XZ);
  // The box goes into the layout as X and Z bounds, 0 - 50 and 0 + 50, so that the layout is given
  // the same picture as the one drawn.
  const cli::MapPicture picture{
      .size = kSize, .points = &points, .box = cli::MapBox{-50, 50, -50, 50}};
  const cli::MapLayout layout = cli::layoutMap(picture);
  const int ring = cli::ringRadius(layout.pointRadius);
  for (std::size_t k = 0; k < builder.specs().size(); ++k) {
    const auto& objects = builder.specs()[k].objects;
    for (std::size_t j = 0; j < objects.size(); ++j) {
      // Part and object are both compared, since object numbers start again in each part.
      const bool found = std::any_of(matches.begin(), matches.end(), [&](const auto& match) {
        return match["part"] == k && match["object"] == j;
      });
      const QPoint centre = layout.frame.pixel(objects[j].values[0], objects[j].values[2]);
      // The ring's right and left edges, clear of the point's own disc.
      const bool ringed = pixelAt(drawn.image, centre + QPoint(ring, 0)) == cli::kRingColour &&
                          pixelAt(drawn.image, centre - QPoint(ring, 0)) == cli::kRingColour;
      // Compared both ways, so a ring that is missing and a ring too many both fail.
      EXPECT_EQ(ringed, found) << "part " << k << " object " << j;
    }
  }
}

TEST(MapCommand, CountsWhatItCannotPlaceAndKeepsThePictureToTheRest) {
  const TempDir folder;
  CacheBuilder builder;
  // Of the six objects, the first, third and last are drawn. The second has X and the fourth Z
  // that are not finite, and the fifth has an X of 5e9, beyond the limit of 1e9.
  builder.part({.name = "a",
                .objects = {at(0, 0, 0), at(kNaN, 0, 0), at(200, 0, 100),
                            at(0, 0, std::numeric_limits<float>::infinity()), at(5e9f, 0, 0),
                            at(0, kNaN, 50)}});
  const Drawn drawn = drawPng(folder, builder);
  ASSERT_EQ(drawn.result.status, 0) << drawn.result.err;
  const nlohmann::json summary = drawn.result.json();
  EXPECT_EQ(summary["listed"], 6);
  EXPECT_EQ(summary["drawn"], 3);  // Y is not drawn from above
  EXPECT_EQ(summary["nonFinite"], 2);
  EXPECT_EQ(summary["far"], 1);

  // All six are added here as well and MapPoints leaves out the same three, so the layout spans
  // the rest; with 5e9 in it the others would shrink to one spot.
  const cli::MapPoints points = pointsOf(builder, cli::Plane::XZ);
  const cli::MapPicture picture{.size = kSize, .points = &points};
  const cli::MapLayout layout = cli::layoutMap(picture);
  const QRgb colour = cli::colourOf(layout.runColours[0]);
  expectPointsExactlyAt(drawn.image, layout,
                        {{layout.frame.pixel(0, 0), colour},
                         {layout.frame.pixel(200, 100), colour},
                         {layout.frame.pixel(0, 50), colour}});
  // The note line under the title has text; without anything left out it has none.
  const auto inked = [](const QImage& image, const QRect& band) {
    for (int y = band.top(); y <= band.bottom(); ++y) {
      for (int x = band.left(); x <= band.right(); ++x) {
        if (pixelAt(image, {x, y}) != cli::kBackground) {
          return true;
        }
      }
    }
    return false;
  };
  // Any pixel that differs from the background counts as text; what the note says is checked with
  // the map's texts.
  EXPECT_TRUE(inked(drawn.image, layout.note));
  // The same band is looked at in a second picture of the same size that leaves nothing out.
  EXPECT_FALSE(inked(drawPng(folder, twoPlaces()).image, layout.note));
}

TEST(MapCommand, LeavesOutADamagedPartAndNamesIt) {
  const TempDir folder;
  CacheBuilder builder;
  ObjectSpec broken = at(0, 0, 0);
  // A negative length cannot be read, which makes the whole part damaged: its first object, sound
  // in itself, is not drawn either.
  broken.nameLength = -5;
  builder.part({.name = "a", .objects = {at(0, 0, 0)}})
      .part({.name = "b", .objects = {at(1, 0, 1), broken}})
      .part({.name = "c", .objects = {at(100, 0, 100)}});
  const Drawn drawn = drawPng(folder, builder);
  // A damaged part is told of on err and the map is still made, so the command exits with 0.
  ASSERT_EQ(drawn.result.status, 0) << drawn.result.err;
  EXPECT_NE(drawn.result.err.find("часть 1 не прочитана"), std::string::npos) << drawn.result.err;
  EXPECT_EQ(drawn.result.json()["damagedParts"], nlohmann::json::array({1}));

  // Built by hand without part 1. The runs are numbered by their order and not by the part, so the
  // colour of part 2 is at index 1 below.
  cli::MapPoints points;
  points.beginPart(0, "a");
  points.add(0, 0, false);
  points.beginPart(2, "c");
  points.add(100, 100, false);
  const cli::MapPicture picture{.size = kSize, .points = &points};
  const cli::MapLayout layout = cli::layoutMap(picture);
  expectPointsExactlyAt(drawn.image, layout,
                        {{layout.frame.pixel(0, 0), cli::colourOf(layout.runColours[0])},
                         {layout.frame.pixel(100, 100), cli::colourOf(layout.runColours[1])}});
}

// In process, on a file system that fails the last read: that of part 2's objects. The map reads
// through the tool's file system, tells of the part on the tool's err and closes every file.
TEST(MapCommand, ReadsThroughTheToolsFileSystemAndTellsOnItsErr) {
  const TempDir folder;
  const std::string path = folder.write("cache.bin", twoPlaces().bytes());
  const std::vector<std::string> arguments = {"map", path, "-o", (folder.path() / "m.png").string(),
                                              "--json"};
  // The first run fails nothing and just counts the reads, so the test need not know how many the
  // command makes.
  FailingFileSystem counting;
  ASSERT_EQ(runCliHere(arguments, counting).status, 0);
  const int reads = counting.calls(FailingFileSystem::Call::Read);
  // Without a read the index below would be -1 and no call would fail.
  ASSERT_GT(reads, 0);

  FailingFileSystem failing;
  // Calls are numbered from 0, so reads - 1 is the last one. This holds as long as both runs read
  // the file in the same way.
  failing.failCall(FailingFileSystem::Call::Read, reads - 1);
  const CliResult result = runCliHere(arguments, failing);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.err.find("часть 2 не прочитана"), std::string::npos) << result.err;
  EXPECT_EQ(result.json()["damagedParts"], nlohmann::json::array({2}));
  // The failed read must not leave the file open behind it.
  EXPECT_EQ(failing.openFiles(), 0);
}

// --area: the plot is that part of the plane as large as it fits, its edges included; what lies
// outside is counted, not drawn, and the legend names the parts in view.
TEST(MapCommand, AreaFillsThePlotWithThatPartOfThePlane) {
  const TempDir folder;
  const CacheBuilder builder = twoPlaces();
  // The corners are X0, Z0, X1, Z1 and may come in any order: 60,120,0,0 is the area from 0 to 60
  // across and 0 to 120 up.
  const Drawn drawn = drawPng(folder, builder, {"--area", "60,120,0,0"});
  ASSERT_EQ(drawn.result.status, 0) << drawn.result.err;
  const nlohmann::json summary = drawn.result.json();
  EXPECT_EQ(summary["listed"], 5);
  // The object at (0, 0) lies on the area's corner and counts as inside, and (50, 100) is within
  // it. The other three, at (100, 50), (-30, 80) and (20, -10), are outside.
  EXPECT_EQ(summary["drawn"], 2);
  EXPECT_EQ(summary["outsideArea"], 3);

  cli::MapPoints points;
  points.keepWithin({0, 60, 0, 120});
  for (std::size_t k = 0; k < builder.specs().size(); ++k) {
    points.beginPart(static_cast<std::int32_t>(k), builder.specs()[k].name);
    for (const ObjectSpec& object : builder.specs()[k].objects) {
      points.add(object.values[0], object.values[2], false);
    }
  }
  // The area is given to the picture besides limiting the points, since the plot shows the whole
  // area and not just the span of the points left in it.
  const cli::MapPicture picture{
      .size = kSize, .points = &points, .area = cli::PlaneExtent{0, 60, 0, 120}};
  const cli::MapLayout layout = cli::layoutMap(picture);
  const QPoint corner = layout.frame.pixel(0, 0);
  const QPoint inside = layout.frame.pixel(50, 100);
  expectPointsExactlyAt(drawn.image, layout,
                        {{corner, cli::colourOf(layout.runColours[0])},
                         {inside, cli::colourOf(layout.runColours[2])}});
  // The area's height, 120, fills the plot: the two points, 100 apart, span most of it.
  EXPECT_GE(corner.y() - inside.y(), layout.plot.height() * 100 / 120 - 2);
  // Both parts in view are in the legend, each dot in its part's colour.
  ASSERT_EQ(layout.legendEntries.size(), 2u);
  // Repeats the legend's own arithmetic: rows of one and a half font sizes, with the dot half a
  // font size in and at mid-row. With a font of 12 pixels, rows are 18 high and the second dot is
  // 27 below the top. A change to how the legend is set out must be made here too.
  const int row = layout.fontPixels * 3 / 2;
  for (std::size_t i = 0; i < 2; ++i) {
    const QPoint dot(layout.legend.left() + layout.fontPixels / 2,
                     layout.legend.top() + static_cast<int>(i) * row + row / 2);
    EXPECT_EQ(pixelAt(drawn.image, dot), layout.legendEntries[i].colour) << i;
  }
}

// Of many parts, the few in the area are the legend's: a legend the whole world would not get.
TEST(MapCommand, AreaGivesTheLegendOfThePartsInView) {
  const TempDir folder;
  CacheBuilder builder;
  for (int k = 0; k < 30; ++k) {
    // The parts stand 100 apart along X, so part k is at k * 100 and the area from 250 to 450
    // holds parts 3 and 4.
    builder.part(
        {.name = "place " + std::to_string(k), .objects = {at(static_cast<float>(k) * 100, 0, 0)}});
  }
  const cli::MapPoints whole = pointsOf(builder, cli::Plane::XZ);
  // Thirty parts are too many for a legend at this size, which makes the two entries below an
  // effect of the area.
  EXPECT_TRUE(cli::layoutMap({.size = kSize, .points = &whole}).legendEntries.empty());

  const Drawn drawn = drawPng(folder, builder, {"--area", "250,-50,450,50"});
  ASSERT_EQ(drawn.result.status, 0) << drawn.result.err;
  EXPECT_EQ(drawn.result.json()["drawn"], 2);
  cli::MapPoints points;
  points.keepWithin({250, 450, -50, 50});
  for (std::size_t k = 0; k < builder.specs().size(); ++k) {
    // Begun for all thirty parts, also those with no point in the area, so run 3 is still part 3.
    points.beginPart(static_cast<std::int32_t>(k), builder.specs()[k].name);
    points.add(builder.specs()[k].objects[0].values[0], 0, false);
  }
  const cli::MapLayout layout = cli::layoutMap(
      {.size = kSize, .points = &points, .area = cli::PlaneExtent{250, 450, -50, 50}});
  ASSERT_EQ(layout.legendEntries.size(), 2u);
  // An entry is the part's number and its name, and the number is the one in the file, not the
  // place in the legend.
  EXPECT_EQ(layout.legendEntries[0].text, "3 place 3");
  EXPECT_EQ(layout.legendEntries[1].text, "4 place 4");
  expectPointsExactlyAt(drawn.image, layout,
                        {{layout.frame.pixel(300, 0), cli::colourOf(layout.runColours[3])},
                         {layout.frame.pixel(400, 0), cli::colourOf(layout.runColours[4])}});
}

// The SVG holds one circle per pixel and colour: a thousand objects on one spot are one circle.
TEST(MapCommand, SvgHasOneCirclePerPixelAndColour) {
  const TempDir folder;
  CacheBuilder builder;
  PartSpec crowd{.name = "crowd"};
  for (int i = 0; i < 1000; ++i) {
    // The objects differ in Y alone, which is not drawn from above, so all of them fall on one
    // pixel.
    crowd.objects.push_back(at(5, static_cast<float>(i), 5));
  }
  builder.part(std::move(crowd)).part({.name = "lone", .objects = {at(-50, 0, 40)}});
  const std::string path = folder.write("cache.bin", builder.bytes());
  const std::string out = (folder.path() / "map.svg").string();
  const CliResult result = runCli({"map", path, "-o", out, "--size", "640x480"});
  ASSERT_EQ(result.status, 0) << result.err;

  const cli::MapPoints points = pointsOf(builder, cli::Plane::XZ);
  const cli::MapPicture picture{.size = kSize, .points = &points};
  const cli::MapLayout layout = cli::layoutMap(picture);
  const std::string svg = readWholeFile(out);
  std::vector<std::pair<QPoint, QRgb>> circles;
  // The colour of the group read last, which the circles after it take. The starting 0 has no
  // alpha and matches no part's colour, so a circle before any group is passed over.
  QRgb fill = 0;
  // Finds either a group's colour or a circle's centre, in the order of the document. Whether the
  // first capture matched tells which of the two it is.
  const std::regex element(R"re(<g fill="#([0-9a-f]{6})"|<circle cx="([0-9.]+)" cy="([0-9.]+)")re");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), element);
       it != std::sregex_iterator(); ++it) {
    if ((*it)[1].matched) {
      fill = 0xff000000u | static_cast<QRgb>(std::stoul((*it)[1].str(), nullptr, 16));
    } else if (isPartColour(fill) && std::stod((*it)[2].str()) < layout.plot.right()) {
      // Circles of other colours and those right of the plot, such as the legend's dots, are
      // passed over. A centre may lie between whole pixels, and rounding down gives the pixel it
      // belongs to.
      circles.emplace_back(QPoint(static_cast<int>(std::floor(std::stod((*it)[2].str()))),
                                  static_cast<int>(std::floor(std::stod((*it)[3].str())))),
                           fill);
    }
  }
  const std::vector<std::pair<QPoint, QRgb>> expected = {
      {layout.frame.pixel(5, 5), cli::colourOf(layout.runColours[0])},
      {layout.frame.pixel(-50, 40), cli::colourOf(layout.runColours[1])}};
  // Sorts copies of the lists, as the order of the colours in the document is not held to
  // anything. A second circle on the same pixel would still make the lists differ in length.
  const auto byColour = [](auto list) {
    std::sort(list.begin(), list.end(),
              [](const auto& a, const auto& b) { return a.second < b.second; });
    return list;
  };
  EXPECT_EQ(byColour(circles), byColour(expected));
}

struct UsageCase {
  std::string what;
  std::vector<std::string> options;
  std::string message;
};

class MapUsage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(MapUsage, IsRefusedWithExitTwoNamingTheArgument) {
  const TempDir folder;
  const std::string path = folder.write("cache.bin", twoPlaces().bytes());
  std::vector<std::string> arguments = {"map", path};
  // Names beginning with "m." are put in the temporary folder; other options are passed on as they
  // stand.
  for (const std::string& option : GetParam().options) {
    // Pictures go to the test's folder, where the check below looks for them.
    arguments.push_back(option.starts_with("m.") ? (folder.path() / option).string() : option);
  }
  const CliResult result = runCli(arguments);
  // Exit code 2 means refused arguments; failures of files give 1.
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.err.find(GetParam().message), std::string::npos) << result.err;
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "m.png"));
}

// The cache has parts 0 to 2, so 3 is the first number past them, and the huge number has more
// digits than 64 bits can hold. The negative part is joined to its option by =, so its minus
// cannot pass for another option. Bounds are checked as floats, whose largest value is about
// 3.4e38: 1e39 is beyond it, and so is 0 with a tolerance of 4e38. The message for --area names
// the axes of the chosen plane, Z and Y when it is zy.
INSTANTIATE_TEST_SUITE_P(
    Cases, MapUsage,
    ::testing::Values(
        UsageCase{"no output", {}, "-o: не указано"},
        UsageCase{"other picture type", {"-o", "m.jpg"}, "-o: имя картинки"},
        UsageCase{"unknown plane", {"-o", "m.png", "--plane", "yx"}, "--plane"},
        UsageCase{"part with a sign", {"-o", "m.png", "--part", "+1"}, "--part: «+1» не номер"},
        UsageCase{"negative part", {"-o", "m.png", "--part=-1"}, "--part: «-1» не номер"},
        UsageCase{"part in hex", {"-o", "m.png", "--part", "0x1"}, "--part: «0x1» не номер"},
        UsageCase{"part with a blank", {"-o", "m.png", "--part", " 1"}, "--part: « 1» не номер"},
        UsageCase{"empty part", {"-o", "m.png", "--part="}, "--part: «» не номер"},
        UsageCase{"part past the table", {"-o", "m.png", "--part", "3"}, "--part: часть 3"},
        UsageCase{"huge part",
                  {"-o", "m.png", "--part", "99999999999999999999"},
                  "--part: номер «99999999999999999999» слишком велик"},
        UsageCase{"mark of three", {"-o", "m.png", "--mark", "1,2,3"}, "--mark: ожидается"},
        UsageCase{
            "mark with an empty box", {"-o", "m.png", "--mark", "1,,3,1"}, "--mark: ожидается"},
        UsageCase{"mark beyond float on Y",
                  {"-o", "m.png", "--mark", "0,1" + std::string(39, '0') + ",0,1"},
                  "--mark: граница поиска по оси Y"},
        UsageCase{"mark tolerance beyond float",
                  {"-o", "m.png", "--mark", "0,0,0,4" + std::string(38, '0')},
                  "--mark: граница поиска по оси X"},
        UsageCase{
            "area of three", {"-o", "m.png", "--area", "1,2,3"}, "--area: ожидается X0,Z0,X1,Z1"},
        UsageCase{"area on the side",
                  {"-o", "m.png", "--plane", "zy", "--area", "1,2,x,4"},
                  "--area: ожидается Z0,Y0,Z1,Y1"},
        UsageCase{"area without width",
                  {"-o", "m.png", "--area", "5,0,5,10"},
                  "--area: у области нет ширины"},
        UsageCase{
            "area beyond float", {"-o", "m.png", "--area", "0,0,1e39,1"}, "--area: ожидается"},
        UsageCase{"size without height", {"-o", "m.png", "--size", "800"}, "--size"},
        UsageCase{"size too small", {"-o", "m.png", "--size", "100x100"}, "--size"},
        UsageCase{"size too large", {"-o", "m.png", "--size", "9000x100"}, "--size"}),
    CaseName{});

TEST(MapCommand, FileFailuresExitOne) {
  const TempDir folder;
  const std::string path = folder.write("cache.bin", twoPlaces().bytes());
  const CliResult missing = runCli(
      {"map", (folder.path() / "absent.bin").string(), "-o", (folder.path() / "m.png").string()});
  EXPECT_EQ(missing.status, 1);

  const std::string unwritable = (folder.path() / "no folder" / "m.png").string();
  // The folder does not exist, so the picture cannot even be opened for writing, and the message
  // must name the path.
  const CliResult output = runCli({"map", path, "-o", unwritable});
  EXPECT_EQ(output.status, 1);
  EXPECT_NE(output.err.find("не удаётся записать картинку в " + unwritable), std::string::npos)
      << output.err;

  const std::filesystem::path fullDisk = folder.path() / "full.png";
  // /dev/full can be opened, but writes to it fail as on a full disk. The link is there because -o
  // accepts a picture by the ending of its name.
  std::filesystem::create_symlink("/dev/full", fullDisk);
  const CliResult full = runCli({"map", path, "-o", fullDisk.string()});
  EXPECT_EQ(full.status, 1);
  EXPECT_NE(full.err.find("не удаётся записать картинку"), std::string::npos) << full.err;
}

// The map starts Qt's offscreen platform whatever the environment asks for, and no other
// command starts a platform at all: with a platform that needs a display and no display, both
// still work.
TEST(MapCommand, NeedsNoDisplayAndLeavesTheOtherCommandsWithoutQt) {
  const TempDir folder;
  const std::string path = folder.write("cache.bin", twoPlaces().bytes());
  // Copied into a string before the variable is removed, as the pointer from getenv need not stay
  // good after that.
  const std::optional<std::string> display =
      std::getenv("DISPLAY") ? std::optional<std::string>(std::getenv("DISPLAY")) : std::nullopt;
  ::unsetenv("DISPLAY");
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  // Both commands run while the changed environment holds. It is put back before anything is
  // checked, because it belongs to the whole test process and later tests inherit it.
  const CliResult map = runCli({"map", path, "-o", (folder.path() / "m.png").string()});
  const CliResult parts = runCli({"parts", path});
  ::unsetenv("QT_QPA_PLATFORM");
  if (display) {
    ::setenv("DISPLAY", display->c_str(), 1);
  }
  EXPECT_EQ(map.status, 0) << map.err;
  EXPECT_EQ(parts.status, 0) << parts.err;
  // A status of 0 is not enough: a platform tried in vain would leave a message here.
  EXPECT_EQ(map.err, "");
}

}  // namespace
}  // namespace zelmora::test
