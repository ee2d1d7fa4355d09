/*
 * Fits the picture into the window and maps window positions into picture pixels through the
 * rectangle that letterbox_rect returns. Aspect ratios are compared by cross-multiplying in 64
 * bits, and the fitted side is rounded down.
 */
#include "kit/letterbox.h"

#include <cmath>
#include <cstdint>

namespace kit {

PictureRect letterbox_rect(int window_width, int window_height, int picture_width, int picture_height) {
  // Any size that is not positive gives an empty rectangle at 0,0.
  if (window_width <= 0 || window_height <= 0 || picture_width <= 0 || picture_height <= 0) return {};
  // Compare window_w / window_h with picture_w / picture_h without rounding.
  int64_t wide = int64_t{window_width} * picture_height;
  int64_t tall = int64_t{window_height} * picture_width;
  PictureRect rect;
  // For a 1920x1080 window and a 640x480 picture: wide is 921600 and tall is 691200, so the height
  // is 1080, the width is 691200 / 480 = 1440, and x is 240.
  if (wide > tall) {  // bars left and right
    rect.height = window_height;
    rect.width = static_cast<int>(tall / picture_height);
  } else {  // bars above and below (or none)
    rect.width = window_width;
    rect.height = static_cast<int>(wide / picture_width);
  }
  rect.x = (window_width - rect.width) / 2;
  rect.y = (window_height - rect.height) / 2;
  return rect;
}

void window_to_picture(const PictureRect& rect, int picture_width, int picture_height, int window_x, int window_y,
                       int* picture_x, int* picture_y) {
  // An empty rectangle passes the position through unchanged.
  if (rect.width <= 0 || rect.height <= 0) {
    *picture_x = window_x;
    *picture_y = window_y;
    return;
  }
  *picture_x = static_cast<int>(std::floor(double(window_x - rect.x) * picture_width / rect.width));
  *picture_y = static_cast<int>(std::floor(double(window_y - rect.y) * picture_height / rect.height));
}

}  // namespace kit
