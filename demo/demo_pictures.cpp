#include "demo_pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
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

// The buttons: OK blue, yes green, no red; the pointed-at one brighter.
authoring::PixelImage draw_button(Colour face, bool pointed) {
  const Colour lit{std::min(face.red + 70, 255), std::min(face.green + 70, 255), std::min(face.blue + 70, 255)};
  return draw_plate(120, 40, pointed ? lit : face, {240, 240, 240});
}


// --- The gallery ("Gallery" in the title menu; demo/scripts/_view.S) --------
// Tabs along the top, three item frames of 200 x 120 in a row, and the
// buttons along the bottom, where _view.S places them.

constexpr int GALLERY_THUMB_WIDTH = 200;
constexpr int GALLERY_THUMB_HEIGHT = 120;

struct Box {
  int left, top, right, bottom;
};

constexpr Box kGalleryTabs[] = {{40, 20, 240, 70}, {260, 20, 460, 70}, {480, 20, 680, 70}, {700, 20, 900, 70}};
constexpr Box kGalleryItems[] = {{140, 200, 340, 320}, {540, 200, 740, 320}, {940, 200, 1140, 320}};
constexpr Box kGalleryButtons[] = {{40, 640, 200, 690},   {300, 640, 460, 690},  {560, 640, 720, 690},
                                   {820, 640, 980, 690},  {1080, 640, 1240, 690}};

void frame_box(Canvas& canvas, const Box& box, int margin, Colour colour) {
  canvas.fill(box.left - margin, box.top - margin, box.right + margin, box.bottom + margin, colour);
}

// The gallery page; lit, every tab, frame and button brighter.
authoring::PixelImage draw_gallery_page(bool lit) {
  Canvas canvas(SCREEN_WIDTH, SCREEN_HEIGHT);
  fill_banded_gradient(canvas, 24, {20, 20, 45}, {45, 30, 60});
  const Colour plate = lit ? Colour{120, 150, 230} : Colour{50, 60, 110};
  const Colour border = lit ? Colour{255, 255, 255} : Colour{130, 140, 190};
  for (const Box& tab : kGalleryTabs) {
    frame_box(canvas, tab, 0, border);
    frame_box(canvas, {tab.left + 3, tab.top + 3, tab.right - 3, tab.bottom - 3}, 0, plate);
  }
  for (const Box& item : kGalleryItems) {
    frame_box(canvas, item, 6, border);
    frame_box(canvas, item, 0, lit ? Colour{90, 90, 130} : Colour{30, 30, 50});
  }
  for (const Box& button : kGalleryButtons) {
    frame_box(canvas, button, 0, border);
    frame_box(canvas, {button.left + 3, button.top + 3, button.right - 3, button.bottom - 3}, 0, plate);
  }
  return canvas.image;
}

// The stamp over a locked item: a grey plate with a cross.
authoring::PixelImage draw_gallery_lock() {
  Canvas canvas(GALLERY_THUMB_WIDTH, GALLERY_THUMB_HEIGHT);
  canvas.fill(0, 0, GALLERY_THUMB_WIDTH, GALLERY_THUMB_HEIGHT, {70, 70, 80});
  for (int x = 0; x < GALLERY_THUMB_WIDTH; ++x) {
    const int y = x * GALLERY_THUMB_HEIGHT / GALLERY_THUMB_WIDTH;
    canvas.fill(x, y - 2, x + 1, y + 2, {140, 140, 150});
    canvas.fill(x, GALLERY_THUMB_HEIGHT - y - 2, x + 1, GALLERY_THUMB_HEIGHT - y + 2, {140, 140, 150});
  }
  return canvas.image;
}

// The percentage digits 0 to 9 stacked, 20 x 30 each, as seven segments.
authoring::PixelImage draw_gallery_digits() {
  constexpr int kWidth = 20;
  constexpr int kHeight = 30;
  // Segments a to g of each digit, as bits 0 to 6.
  constexpr int kSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
  constexpr Box kSegmentBoxes[7] = {{4, 2, 16, 5},  {15, 4, 18, 15}, {15, 15, 18, 26}, {4, 25, 16, 28},
                                    {2, 15, 5, 26}, {2, 4, 5, 15},   {4, 14, 16, 17}};
  Canvas canvas(kWidth, kHeight * 10);
  for (int digit = 0; digit < 10; ++digit) {
    for (int segment = 0; segment < 7; ++segment) {
      if ((kSegments[digit] >> segment & 1) == 0) continue;
      const Box& box = kSegmentBoxes[segment];
      const int top = digit * kHeight;
      canvas.fill(box.left, top + box.top, box.right, top + box.bottom, {255, 230, 150});
    }
  }
  return canvas.image;
}

