// The picture scroll: a picture larger than the screen slides past in one
// direction, in frames of its own, until it has scrolled its whole length or
// a mouse button is pressed; its last position stays as the background.
#pragma once

#include <optional>
#include <string>

// direction: 0 down (from the picture's bottom to its top), 1 right, 2 up,
// 3 left; speed 0 to 5 moves 1, 2, 4, 8, 16 or 32 pixels a frame.
void scroll_picture(const std::string& name, int direction, int speed);

// The end of a scroll stays as the background under the name "PICTURE>D":
// the picture (upper-cased) and the direction D it scrolled in. A save keeps
// that name as the background's, a load and the history rebuild the end
// from it: the end rectangle follows from the direction, the picture's size
// and the screen's. '>' never stands in a file name, so the name takes no
// picture's place.
struct ScrollEnd {
  std::string picture;
  int direction = 0;
};
std::string scroll_end_name(const ScrollEnd& end);
// The scroll end a background name stands for; nothing for any other name.
std::optional<ScrollEnd> parse_scroll_end_name(const std::string& upper_name);
// The picture's end rectangle as an owned image of the game size; -1 when
// the picture is missing.
int make_scroll_end_image(const ScrollEnd& end);
