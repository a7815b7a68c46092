// A picture of where the objects are: one point per listed object, part by part, drawn into a
// PNG or an SVG. The only command that paints, and so the only one that starts Qt's GUI side.
#include <QGuiApplication>
#include <QImageWriter>
#include <algorithm>
#include <array>
#include <clocale>
#include <cmath>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "batch/address.h"
#include "batch/json_writer.h"
#include "batch/name_pattern.h"
#include "cli/command.h"
#include "cli/commands/commands.h"
#include "cli/commands/map_reading.h"
#include "cli/map/map_layout.h"
#include "cli/map/map_points.h"
#include "cli/map/map_texts.h"
#include "cli/map/output_device.h"
#include "cli/map/plane.h"
#include "cli/map/png_map.h"
#include "cli/map/svg_map.h"
#include "cli/staged_file.h"
#include "cli/usage_error.h"
#include "model/cache_error.h"
#include "model/file_error.h"
#include "search/search_bounds.h"
#include "text/value_text.h"

namespace zelmora::cli {
namespace {

// The smallest and largest picture --size accepts, both ends included. sizeOf tests against them
// and quotes them in its message. It reads at most five digits a side, so kMaxSide has to stay
// below 100000.
constexpr int kMinWidth = 160;
constexpr int kMinHeight = 120;
constexpr int kMaxSide = 8192;

enum class PictureFormat { Png, Svg };

// The options as typed, unchecked until checked() turns them into a Request. An empty optional
// means the option was not given. plane and size hold their defaults as text, so a default goes
// through the same parsing as a typed value.
struct Arguments {
  std::string path;
  std::optional<std::string> output;
  std::string plane = "xz";
  std::optional<std::string> part;
  std::optional<std::string> mark;
  std::optional<std::string> area;
  std::optional<std::string> name;
  std::string size = "1600x1200";
};

// The options after checked() has read them. part is only a parsed index here: whether the file
// has such a part is known once run has opened it.
struct Request {
  PictureFormat format = PictureFormat::Png;
  Plane plane = Plane::XZ;
  QSize size;
  std::optional<std::int32_t> part;
  std::optional<SearchBounds> mark;
  std::optional<PlaneExtent> area;
  std::optional<NamePattern> name;
};

// ASCII digits only, so a sign, a space or a decimal point fails, and so does an empty text.
// sizeOf relies on this before it calls std::stoi.
bool allDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The extension alone chooses the format. Its ASCII letters are lowered by hand, free of the
// locale, so MAP.PNG is a PNG. A bare «.png» is a file name without an extension to
// std::filesystem, and is refused.
PictureFormat formatOf(const std::string& output) {
  std::string extension = std::filesystem::path(output).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  if (extension == ".png") {
    return PictureFormat::Png;
  }
  if (extension == ".svg") {
    return PictureFormat::Svg;
  }
  throw ArgumentError("-o: имя картинки должно оканчиваться на .png или .svg, получено «" + output +
                      "»");
}

// Splits at the first x: 800x600 gives 800 and 600. For 800 the height stays empty and for 1x2x3
// it is 2x3, and allDigits refuses both.
QSize sizeOf(const std::string& text) {
  const std::size_t cross = text.find('x');
  const std::string width = text.substr(0, cross);
  const std::string height = cross == std::string::npos ? "" : text.substr(cross + 1);
  const std::string expected = "--size: ожидается ШИРИНАxВЫСОТА в пикселях от " +
                               std::to_string(kMinWidth) + "x" + std::to_string(kMinHeight) +
                               " до " + std::to_string(kMaxSide) + "x" + std::to_string(kMaxSide) +
                               ", получено «" + text + "»";
  // Five digits at most keep std::stoi from overflowing: 99999 still fits in an int and then fails
  // the range test below. Leading zeros count too, so 000800x600 is refused.
  if (!allDigits(width) || !allDigits(height) || width.size() > 5 || height.size() > 5) {
    throw ArgumentError(expected);
  }
  const int w = std::stoi(width);
  const int h = std::stoi(height);
  if (w < kMinWidth || h < kMinHeight || w > kMaxSide || h > kMaxSide) {
    throw ArgumentError(expected);
  }
  return {w, h};
}

// The four texts as the search boxes would hold them, read by the search's own bounds.
SearchBounds markOf(const std::string& text) {
  const std::vector<std::string> fields = commaFields(text);
  if (fields.size() != 4 || std::any_of(fields.begin(), fields.end(),
                                        [](const std::string& field) { return field.empty(); })) {
    throw ArgumentError(
        "--mark: ожидается X,Y,Z,ПОГРЕШНОСТЬ — четыре непустых числа через запятую, с "
        "десятичной точкой, получено «" +
        text + "»");
  }
  const std::variant<SearchBounds, Axis> bounds =
      searchBounds({.x = fields[0], .y = fields[1], .z = fields[2], .tolerance = fields[3]});
  // searchBounds answers with an axis in place of bounds when a bound on that axis does not fit in
  // single precision.
  if (const Axis* axis = std::get_if<Axis>(&bounds)) {
    throw ArgumentError("--mark: граница поиска по оси " + std::string(axisName(*axis)) +
                        " вне диапазона float32");
  }
  return std::get<SearchBounds>(bounds);
}

// Two corners of the area, on the plane's axes in the order across, up, across, up.
PlaneExtent areaOf(const std::string& text, Plane plane) {
  const std::vector<std::string> fields = commaFields(text);
  std::vector<double> corners;
  // Stops at the first field that is not a finite number, which leaves corners short. Both counts
  // are tested below: with 1,2,3,4,? there are four corners but five fields, and only the count of
  // fields refuses it.
  for (const std::string& field : fields) {
    const std::optional<float> value = parseEitherDecimal(field);
    if (!value || !std::isfinite(*value)) {
      break;
    }
    corners.push_back(*value);
  }
  const std::string across(horizontalName(plane));
  const std::string up(verticalName(plane));
  if (fields.size() != 4 || corners.size() != 4) {
    throw ArgumentError("--area: ожидается " + across + "0," + up + "0," + across + "1," + up +
                        "1 — два угла области, четыре числа через запятую с десятичной "
                        "точкой, в осях плоскости; получено «" +
                        text + "»");
  }
  // The corners may be any two opposite ones: 10,5,-2,8 becomes -2 to 10 across and 5 to 8 up.
  const PlaneExtent area{std::min(corners[0], corners[2]), std::max(corners[0], corners[2]),
                         std::min(corners[1], corners[3]), std::max(corners[1], corners[3])};
  // The corners were read as float, so two different texts that round to one float, such as
  // 16777216 and 16777217, also make an area without width or height.
  if (area.hLow == area.hHigh || area.vLow == area.vHigh) {
    throw ArgumentError("--area: у области нет ширины или высоты: «" + text + "»");
  }
  return area;
}

// Turns every text into its value or throws, before run opens the cache or stages the picture, so
// a mistyped option touches no file. The plane is read first because areaOf needs it to name the
// axes in its message.
Request checked(const Arguments& arguments) {
  const std::optional<Plane> plane = parsePlane(arguments.plane);
  if (!plane) {
    throw ArgumentError("--plane: ожидается xz, xy или zy, получено «" + arguments.plane + "»");
  }
  // Has to come before formatOf below, which dereferences output, as run does later without a test
  // of its own.
  if (!arguments.output) {
    throw ArgumentError("-o: не указано, куда писать картинку: -o OUT.png или -o OUT.svg");
  }
  Request request{
      .format = formatOf(*arguments.output), .plane = *plane, .size = sizeOf(arguments.size)};
  if (arguments.part) {
    request.part = parseIndex(*arguments.part, "--part");
  }
  if (arguments.mark) {
    request.mark = markOf(*arguments.mark);
  }
  if (arguments.area) {
    request.area = areaOf(*arguments.area, request.plane);
  }
  if (arguments.name) {
    request.name.emplace(*arguments.name);
  }
  return request;
}

// What collect brings back. The picture keeps a pointer to points, so this must outlive the
// picture. damagedParts is in ascending order, since the parts are walked in file order.
struct Collected {
  MapPoints points;
  std::vector<std::int32_t> damagedParts;
};

// Part after part, of each part the objects --name names; a part whose objects cannot be read
// is named on err and left out.
// Throws CacheError when the file cannot be opened again.
Collected collect(const MapReading& reading, const Request& request, std::ostream& err) {
  const PlaneSlots drawnSlots = planeSlots(request.plane);
  Collected collected;
  // The count comes from the open and covers the whole file, before --name or a damaged part
  // leaves anything out, so it is room set aside and not the number of points to expect.
  collected.points.reserve(static_cast<std::size_t>(reading.countedObjects()));
  // Set before the first point is added, so that the area holds for all of them.
  if (request.area) {
    collected.points.keepWithin(*request.area);
  }
  for (std::int32_t k = 0; k < reading.partCount(); ++k) {
    // Declared inside the loop, so one part's objects are released before the next part is read.
    PartContents part;
    try {
      part = reading.contents(k);
    } catch (const CacheError& error) {
      // A file that no longer opens is the file's failure, not one part's.
      if (error.kind() == CacheErrorKind::CannotOpen) {
        throw;
      }
      err << "zelmora-cli: часть " << k << " не прочитана, на карте её нет: " << error.what()
          << '\n';
      collected.damagedParts.push_back(k);
      continue;
    }
    // Begun only after the read has succeeded, so a damaged part never starts in points. A part in
    // which --name matches nothing is begun all the same.
    collected.points.beginPart(k, reading.partName(k));
    // The search may walk fewer objects than the part lists. With 5 searched and 7 listed, objects
    // 5 and 6 are drawn but never ringed, even inside the mark, because the search would not find
    // them.
    const std::size_t searched = static_cast<std::size_t>(reading.searchedObjects(k));
    for (std::size_t j = 0; j < part.objectValues.size(); ++j) {
      // objects and objectValues run in parallel, one index for both. An object skipped here is
      // never added, so it enters none of the counts that points keeps.
      if (request.name && !request.name->matchesNameBytes(part.objects[j].name)) {
        continue;
      }
      const ObjectValues& values = part.objectValues[j];
      // Tested on X, Y and Z, not only on the two axes drawn. An object can therefore appear
      // inside the frame without a ring, when it is out of bounds on the axis the plane drops.
      const bool ringed =
          request.mark && j < searched && request.mark->contains(values[0], values[1], values[2]);
      collected.points.add(values[static_cast<std::size_t>(drawnSlots.horizontal)],
                           values[static_cast<std::size_t>(drawnSlots.vertical)], ringed);
    }
  }
  return collected;
}

// The frame to draw for --mark: the search's bounds on the plane's two axes, with the third axis
// dropped. The slots index the bounds in the same X, Y, Z order as an object's values in collect.
// Without --mark there is no frame.
std::optional<MapBox> boxOf(const Request& request) {
  if (!request.mark) {
    return std::nullopt;
  }
  const PlaneSlots drawnSlots = planeSlots(request.plane);
  const AxisBounds& across = request.mark->axes[static_cast<std::size_t>(drawnSlots.horizontal)];
  const AxisBounds& up = request.mark->axes[static_cast<std::size_t>(drawnSlots.vertical)];
  return MapBox{across.low, across.high, up.low, up.high};
}

// Sends Qt's critical messages to err while it lives; Qt's notes on the environment (no runtime
// folder and the like) are no concern of a user drawing a map. Qt's handler is a plain
// function, so the stream is held in a static.
class QtMessagesTo {
 public:
  // The stream is set before the handler is installed, so no message arrives without one. Only one
  // of these may live at a time: the end of a second would clear the stream the first still uses.
  explicit QtMessagesTo(std::ostream& err) {
    m_err = &err;
    m_previous = qInstallMessageHandler(&write);
  }
  // The reverse order of the constructor: the earlier handler is back before the stream goes.
  ~QtMessagesTo() {
    qInstallMessageHandler(m_previous);
    m_err = nullptr;
  }
  // A copy's destructor would put the earlier handler back and clear the stream while the first
  // object still needs them.
  QtMessagesTo(const QtMessagesTo&) = delete;
  QtMessagesTo& operator=(const QtMessagesTo&) = delete;

