#include "demo_pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace demo {

namespace {

// The demo game's screen, as demo/game.cfg sets it.
constexpr int SCREEN_WIDTH = 1280;
constexpr int SCREEN_HEIGHT = 720;

struct Colour {
  int red = 0;
  int green = 0;
  int blue = 0;
  int alpha = 255;
};

struct Canvas {
  authoring::PixelImage image;

  Canvas(int width, int height) {
    image.width = width;
    image.height = height;
    image.bgra.assign(static_cast<size_t>(width) * height * 4, 0);
  }

  void put(int x, int y, Colour colour) {
    uint8_t* pixel = &image.bgra[(static_cast<size_t>(y) * image.width + x) * 4];
    pixel[0] = static_cast<uint8_t>(colour.blue);
    pixel[1] = static_cast<uint8_t>(colour.green);
    pixel[2] = static_cast<uint8_t>(colour.red);
    pixel[3] = static_cast<uint8_t>(colour.alpha);
  }

  // Fills the rectangle, cut to the canvas.
  void fill(int left, int top, int right, int bottom, Colour colour) {
    for (int y = std::max(top, 0); y < std::min(bottom, image.height); ++y) {
      for (int x = std::max(left, 0); x < std::min(right, image.width); ++x) put(x, y, colour);
    }
  }
};

// A vertical gradient in bands of band_height rows, from top towards bottom.
void fill_banded_gradient(Canvas& canvas, int band_height, Colour top, Colour bottom) {
  const int bands = canvas.image.height / band_height;
  auto mix = [bands](int from, int to, int band) { return (from * (bands - band) + to * band) / bands; };
  for (int y = 0; y < canvas.image.height; ++y) {
    const int band = y / band_height;
    const Colour colour{mix(top.red, bottom.red, band), mix(top.green, bottom.green, band),
                        mix(top.blue, bottom.blue, band)};
    canvas.fill(0, y, canvas.image.width, y + 1, colour);
  }
}

// The morning sky, blue above and pale orange at the horizon.
authoring::PixelImage draw_sky() {
  Canvas canvas(SCREEN_WIDTH, SCREEN_HEIGHT);
  fill_banded_gradient(canvas, 24, {40, 90, 200}, {250, 200, 150});
  return canvas.image;
}

// The sun: a yellow disc whose edge fades out over four pixels.
authoring::PixelImage draw_sun() {
  Canvas canvas(120, 120);
  constexpr double centre = 60;
  constexpr double outer_radius = 56;
  for (int y = 0; y < 120; ++y) {
    for (int x = 0; x < 120; ++x) {
      const double distance = std::hypot(x + 0.5 - centre, y + 0.5 - centre);
      const int alpha = std::clamp(static_cast<int>((outer_radius - distance) * 64), 0, 255);
      if (alpha > 0) canvas.put(x, y, {255, 230, 90, alpha});
    }
  }
  return canvas.image;
}

// Two green hills over a transparent sky, darker in bands below their crest.
authoring::PixelImage draw_hills() {
  constexpr int height = 240;
  Canvas canvas(SCREEN_WIDTH, height);
  for (int x = 0; x < SCREEN_WIDTH; ++x) {
    const double crest = height - 130 * std::exp(-std::pow((x - 350) / 270.0, 2)) -
                         95 * std::exp(-std::pow((x - 990) / 240.0, 2));
    const int first_row = static_cast<int>(std::ceil(crest));
    for (int y = first_row; y < height; ++y) canvas.put(x, y, {40, 140 - 4 * ((y - first_row) / 8), 50});
  }
  return canvas.image;
}

// The night town: a dark sky, the street, six buildings with lit windows.
authoring::PixelImage draw_town() {
  Canvas canvas(SCREEN_WIDTH, SCREEN_HEIGHT);
  fill_banded_gradient(canvas, 30, {10, 10, 40}, {60, 40, 90});
  struct Building {
    int left, top, width;
  };
  constexpr Building buildings[] = {{60, 400, 170},  {290, 340, 190}, {530, 430, 140},
                                    {720, 300, 170}, {940, 390, 170}, {1150, 360, 110}};
  canvas.fill(0, 696, SCREEN_WIDTH, SCREEN_HEIGHT, {30, 30, 35});
  constexpr int lowest_window = 672;  // no window below this row
  for (const Building& building : buildings) {
    const int right = building.left + building.width;
    canvas.fill(building.left, building.top, right, SCREEN_HEIGHT, {50, 40, 60});
    for (int y = building.top + 12; y < lowest_window; y += 40) {
      for (int x = building.left + 10; x < right; x += 30) {
        canvas.fill(x, y, std::min(x + 12, right), std::min(y + 16, lowest_window), {255, 210, 100});
      }
    }
  }
  return canvas.image;
}

// The moon: a disc with a second disc cut out of it, a crescent.
authoring::PixelImage draw_moon() {
  Canvas canvas(80, 80);
  auto inside = [](int x, int y, int centre_x, int centre_y, int radius) {
    return (x - centre_x) * (x - centre_x) + (y - centre_y) * (y - centre_y) < radius * radius;
  };
  for (int y = 0; y < 80; ++y) {
    for (int x = 0; x < 80; ++x) {
      if (inside(x, y, 40, 40, 36) && !inside(x, y, 56, 30, 30)) canvas.put(x, y, {240, 240, 210});
    }
  }
  return canvas.image;
}

// A filled ellipse whose rim fades out over about a pixel, drawn over what
// the canvas holds (the parts of a figure overlap).
void fill_soft_ellipse(Canvas& canvas, double centre_x, double centre_y, double radius_x, double radius_y,
                       Colour colour) {
  for (int y = 0; y < canvas.image.height; ++y) {
    for (int x = 0; x < canvas.image.width; ++x) {
      const double dx = (x + 0.5 - centre_x) / radius_x;
      const double dy = (y + 0.5 - centre_y) / radius_y;
      const double inside = (1 - std::sqrt(dx * dx + dy * dy)) * std::min(radius_x, radius_y);
      const int alpha = std::clamp(static_cast<int>(inside * 255), 0, 255) * colour.alpha / 255;
      if (alpha == 0) continue;
      uint8_t* pixel = &canvas.image.bgra[(static_cast<size_t>(y) * canvas.image.width + x) * 4];
      const int under = pixel[3] * (255 - alpha) / 255;
      const int total = alpha + under;
      auto mix = [&](int top, int below) { return (top * alpha + below * under) / total; };
      canvas.put(x, y, {mix(colour.red, pixel[2]), mix(colour.green, pixel[1]), mix(colour.blue, pixel[0]), total});
    }
  }
}

// The characters' pictures: 240 x 520, a head over a long body standing on
// the bottom edge.
constexpr int FIGURE_WIDTH = 240;
constexpr int FIGURE_HEIGHT = 520;
constexpr Colour SKIN{250, 222, 196};

void draw_figure(Canvas& canvas, Colour hair, Colour clothes, bool long_hair) {
  if (long_hair) fill_soft_ellipse(canvas, 120, 190, 78, 150, hair);
  fill_soft_ellipse(canvas, 120, 420, 92, 200, clothes);
  fill_soft_ellipse(canvas, 120, 190, 20, 40, SKIN);  // the neck
  fill_soft_ellipse(canvas, 120, 86, 66, 58, hair);
  fill_soft_ellipse(canvas, 120, 104, 58, 58, SKIN);
}

// Kai, a plain picture: short dark hair, a blue coat, eyes of his own.
authoring::PixelImage draw_kai() {
  Canvas canvas(FIGURE_WIDTH, FIGURE_HEIGHT);
  draw_figure(canvas, {60, 40, 30}, {60, 90, 170}, false);
  for (int eye_x : {98, 142}) fill_soft_ellipse(canvas, eye_x, 108, 6, 9, {40, 30, 30});
  return canvas.image;
}

// Hana's body for the composite "#HANASMILERIBBON": long hair, a red dress,
// no face (the face is a part).
authoring::PixelImage draw_hana_body() {
  Canvas canvas(FIGURE_WIDTH, FIGURE_HEIGHT);
  draw_figure(canvas, {150, 80, 60}, {200, 60, 80}, true);
  return canvas.image;
}

// Hana's smiling face part: two eyes and a mouth over transparency.
authoring::PixelImage draw_hana_smile() {
  Canvas canvas(80, 48);
  for (int eye_x : {18, 62}) fill_soft_ellipse(canvas, eye_x, 12, 6, 9, {50, 30, 40});
  fill_soft_ellipse(canvas, 40, 36, 12, 7, {200, 70, 80});
  fill_soft_ellipse(canvas, 40, 32, 13, 5, SKIN);  // leaves the lower lip: a smile
  return canvas.image;
}

// Hana's ribbon part: two loops and a knot.
authoring::PixelImage draw_hana_ribbon() {
  Canvas canvas(100, 50);
  fill_soft_ellipse(canvas, 27, 25, 25, 17, {230, 50, 90});
  fill_soft_ellipse(canvas, 73, 25, 25, 17, {230, 50, 90});
  fill_soft_ellipse(canvas, 50, 25, 10, 10, {170, 30, 60});
  return canvas.image;
}

// A pale five-petalled blossom for the sprites.
authoring::PixelImage draw_blossom() {
  constexpr int size = 64;
  Canvas canvas(size, size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const double dx = x + 0.5 - size / 2.0;
      const double dy = y + 0.5 - size / 2.0;
      const double reach = 20 + 10 * std::cos(5 * std::atan2(dx, -dy));
      const int alpha = std::clamp(static_cast<int>((reach - std::hypot(dx, dy)) * 128), 0, 255);
      if (alpha > 0) canvas.put(x, y, {255, 240, 140, alpha});
    }
  }
  return canvas.image;
}

