// The picture scroll: a picture larger than the screen slides past in one
// direction, in frames of its own, until it has scrolled its whole length or
// a mouse button is pressed; its last position stays as the background.
#pragma once

#include <string>

// direction: 0 down (from the picture's bottom to its top), 1 right, 2 up,
// 3 left; speed 0 to 5 moves 1, 2, 4, 8, 16 or 32 pixels a frame.
void scroll_picture(const std::string& name, int direction, int speed);
