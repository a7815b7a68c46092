// A picture of where the objects are: one point per listed object, part by part, drawn into a
// PNG or an SVG. The only command that paints, and so the only one that starts Qt's GUI side.
#include <QGuiApplication>
#include <QImageWriter>
#include <algorithm>
#include <clocale>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "cli/command.h"
#include "cli/json_values.h"
#include "cli/map/map_layout.h"
#include "cli/map/map_points.h"
#include "cli/map/map_texts.h"
#include "cli/map/output_device.h"
#include "cli/map/plane.h"
#include "cli/map/png_map.h"
#include "cli/map/svg_map.h"
#include "cli/map_reading.h"
#include "cli/usage_error.h"
#include "model/cache_error.h"
#include "search/search_bounds.h"

namespace zelmora::cli {
namespace {

constexpr int kMinWidth = 160;
constexpr int kMinHeight = 120;
constexpr int kMaxSide = 8192;
// More digits than any part number can have.
constexpr std::size_t kPartDigits = 9;

enum class PictureFormat { Png, Svg };

struct Arguments {
  std::string path;
  std::string output;
  std::string plane = "xz";
  std::optional<std::string> part;
  std::optional<std::string> mark;
  std::string size = "1600x1200";
};

struct Request {
  PictureFormat format = PictureFormat::Png;
  Plane plane = Plane::XZ;
  QSize size;
  std::optional<std::int64_t> part;
  std::optional<SearchBounds> mark;
};

bool allDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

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
  throw UsageError("-o: имя картинки должно оканчиваться на .png или .svg, получено «" + output +
                   "»");
}

QSize sizeOf(const std::string& text) {
  const std::size_t cross = text.find('x');
  const std::string width = text.substr(0, cross);
  const std::string height = cross == std::string::npos ? "" : text.substr(cross + 1);
  const std::string expected = "--size: ожидается ШИРИНАxВЫСОТА в пикселях от " +
                               std::to_string(kMinWidth) + "x" + std::to_string(kMinHeight) +
                               " до " + std::to_string(kMaxSide) + "x" + std::to_string(kMaxSide) +
                               ", получено «" + text + "»";
  if (!allDigits(width) || !allDigits(height) || width.size() > 5 || height.size() > 5) {
    throw UsageError(expected);
  }
  const int w = std::stoi(width);
  const int h = std::stoi(height);
  if (w < kMinWidth || h < kMinHeight || w > kMaxSide || h > kMaxSide) {
    throw UsageError(expected);
  }
  return {w, h};
}

std::int64_t partOf(const std::string& text) {
  if (!allDigits(text)) {
    throw UsageError("--part: ожидается номер части из десятичных цифр, получено «" + text + "»");
  }
  // A longer number names no part; it is refused with the file's range once the file is open.
  return text.size() > kPartDigits ? std::numeric_limits<std::int64_t>::max() : std::stoll(text);
}

// The four texts as the search boxes would hold them, read by the search's own bounds.
SearchBounds markOf(const std::string& text) {
  std::vector<std::string> fields(1);
  for (const char c : text) {
    if (c == ',') {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  if (fields.size() != 4 || std::any_of(fields.begin(), fields.end(),
                                        [](const std::string& field) { return field.empty(); })) {
    throw UsageError(
        "--mark: ожидается X,Y,Z,TOL — четыре непустых числа через запятую, с десятичной точкой, "
        "получено «" +
        text + "»");
  }
  const std::variant<SearchBounds, Axis> bounds =
      searchBounds({.x = fields[0], .y = fields[1], .z = fields[2], .tolerance = fields[3]});
  if (const Axis* axis = std::get_if<Axis>(&bounds)) {
    throw UsageError("--mark: граница поиска по оси " + std::string(axisName(*axis)) +
                     " вне диапазона float32");
  }
  return std::get<SearchBounds>(bounds);
}

Request checked(const Arguments& arguments) {
  const std::optional<Plane> plane = parsePlane(arguments.plane);
  if (!plane) {
    throw UsageError("--plane: ожидается xz, xy или zy, получено «" + arguments.plane + "»");
  }
  Request request{
      .format = formatOf(arguments.output), .plane = *plane, .size = sizeOf(arguments.size)};
  if (arguments.part) {
    request.part = partOf(*arguments.part);
  }
  if (arguments.mark) {
    request.mark = markOf(*arguments.mark);
  }
  return request;
}

struct Collected {
  MapPoints points;
  std::vector<std::int32_t> damagedParts;
};

// Part after part; a part whose objects cannot be read is named on stderr and left out.
// Throws CacheError when the file cannot be opened again.
Collected collect(const MapReading& reading, const Request& request) {
  const PlaneSlots drawnSlots = planeSlots(request.plane);
  Collected collected;
  collected.points.reserve(static_cast<std::size_t>(reading.countedObjects()));
  for (std::int32_t k = 0; k < reading.partCount(); ++k) {
    std::vector<ObjectValues> objects;
    try {
      objects = reading.objectValues(k);
    } catch (const CacheError& error) {
      // A file that no longer opens is the file's failure, not one part's.
      if (error.kind() == CacheErrorKind::CannotOpen) {
        throw;
      }
      std::cerr << "zelmora-cli: часть " << k << " не прочитана, на карте её нет: " << error.what()
                << '\n';
      collected.damagedParts.push_back(k);
      continue;
    }
    collected.points.beginPart(k, reading.partName(k));
    const std::size_t searched = static_cast<std::size_t>(reading.searchedObjects(k));
    for (std::size_t j = 0; j < objects.size(); ++j) {
      const ObjectValues& values = objects[j];
      const bool ringed =
          request.mark && j < searched && request.mark->contains(values[0], values[1], values[2]);
      collected.points.add(values[static_cast<std::size_t>(drawnSlots.horizontal)],
                           values[static_cast<std::size_t>(drawnSlots.vertical)], ringed);
    }
  }
  return collected;
}

std::optional<MapBox> boxOf(const Request& request) {
  if (!request.mark) {
    return std::nullopt;
  }
  const PlaneSlots drawnSlots = planeSlots(request.plane);
  const AxisBounds& across = request.mark->axes[static_cast<std::size_t>(drawnSlots.horizontal)];
  const AxisBounds& up = request.mark->axes[static_cast<std::size_t>(drawnSlots.vertical)];
  return MapBox{across.low, across.high, up.low, up.high};
}

// Fonts need a QGuiApplication. Only this command makes one, and always on the offscreen
// platform, so that no display is ever needed whatever the environment says.
void drawAndWrite(const MapPicture& picture, const Request& request, const std::string& output) {
  // The application takes the platform options out of these, so they are made afresh for each
  // one, and outlive it.
  char name[] = "zelmora-cli";
  char platformOption[] = "-platform";
  char platform[] = "offscreen";
  char* argv[] = {name, platformOption, platform, nullptr};
  int argc = 3;
  std::optional<QGuiApplication> application;
  if (QGuiApplication::instance() == nullptr) {
    // Qt's own notes on the environment (no runtime folder and the like) are no concern of a
    // user drawing a map; its critical messages still reach stderr.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
      if (type == QtCriticalMsg || type == QtFatalMsg) {
        std::cerr << "zelmora-cli: " << message.toStdString() << '\n';
      }
    });
    application.emplace(argc, argv);
    // The application takes the user's locale for everything; numbers are never written by it.
    std::setlocale(LC_NUMERIC, "C");
  }
  OutputDevice device(output);
  if (request.format == PictureFormat::Png) {
    QImageWriter writer(&device, "png");
    if (!writer.write(drawMapImage(picture))) {
      device.finish();
      throw CacheError(CacheErrorKind::IoError, "не удаётся записать картинку в " + output);
    }
  } else {
    writeMapSvg(picture, device);
  }
  device.finish();
}

void printSummary(std::ostream& out, bool json, const std::string& output,
                  const MapPicture& picture, const Collected& collected, const Request& request) {
  const MapPoints& points = collected.points;
  if (json) {
    Json summary{{"output", output},
                 {"width", picture.size.width()},
                 {"height", picture.size.height()},
                 {"listed", points.listed()},
                 {"drawn", points.points().size()},
                 {"nonFinite", points.nonFinite()},
                 {"far", points.beyondLimit()},
                 {"damagedParts", collected.damagedParts}};
    if (request.mark) {
      summary["ringed"] = points.ringedCount();
    }
    out << summary.dump() << '\n';
    return;
  }
  out << "Картинка: " << output << " (" << picture.size.width() << "x" << picture.size.height()
      << ")\n"
      << picture.title << '\n';
  if (!picture.note.empty()) {
    out << picture.note << '\n';
  }
  if (request.mark) {
    out << "Обведено объектов: " << groupedNumber(points.ringedCount()) << '\n';
  }
}

void run(const Arguments& arguments, bool json, std::ostream& out) {
  const Request request = checked(arguments);
  const MapReading reading(arguments.path);
  if (request.part) {
    try {
      reading.checkPart(*request.part);
    } catch (const UsageError& error) {
      throw UsageError(std::string("--part: ") + error.what());
    }
  }
  const Collected collected = collect(reading, request);
  MapPicture picture{.size = request.size,
                     .plane = request.plane,
                     .title = mapTitle(std::filesystem::path(arguments.path).filename().string(),
                                       reading.partCount(), collected.points.listed()),
                     .note = leftOutNote({.nonFinite = collected.points.nonFinite(),
                                          .beyondLimit = collected.points.beyondLimit(),
                                          .damagedParts = collected.damagedParts}),
                     .points = &collected.points,
                     .box = boxOf(request)};
  if (request.part) {
    picture.highlighted = static_cast<std::int32_t>(*request.part);
  }
  drawAndWrite(picture, request, arguments.output);
  printSummary(out, json, arguments.output, picture, collected, request);
}

}  // namespace

