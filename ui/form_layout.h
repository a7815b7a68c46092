// The window's controls as one table in twips: where each sits, its text and its look.
#pragma once

#include <string>
#include <vector>

namespace zelmora {

enum class ControlKind { Panel, Frame, List, Label, TextBox, Button, Rectangle };
enum class Container { Client, Frame2, Frame3, Frame4 };
// Foreground of text controls, fill of rectangles; Default is the toolkit's colour.
enum class Ink { Default, Navy, DarkRed, Purple, DarkGrey, Grey, Red };
enum class Face { Window, Bold, BoldLarge };
enum class Align { Left, Centre };

inline constexpr int kTwipsPerPixel = 15;
inline constexpr int kClientWidthTwips = 11040;
inline constexpr int kClientHeightTwips = 7920;
// The cover's left edge once a file is loaded: beyond the right edge of the client area.
inline constexpr int kCoverAwayLeftTwips = 20000;

struct ControlSpec {
  std::string name;  // for a group member, the group's name
  int index = -1;    // 0-based index in its group; -1 for a single control
  ControlKind kind = ControlKind::Label;
  Container container = Container::Client;
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  std::string text;  // UTF-8: caption, title or initial text
  Ink ink = Ink::Default;
  Face face = Face::Window;
  Align align = Align::Left;
  int maxLength = 0;  // 0: no limit
  bool hidden = false;
};

// Every control of the window in creation order: containers before what they hold, and
// within a container in the order Tab walks them.
[[nodiscard]] const std::vector<ControlSpec>& formLayout();

// The object name of a control: "PRAVO_3" for a group member, the plain name otherwise.
[[nodiscard]] std::string controlName(const std::string& name, int index = -1);

}  // namespace zelmora
