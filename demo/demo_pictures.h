// The demo game's pictures, drawn from gradients and simple shapes so that
// every picture of the demo comes from source. The program
// emaki-demo-pictures writes them as the PNG files under demo/pictures, and a
// test checks that those files still hold exactly what is drawn here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "authoring/picture_encoder.h"

namespace demo {

struct DemoPicture {
  std::string name;  // the file name without ".png", as the scripts call it
  authoring::PixelImage image;
};

std::vector<DemoPicture> draw_demo_pictures();

// A title card of the demo's movie: the title (UTF-8) in large light letters
// centred on a plain colour.
authoring::PixelImage draw_title_card(int width, int height, uint8_t red, uint8_t green, uint8_t blue,
                                      std::string_view title);

}  // namespace demo
