// The demo game's pictures, drawn from gradients and simple shapes so that
// every picture of the demo comes from source. The program
// emaki-demo-pictures writes them as the PNG files under demo/pictures, and a
// test checks that those files still hold exactly what is drawn here.
#pragma once

#include <string>
#include <vector>

#include "authoring/picture_encoder.h"

namespace demo {

struct DemoPicture {
  std::string name;  // the file name without ".png", as the scripts call it
  authoring::PixelImage image;
};

std::vector<DemoPicture> draw_demo_pictures();

}  // namespace demo
