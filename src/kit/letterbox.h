// Fitting the game picture into the window keeping its aspect ratio, with
// black bars on the sides that are too long, and mapping window positions
// back to picture pixels.
#pragma once

namespace kit {

struct PictureRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The largest rectangle of the picture's aspect that fits the window,
// centred in it.
PictureRect letterbox_rect(int window_width, int window_height, int picture_width, int picture_height);

// A window position in picture pixels (outside the picture when the
// position lies on a bar).
void window_to_picture(const PictureRect& rect, int picture_width, int picture_height, int window_x, int window_y,
                       int* picture_x, int* picture_y);

}  // namespace kit