// The rule picture of the rule dissolve: grey levels rising outwards from
// the centre and round it like a clock hand, so the old scene clears from
// the middle in a sweep.
authoring::PixelImage draw_swirl_rule() {
  Canvas canvas(SCREEN_WIDTH, SCREEN_HEIGHT);
  constexpr double centre_x = SCREEN_WIDTH / 2.0;
  constexpr double centre_y = SCREEN_HEIGHT / 2.0;
  const double farthest = std::hypot(centre_x, centre_y);
  for (int y = 0; y < SCREEN_HEIGHT; ++y) {
    for (int x = 0; x < SCREEN_WIDTH; ++x) {
      const double dx = x + 0.5 - centre_x;
      const double dy = y + 0.5 - centre_y;
      const double turn = (std::atan2(dy, dx) + std::numbers::pi) / (2 * std::numbers::pi);
      const double reach = std::hypot(dx, dy) / farthest;
      const int level = std::clamp(static_cast<int>((turn * 0.35 + reach * 0.65) * 255), 0, 255);
      canvas.put(x, y, {level, level, level});
    }
  }
  return canvas.image;
}

// A falling petal for the sprites.
authoring::PixelImage draw_petal() {
  Canvas canvas(48, 32);
  fill_soft_ellipse(canvas, 24, 16, 22, 12, {250, 170, 200});
  return canvas.image;
}