void addMapCommand(CLI::App& app, Invocation& invocation) {
  auto arguments = std::make_shared<Arguments>();
  CLI::App* command = addCommand(
      app, invocation, "map",
      "картинка расположения объектов: точка на каждый объект по X, Y, Z, цвет по части; "
      "PNG или SVG по имени файла -o");
  // No argument of this command is a value that could look like an option, so options may
  // follow the file.
  command->positionals_at_end(false);
  command->add_option("FILE", arguments->path, "файл cache.bin")->required();
  command->add_option("-o,--output", arguments->output, "картинка: OUT.png или OUT.svg")
      ->required();
  command->add_option("--plane", arguments->plane,
                      "плоскость: xz (вид сверху, X вправо, Z вверх; по умолчанию), xy, zy");
  command->add_option("--part", arguments->part, "часть P в цвете, остальные светло-серым");
  command->add_option("--mark", arguments->mark,
                      "X,Y,Z,TOL: рамка поиска по координатам и кольца вокруг найденных им "
                      "объектов");
  command->add_option("--size", arguments->size, "размер картинки ШxВ, по умолчанию 1600x1200");
  command->callback([arguments, &invocation] {
    invocation.run = [arguments, &invocation](std::ostream& out) {
      run(*arguments, invocation.json, out);
    };
  });
}

}  // namespace zelmora::cli