 private:
  // Qt ends the process once the handler returns from a fatal message, so this line is the last
  // the user sees of one. Debug, info and warning messages are dropped.
  static void write(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if ((type == QtCriticalMsg || type == QtFatalMsg) && m_err != nullptr) {
      *m_err << "zelmora-cli: " << message.toStdString() << '\n';
    }
  }

  static inline std::ostream* m_err = nullptr;
  QtMessageHandler m_previous = nullptr;
};

// Fonts need a QGuiApplication. Only this command makes one, and always on the offscreen
// platform, so that no display is ever needed whatever the environment says.
void drawAndWrite(const MapPicture& picture, const Request& request, StagedFile& output,
                  std::ostream& err) {
  // The application takes the platform options out of these, so they are made afresh for each
  // one, and outlive it.
  char name[] = "zelmora-cli";
  char platformOption[] = "-platform";
  char platform[] = "offscreen";
  // QGuiApplication takes writable char arrays, not literals. The closing nullptr follows the
  // convention of main and is not counted in argc.
  char* argv[] = {name, platformOption, platform, nullptr};
  int argc = 3;
  // Declared before the application, so it is destroyed after it, and messages from both the start
  // and the end of the application pass through it.
  const QtMessagesTo messages(err);
  std::optional<QGuiApplication> application;
  // Qt allows one application object in a process, so one that already exists is used as it is,
  // and its locale is left alone.
  if (QGuiApplication::instance() == nullptr) {
    application.emplace(argc, argv);
    // The application takes the user's locale for everything; numbers are never written by it.
    std::setlocale(LC_NUMERIC, "C");
  }
  OutputDevice device(output.descriptor(), output.path());
  if (request.format == PictureFormat::Png) {
    QImageWriter writer(&device, "png");
    if (!writer.write(drawMapImage(picture))) {
      device.finish();
      throw FileError(FileErrorKind::IoError, output.path(), "записать картинку", "",
                      "не удаётся записать картинку в " + output.path());
    }
  } else {
    writeMapSvg(picture, device);
  }
  // commit comes last: a throw from the drawing, the writer or finish skips it, and the staged
  // picture is not put in place.
  device.finish();
  output.commit();
}

// The picture's file, apart from the file the map is drawn from; its failures told as the
// picture's.
StagedFile stagedPicture(const std::string& output, const std::string& path,
                         const CommandContext& context) {
  const std::array<CommandInput, 1> inputs = {CommandInput{"ФАЙЛ", path}};
  try {
    return StagedFile("-o", output, inputs, context.files, [&context](const std::string& removed) {
      tellLeftoverRemoved(context.err, removed);
    });
  } catch (const FileError& error) {
    // Told again with the path as the user typed it, keeping the kind and the reason. Other
    // exceptions pass through unchanged.
    throw FileError(error.kind(), output, "записать картинку", error.reason(),
                    "не удаётся записать картинку в " + output + ": " + error.reason());
  }
}

// Called after the commit, so it speaks of a picture already in place. JSON gets the counts one by
// one, while the text form leaves them to the title and the note made in run.
void printSummary(const CommandContext& context, const std::string& output,
                  const MapPicture& picture, const Collected& collected, const Request& request) {
  const MapPoints& points = collected.points;
  if (context.json) {
    JsonWriter json(context.out);
    json.beginObject()
        .key("output")
        .string(output)
        .key("width")
        .number(picture.size.width())
        .key("height")
        .number(picture.size.height())
        .key("listed")
        .number(points.listed())
        .key("drawn")
        .number(static_cast<std::int64_t>(points.points().size()))
        .key("nonFinite")
        .number(points.nonFinite())
        .key("far")
        .number(points.beyondLimit())
        .key("damagedParts")
        .beginArray();
    for (const std::int32_t k : collected.damagedParts) {
      json.number(k);
    }
    json.endArray();
    // ringed and outsideArea are written only when their option was given, so a missing key means
    // the question was not asked, and 0 means nothing was found.
    if (request.mark) {
      json.key("ringed").number(points.ringedCount());
    }
    if (request.area) {
      json.key("outsideArea").number(points.outsideArea());
    }
    json.endObject().finish();
    return;
  }
  context.out << "Картинка: " << output << " (" << picture.size.width() << "x"
              << picture.size.height() << ")\n"
              << picture.title << '\n';
  if (!picture.note.empty()) {
    context.out << picture.note << '\n';
  }
  if (request.mark) {
    context.out << "Обведено объектов: " << groupedNumber(points.ringedCount()) << '\n';
  }
}

// The steps go from cheap to costly: the options, the open, the part's index, then the staging of
// the output. An output that cannot be staged is thus told before collect reads every part.
void run(const Arguments& arguments, const CommandContext& context) {
  const Request request = checked(arguments);
  const MapReading reading(arguments.path, context.files);
  if (request.part) {
    try {
      reading.checkPart(*request.part);
    } catch (const UsageError& error) {
      // The message of the check does not know which option the index came from, so the option's
      // name is put in front.
      throw UsageError(std::string("--part: ") + error.what());
    }
  }
  StagedFile output = stagedPicture(*arguments.output, arguments.path, context);
  const Collected collected = collect(reading, request, context.err);
  // Holds the address of collected.points, so collected has to stay alive and in place until the
  // drawing and the summary are done.
  MapPicture picture{.size = request.size,
                     .plane = request.plane,
                     .title = mapTitle(std::filesystem::path(arguments.path).filename().string(),
                                       reading.partCount(), collected.points.listed()),
                     .note = leftOutNote({.nonFinite = collected.points.nonFinite(),
                                          .beyondLimit = collected.points.beyondLimit(),
                                          .outsideArea = collected.points.outsideArea(),
                                          .damagedParts = collected.damagedParts}),
                     .points = &collected.points,
                     .box = boxOf(request),
                     .area = request.area};
  // --part only chooses what is highlighted. collect has still read every part, and the others are
  // drawn as well.
  picture.highlighted = request.part;
  drawAndWrite(picture, request, output, context.err);
  printSummary(context, *arguments.output, picture, collected, request);
}

// The help texts repeat the defaults of Arguments, xz and 1600x1200, by hand, so the two have to
// change together.
void declare(CLI::App& command, Arguments& arguments) {
  addArgument(command, "ФАЙЛ", arguments.path, "файл cache.bin");
  // Checked by the command, so that a missing -o is told by its name.
  command.add_option("-o,--output", arguments.output, "картинка: OUT.png или OUT.svg, обязательно")
      ->type_name("КАРТИНКА");
  command
      .add_option("--plane", arguments.plane,
                  "плоскость: xz (вид сверху, X вправо, Z вверх; по умолчанию), xy, zy")
      ->type_name("ПЛОСКОСТЬ");
  command.add_option("--part", arguments.part, "часть ЧАСТЬ в цвете, остальные светло-серым")
      ->type_name("ЧАСТЬ");
  command
      .add_option("--mark", arguments.mark,
                  "рамка поиска по координатам и кольца вокруг найденных им объектов")
      ->type_name("X,Y,Z,ПОГРЕШНОСТЬ");
  command
      .add_option("--area", arguments.area,
                  "нарисовать во всю картинку только эту область, два её угла в осях плоскости "
                  "(для xy: X0,Y0,X1,Y1, для zy: Z0,Y0,Z1,Y1); объекты вне её не рисуются")
      ->type_name("X0,Z0,X1,Z1");
  declareNameOption(command, arguments.name, "нарисовать только объекты");
  command.add_option("--size", arguments.size, "размер картинки, по умолчанию 1600x1200")
      ->type_name("ШxВ");
}

}  // namespace

const CommandSetup kMapSetup = setUpCommand<Arguments, declare, run>;

}  // namespace zelmora::cli