// A plate with a lighter border two pixels wide, for the confirmation panel
// and its buttons.
authoring::PixelImage draw_plate(int width, int height, Colour face, Colour border) {
  Canvas canvas(width, height);
  canvas.fill(0, 0, width, height, border);
  canvas.fill(2, 2, width - 2, height - 2, face);
  return canvas.image;
}

// The confirmation panel, slightly see-through.
authoring::PixelImage draw_panel() { return draw_plate(480, 200, {20, 30, 70, 230}, {170, 190, 240, 255}); }

Colour lighter(Colour colour, int amount) {
  return {std::min(colour.red + amount, 255), std::min(colour.green + amount, 255),
          std::min(colour.blue + amount, 255), colour.alpha};
}

// The buttons: OK blue, yes green, no red; the pointed-at one brighter.
authoring::PixelImage draw_button(Colour face, bool pointed) {
  return draw_plate(120, 40, pointed ? lighter(face, 70) : face, {240, 240, 240});
}

// The route selection screen: a dusk gradient under the three route buttons.
authoring::PixelImage draw_routes_base() {
  Canvas canvas(SCREEN_WIDTH, SCREEN_HEIGHT);
  fill_banded_gradient(canvas, 24, {30, 40, 80}, {90, 50, 70});
  return canvas.image;
}