// A picture made small (nearest pixel) for an item's thumbnail.
authoring::PixelImage shrink(const authoring::PixelImage& picture) {
  Canvas canvas(GALLERY_THUMB_WIDTH, GALLERY_THUMB_HEIGHT);
  for (int y = 0; y < GALLERY_THUMB_HEIGHT; ++y) {
    for (int x = 0; x < GALLERY_THUMB_WIDTH; ++x) {
      const int source_x = x * picture.width / GALLERY_THUMB_WIDTH;
      const int source_y = y * picture.height / GALLERY_THUMB_HEIGHT;
      const uint8_t* pixel = &picture.bgra[(static_cast<size_t>(source_y) * picture.width + source_x) * 4];
      canvas.put(x, y, {pixel[2], pixel[1], pixel[0], 255});
    }
  }
  return canvas.image;
}

// A night sky taller than the screen, for the viewer's upward slide: dark
// at the top, dawn at the bottom, the moon near the top.
authoring::PixelImage draw_gallery_tall() {
  Canvas canvas(SCREEN_WIDTH, 1000);
  fill_banded_gradient(canvas, 25, {5, 5, 30}, {230, 150, 110});
  const authoring::PixelImage moon = draw_moon();
  for (int y = 0; y < moon.height; ++y) {
    for (int x = 0; x < moon.width; ++x) {
      const uint8_t* pixel = &moon.bgra[(static_cast<size_t>(y) * moon.width + x) * 4];
      if (pixel[3] != 0) canvas.put(600 + x, 80 + y, {pixel[2], pixel[1], pixel[0], 255});
    }
  }
  return canvas.image;
}

// A panorama wider than the screen, shown fitted to its width.
authoring::PixelImage draw_gallery_wide() {
  Canvas canvas(1920, 1080);
  fill_banded_gradient(canvas, 36, {90, 150, 230}, {250, 210, 160});
  for (int x = 0; x < 1920; x += 240) canvas.fill(x, 760 - (x / 240 % 3) * 60, x + 200, 1080, {60, 110, 70});
  return canvas.image;
}

// The character viewer's arrows (pointing left or right), row plate and
// buttons; the "_on" pictures brighter.
authoring::PixelImage draw_charview_arrow(bool right, bool on) {
  Canvas canvas(40, 40);
  for (int y = 4; y < 36; ++y) {
    const int half = 16 - std::abs(y - 20);
    // The flat side stays put; the longest row, mid-height, makes the tip.
    const int base = right ? 4 : 36 - half * 2;
    canvas.fill(base, y, base + half * 2, y + 1, on ? Colour{255, 240, 150} : Colour{170, 170, 210});
  }
  return canvas.image;
}

authoring::PixelImage draw_charview_plate(int width, bool on) {
  return draw_plate(width, 40, on ? Colour{90, 110, 190, 230} : Colour{30, 40, 90, 210}, {170, 190, 240, 255});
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
          {"GAL_PAGE", draw_gallery_page(false)},
          {"GAL_LIT", draw_gallery_page(true)},
          {"GAL_LOCK", draw_gallery_lock()},
          {"GAL_DIGITS", draw_gallery_digits()},
          {"GAL_T_TOWN", shrink(draw_town())},
          {"GAL_T_SKY", shrink(draw_sky())},
          {"GAL_TALL", draw_gallery_tall()},
          {"GAL_WIDE", draw_gallery_wide()},
          {"charview_left", draw_charview_arrow(false, false)},
          {"charview_right", draw_charview_arrow(true, false)},
          {"charview_left_on", draw_charview_arrow(false, true)},
          {"charview_right_on", draw_charview_arrow(true, true)},
          {"charview_item", draw_charview_plate(240, false)},
          {"charview_item_on", draw_charview_plate(240, true)},
          {"charview_hide", draw_charview_plate(120, false)},
          {"charview_hide_on", draw_charview_plate(120, true)},
          {"charview_back", draw_charview_plate(120, false)},
          {"charview_back_on", draw_charview_plate(120, true)}};
}

}  // namespace demo