// A route button: a plate with an emblem disc; brighter while pointed at.
authoring::PixelImage draw_route_button(Colour face, Colour emblem, bool pointed) {
  const int amount = pointed ? 60 : 0;
  Canvas canvas(424, 232);
  canvas.fill(0, 0, 424, 232, lighter({200, 200, 220}, amount));
  canvas.fill(3, 3, 421, 229, lighter(face, amount));
  fill_soft_ellipse(canvas, 212, 116, 70, 70, lighter(emblem, amount));
  return canvas.image;
}

// A progress mark: a disc in a 24 x 24 square, larger for the fifth and
// ninth picks.
authoring::PixelImage draw_route_mark(Colour colour, double radius) {
  Canvas canvas(24, 24);
  fill_soft_ellipse(canvas, 12, 12, radius, radius, colour);
  return canvas.image;
}

// The dictionary: a dark wooden desk with a frame for the page picture and
// a darker panel behind the text.
authoring::PixelImage draw_dictionary_base() {
  Canvas canvas(SCREEN_WIDTH, SCREEN_HEIGHT);
  fill_banded_gradient(canvas, 24, {70, 50, 35}, {35, 25, 20});
  canvas.fill(166, 30, 626, 650, {120, 95, 60});
  canvas.fill(670, 67, 1070, 657, {25, 20, 18});
  return canvas.image;
}

enum class Pointing { left, right, up, down };

// A plate with a light triangle pointing one way, half the plate long.
authoring::PixelImage draw_arrow_button(int width, int height, Pointing pointing, bool pointed) {
  Canvas canvas(width, height);
  canvas.fill(0, 0, width, height, {200, 180, 150});
  canvas.fill(2, 2, width - 2, height - 2, pointed ? Colour{150, 110, 60} : Colour{90, 65, 40});
  const bool across = pointing == Pointing::left || pointing == Pointing::right;
  const bool backwards = pointing == Pointing::left || pointing == Pointing::up;
  const double reach = (across ? width : height) / 4.0;     // from the centre to the tip
  const double half_base = (across ? height : width) / 4.0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double dx = x + 0.5 - width / 2.0;
      const double dy = y + 0.5 - height / 2.0;
      const double along = (across ? dx : dy) * (backwards ? -1 : 1);
      const double side = std::abs(across ? dy : dx);
      if (along >= -reach && along <= reach && side <= half_base * (reach - along) / (2 * reach))
        canvas.put(x, y, {250, 240, 220});
    }
  }
  return canvas.image;
}

// The close button: a red plate with a light cross.
authoring::PixelImage draw_close_button(bool pointed) {
  Canvas canvas(77, 60);
  canvas.fill(0, 0, 77, 60, {220, 200, 200});
  canvas.fill(2, 2, 75, 58, pointed ? Colour{200, 70, 60} : Colour{140, 40, 35});
  for (int i = 0; i < 30; ++i) {
    canvas.fill(24 + i, 15 + i, 27 + i, 16 + i, {250, 240, 230});
    canvas.fill(50 - i, 15 + i, 53 - i, 16 + i, {250, 240, 230});
  }
  return canvas.image;
}

// A dictionary page picture: a coloured card with an emblem of its own.
authoring::PixelImage draw_dictionary_page(Colour card, Colour emblem, double radius_x, double radius_y) {
  Canvas canvas(440, 600);
  fill_banded_gradient(canvas, 20, lighter(card, 60), card);
  fill_soft_ellipse(canvas, 220, 300, radius_x, radius_y, emblem);
  return canvas.image;
}

}  // namespace

std::vector<DemoPicture> draw_demo_pictures() {
  return {{"SKY", draw_sky()},
          {"SUN", draw_sun()},
          {"HILL", draw_hills()},
          {"TOWN", draw_town()},
          {"MOON", draw_moon()},
          {"KAI", draw_kai()},
          {"HANA_BODY", draw_hana_body()},
          {"HANA_SMILE", draw_hana_smile()},
          {"HANA_RIBBON", draw_hana_ribbon()},
          {"BLOSSOM", draw_blossom()},
          {"PETAL", draw_petal()},
          {"SWIRL", draw_swirl_rule()},
          {"SYS_PANEL", draw_panel()},
          {"SYS_PANEL_O1", draw_button({40, 80, 170}, false)},
          {"SYS_PANEL_O2", draw_button({40, 80, 170}, true)},
          {"SYS_PANEL_Y1", draw_button({30, 130, 60}, false)},
          {"SYS_PANEL_Y2", draw_button({30, 130, 60}, true)},
          {"SYS_PANEL_N1", draw_button({150, 40, 40}, false)},
          {"SYS_PANEL_N2", draw_button({150, 40, 40}, true)},
          // The route selection screen.
          {"SYS_CS_BASE", draw_routes_base()},
          {"SYS_CS_A1", draw_route_button({200, 140, 60}, {255, 230, 90}, false)},
          {"SYS_CS_A2", draw_route_button({200, 140, 60}, {255, 230, 90}, true)},
          {"SYS_CS_B1", draw_route_button({40, 50, 110}, {240, 240, 210}, false)},
          {"SYS_CS_B2", draw_route_button({40, 50, 110}, {240, 240, 210}, true)},
          {"SYS_CS_C1", draw_route_button({170, 60, 110}, {250, 170, 200}, false)},
          {"SYS_CS_C2", draw_route_button({170, 60, 110}, {250, 170, 200}, true)},
          {"SYS_CS_C3", draw_route_button({70, 70, 75}, {40, 40, 45}, false)},
          {"SYS_CS_D1", draw_route_mark({255, 200, 60}, 11)},
          {"SYS_CS_E1", draw_route_mark({230, 230, 250}, 7)},
          {"SYS_CS_D2", draw_route_mark({255, 120, 40}, 11)},
          {"SYS_CS_E2", draw_route_mark({120, 230, 255}, 7)},
          // The dictionary viewer.
          {"SYS_MP_BASE", draw_dictionary_base()},
          {"SYS_MP_BAR", draw_plate(12, 510, {45, 35, 30}, {100, 80, 60})},
          {"SYS_MP_CUR", draw_plate(26, 24, {220, 190, 140}, {250, 240, 220})},
          {"SYS_MP_BACK1", draw_arrow_button(39, 64, Pointing::left, false)},
          {"SYS_MP_BACK2", draw_arrow_button(39, 64, Pointing::left, true)},
          {"SYS_MP_NEXT1", draw_arrow_button(39, 64, Pointing::right, false)},
          {"SYS_MP_NEXT2", draw_arrow_button(39, 64, Pointing::right, true)},
          {"SYS_MP_EXIT1", draw_close_button(false)},
          {"SYS_MP_EXIT2", draw_close_button(true)},
          {"SYS_MP_UP1", draw_arrow_button(26, 26, Pointing::up, false)},
          {"SYS_MP_UP2", draw_arrow_button(26, 26, Pointing::up, true)},
          {"SYS_MP_DOWN1", draw_arrow_button(26, 26, Pointing::down, false)},
          {"SYS_MP_DOWN2", draw_arrow_button(26, 26, Pointing::down, true)},
          {"MONDIC001", draw_dictionary_page({200, 120, 40}, {255, 230, 90}, 120, 120)},
          {"MONDIC002", draw_dictionary_page({30, 40, 90}, {240, 240, 210}, 90, 90)},
          {"MONDIC003", draw_dictionary_page({40, 110, 50}, {120, 200, 90}, 160, 80)},
          {"MONDIC004", draw_dictionary_page({90, 90, 100}, {180, 180, 200}, 60, 180)},
          {"MONDIC005", draw_dictionary_page({160, 50, 90}, {250, 170, 200}, 140, 140)}};
}

}  // namespace demo
