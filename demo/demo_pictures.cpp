#include "demo_pictures.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <stdexcept>
#include <string_view>

#include "platform/sjis.h"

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

  // Lays the colour over what the pixel holds, at coverage 0-255 times the
  // colour's own alpha; outside the canvas nothing happens.
  void blend(int x, int y, Colour colour, int coverage) {
    if (x < 0 || y < 0 || x >= image.width || y >= image.height) return;
    const int alpha = coverage * colour.alpha / 255;
    if (alpha == 0) return;
    const uint8_t* pixel = &image.bgra[(static_cast<size_t>(y) * image.width + x) * 4];
    const int under = pixel[3] * (255 - alpha) / 255;
    const int total = alpha + under;
    auto mix = [&](int top, int below) { return (top * alpha + below * under) / total; };
    put(x, y, {mix(colour.red, pixel[2]), mix(colour.green, pixel[1]), mix(colour.blue, pixel[0]), total});
  }
};

struct Box {
  int left, top, right, bottom;
};

// --- Captions ----------------------------------------------------------------
// Every caption is drawn with FreeType from IPAGothic, the font file that
// scripts/install-deps.sh installs (fonts-ipafont-gothic).
constexpr const char* CAPTION_FONT_FILE = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";

// The caption colours: a warm white for buttons and labels, gold for the
// screens' titles.
constexpr Colour CAPTION{250, 240, 200};
constexpr Colour TITLE{255, 225, 140};

class CaptionFont {
 public:
  CaptionFont() {
    if (FT_Init_FreeType(&library_) != 0 || FT_New_Face(library_, CAPTION_FONT_FILE, 0, &face_) != 0) {
      throw std::runtime_error(std::string("cannot open the caption font ") + CAPTION_FONT_FILE +
                               " (scripts/install-deps.sh installs it)");
    }
  }
  ~CaptionFont() {
    if (face_ != nullptr) FT_Done_Face(face_);
    if (library_ != nullptr) FT_Done_FreeType(library_);
  }
  CaptionFont(const CaptionFont&) = delete;
  CaptionFont& operator=(const CaptionFont&) = delete;

  // Draws the text (UTF-8) at the pixel size, centred in the box across when
  // centred, else from its left edge; always centred down.
  void draw(Canvas& canvas, std::string_view text, int size, const Box& box, bool centred, Colour colour) {
    const std::u32string characters = platform::cp932_to_utf32(platform::utf8_to_cp932(text));
    FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(size));
    const int ascent = static_cast<int>(face_->size->metrics.ascender >> 6);
    const int descent = static_cast<int>(-face_->size->metrics.descender >> 6);
    const int width = advance_of(characters);
    int pen_x = centred ? (box.left + box.right - width) / 2 : box.left;
    const int baseline = (box.top + box.bottom - ascent - descent) / 2 + ascent;
    for (char32_t character : characters) {
      if (FT_Load_Char(face_, character, FT_LOAD_RENDER) != 0) continue;
      const FT_GlyphSlot glyph = face_->glyph;
      const FT_Bitmap& bitmap = glyph->bitmap;
      for (unsigned row = 0; row < bitmap.rows; ++row) {
        for (unsigned column = 0; column < bitmap.width; ++column) {
          canvas.blend(pen_x + glyph->bitmap_left + static_cast<int>(column), baseline - glyph->bitmap_top + static_cast<int>(row),
                       colour, bitmap.buffer[row * bitmap.pitch + column]);
        }
      }
      pen_x += static_cast<int>(glyph->advance.x >> 6);
    }
  }

 private:
  int advance_of(const std::u32string& characters) {
    int width = 0;
    for (char32_t character : characters) {
      if (FT_Load_Char(face_, character, FT_LOAD_DEFAULT) == 0) width += static_cast<int>(face_->glyph->advance.x >> 6);
    }
    return width;
  }

  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

CaptionFont& caption_font() {
  static CaptionFont font;
  return font;
}

// A caption centred in the box.
void caption(Canvas& canvas, std::string_view text, int size, const Box& box, Colour colour = CAPTION) {
  caption_font().draw(canvas, text, size, box, true, colour);
}

// A caption from the box's left edge, centred down.
void caption_from_left(Canvas& canvas, std::string_view text, int size, const Box& box, Colour colour = CAPTION) {
  caption_font().draw(canvas, text, size, box, false, colour);
}

// A screen's title, centred in the band along the top.
void screen_title(Canvas& canvas, std::string_view text, const Box& band) { caption(canvas, text, 36, band, TITLE); }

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

// The town's colours at one time of day.
struct TownLight {
  Colour sky_top, sky_bottom, street, building, window;
};
constexpr TownLight MORNING_LIGHT{{100, 160, 230}, {225, 235, 245}, {120, 115, 110}, {175, 150, 135}, {90, 110, 140}};
constexpr TownLight NIGHT_LIGHT{{10, 10, 40}, {60, 40, 90}, {30, 30, 35}, {50, 40, 60}, {255, 210, 100}};

// The town in that light: the sky, the street, six buildings with their
// windows.
authoring::PixelImage draw_town(const TownLight& light) {
  Canvas canvas(SCREEN_WIDTH, SCREEN_HEIGHT);
  fill_banded_gradient(canvas, 30, light.sky_top, light.sky_bottom);
  struct Building {
    int left, top, width;
  };
  constexpr Building buildings[] = {{60, 400, 170},  {290, 340, 190}, {530, 430, 140},
                                    {720, 300, 170}, {940, 390, 170}, {1150, 360, 110}};
  canvas.fill(0, 696, SCREEN_WIDTH, SCREEN_HEIGHT, light.street);
  constexpr int lowest_window = 672;  // no window below this row
  for (const Building& building : buildings) {
    const int right = building.left + building.width;
    canvas.fill(building.left, building.top, right, SCREEN_HEIGHT, light.building);
    for (int y = building.top + 12; y < lowest_window; y += 40) {
      for (int x = building.left + 10; x < right; x += 30) {
        canvas.fill(x, y, std::min(x + 12, right), std::min(y + 16, lowest_window), light.window);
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

// Lays the part over the canvas at (left, top), by the part's own alpha.
void lay_over(Canvas& canvas, const authoring::PixelImage& part, int left, int top) {
  for (int y = 0; y < part.height; ++y) {
    for (int x = 0; x < part.width; ++x) {
      const uint8_t* pixel = &part.bgra[(static_cast<size_t>(y) * part.width + x) * 4];
      canvas.blend(left + x, top + y, {pixel[2], pixel[1], pixel[0]}, pixel[3]);
    }
  }
}

// The background composites of demo/scripts/_bgset.S as single pictures,
// for the character viewer, which shows a background's base picture alone.
authoring::PixelImage draw_morning_scene() {
  Canvas canvas(SCREEN_WIDTH, SCREEN_HEIGHT);
  canvas.image = draw_sky();
  lay_over(canvas, draw_sun(), 896, 96);
  lay_over(canvas, draw_hills(), 0, 480);
  return canvas.image;
}

authoring::PixelImage draw_night_scene() {
  Canvas canvas(SCREEN_WIDTH, SCREEN_HEIGHT);
  canvas.image = draw_town(NIGHT_LIGHT);
  lay_over(canvas, draw_moon(), 192, 72);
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
      canvas.blend(x, y, colour, std::clamp(static_cast<int>(inside * 255), 0, 255));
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
Canvas plate_canvas(int width, int height, Colour face, Colour border) {
  Canvas canvas(width, height);
  canvas.fill(0, 0, width, height, border);
  canvas.fill(2, 2, width - 2, height - 2, face);
  return canvas;
}

authoring::PixelImage draw_plate(int width, int height, Colour face, Colour border) {
  return plate_canvas(width, height, face, border).image;
}

// The confirmation panel, slightly see-through.
authoring::PixelImage draw_panel() { return draw_plate(480, 200, {20, 30, 70, 230}, {170, 190, 240, 255}); }

Colour lighter(Colour colour, int amount) {
  return {std::min(colour.red + amount, 255), std::min(colour.green + amount, 255),
          std::min(colour.blue + amount, 255), colour.alpha};
}

// The panel's buttons: OK blue, yes green, no red, each with its word; the
// pointed-at one brighter.
authoring::PixelImage draw_button(Colour face, bool pointed, std::string_view label) {
  Canvas canvas = plate_canvas(120, 40, pointed ? lighter(face, 70) : face, {240, 240, 240});
  caption(canvas, label, 22, {0, 0, 120, 40});
  return canvas.image;
}

// The route selection (demo/scripts/routes.S and the click map ROUTES of
// _MAP.S): a dusk gradient under the three route buttons and the way back,
// its title above them and a line on what a pick does below. Each route's
// progress marks stand in a row under its button, 32 pixels apart from the
// first mark's place.
struct RouteButton {
  Colour face;
  Colour emblem;
  const char* name;
};
constexpr RouteButton ROUTE_BUTTONS[] = {{{200, 140, 60}, {255, 230, 90}, "朝の町へ"},
                                         {{40, 50, 110}, {240, 240, 210}, "夜の町へ"},
                                         {{170, 60, 110}, {250, 170, 200}, "花の道へ"}};
constexpr RouteButton LOCKED_ROUTE{{70, 70, 75}, {40, 40, 45}, "まだ開いていない道"};
constexpr int ROUTE_BUTTON_WIDTH = 424;
constexpr int ROUTE_BUTTON_HEIGHT = 232;
// The buttons' places, as _MAP.S gives their items.
constexpr int ROUTE_PLACES[][2] = {{212, 100}, {644, 100}, {428, 388}};
constexpr Box ROUTE_BACK{1080, 590, 1240, 650};

// A route button at (left, top): a plate with an emblem disc and the
// route's name; brighter while pointed at.
void draw_route_button(Canvas& canvas, int left, int top, const RouteButton& button, bool pointed) {
  const int amount = pointed ? 60 : 0;
  canvas.fill(left, top, left + ROUTE_BUTTON_WIDTH, top + ROUTE_BUTTON_HEIGHT, lighter({200, 200, 220}, amount));
  canvas.fill(left + 3, top + 3, left + ROUTE_BUTTON_WIDTH - 3, top + ROUTE_BUTTON_HEIGHT - 3,
              lighter(button.face, amount));
  fill_soft_ellipse(canvas, left + 212, top + 100, 64, 64, lighter(button.emblem, amount));
  caption(canvas, button.name, 28, {left, top + 176, left + ROUTE_BUTTON_WIDTH, top + 220});
}

// The whole map, its buttons plain or (lit) as pointed at: the lit picture
// gives the click map each item's highlight from the same place.
authoring::PixelImage draw_routes_map(bool lit) {
  Canvas canvas(SCREEN_WIDTH, SCREEN_HEIGHT);
  fill_banded_gradient(canvas, 24, {30, 40, 80}, {90, 50, 70});
  screen_title(canvas, "行き先を選ぶ", {0, 20, SCREEN_WIDTH, 80});
  caption(canvas, "選んだ道の言葉が辞典に載ります。同じプレイの中で朝と夜の町をそれぞれ五回選ぶと、三つめの道が開きます（新しく始めると数え直し）。", 18, {0, 680, SCREEN_WIDTH, 710});
  for (int i = 0; i < 3; ++i) draw_route_button(canvas, ROUTE_PLACES[i][0], ROUTE_PLACES[i][1], ROUTE_BUTTONS[i], lit);
  const Box& back = ROUTE_BACK;
  canvas.fill(back.left, back.top, back.right, back.bottom, lighter({200, 200, 220}, lit ? 60 : 0));
  canvas.fill(back.left + 3, back.top + 3, back.right - 3, back.bottom - 3, lighter({80, 80, 100}, lit ? 60 : 0));
  caption(canvas, "戻る", 24, back);
  return canvas.image;
}

// The third button while its road is closed, laid over the map.
authoring::PixelImage draw_locked_route() {
  Canvas canvas(ROUTE_BUTTON_WIDTH, ROUTE_BUTTON_HEIGHT);
  draw_route_button(canvas, 0, 0, LOCKED_ROUTE, false);
  return canvas.image;
}

// The title menu's picture: the night town under a dark veil, the game's
// name across the top (the menu's column starts at y 98) and a line on how
// to choose at the bottom.
authoring::PixelImage draw_title() {
  Canvas canvas(SCREEN_WIDTH, SCREEN_HEIGHT);
  canvas.image = draw_town(NIGHT_LIGHT);
  for (int y = 0; y < SCREEN_HEIGHT; ++y) {
    for (int x = 0; x < SCREEN_WIDTH; ++x) canvas.blend(x, y, {0, 0, 20}, 150);
  }
  caption(canvas, "絵巻　デモ", 56, {0, 14, SCREEN_WIDTH, 90}, TITLE);
  caption(canvas, "項目をクリックして選んでください", 18, {0, 676, SCREEN_WIDTH, 706});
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
  screen_title(canvas, "用語辞典", {670, 14, 1070, 62});
  caption(canvas, "閉じる", 18, {1167, 622, 1244, 642});  // above the close button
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

// The backlog screen's pictures, laid out by the backlog entries of
// demo/game.cfg: a dark see-through base over the whole screen, a scroll
// track down its right side, arrows and thumb 32 pixels wide, and the voice
// mark beside the speakers' rows; the pointed-at pictures lighter.
constexpr Colour BACKLOG_BASE{10, 15, 40, 215};
constexpr Colour BACKLOG_BORDER{110, 130, 200, 255};

authoring::PixelImage draw_backlog_base() {
  Canvas canvas(SCREEN_WIDTH, SCREEN_HEIGHT);
  canvas.fill(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, BACKLOG_BASE);
  canvas.fill(100, 50, SCREEN_WIDTH - 140, 52, BACKLOG_BORDER);
  canvas.fill(100, SCREEN_HEIGHT - 42, SCREEN_WIDTH - 140, SCREEN_HEIGHT - 40, BACKLOG_BORDER);
  screen_title(canvas, "バックログ", {100, 4, SCREEN_WIDTH - 140, 48});
  caption(canvas, "声の印を押すと声がもう一度流れます　右クリックで閉じます", 18,
          {100, SCREEN_HEIGHT - 38, SCREEN_WIDTH - 140, SCREEN_HEIGHT - 4});
  return canvas.image;
}

authoring::PixelImage draw_backlog_bar() { return draw_plate(40, 600, {25, 30, 60, 230}, BACKLOG_BORDER); }

authoring::PixelImage draw_backlog_thumb() { return draw_plate(32, 60, {120, 140, 210}, {200, 210, 250}); }

// An arrow head pointing up or down on a small plate.
authoring::PixelImage draw_backlog_arrow(bool up, bool pointed) {
  const Colour face = pointed ? Colour{90, 110, 190} : Colour{40, 50, 100};
  authoring::PixelImage image = draw_plate(32, 32, face, BACKLOG_BORDER);
  Canvas canvas(32, 32);
  canvas.image = std::move(image);
  for (int row = 0; row < 12; ++row) {
    const int y = up ? 10 + row : 21 - row;
    canvas.fill(16 - row, y, 16 + row, y + 1, {240, 240, 250});
  }
  return canvas.image;
}

// A speaker mark: a round dot with a lighter rim.
authoring::PixelImage draw_backlog_voice_mark(bool pointed) {
  Canvas canvas(32, 32);
  fill_soft_ellipse(canvas, 16, 16, 12, 12, BACKLOG_BORDER);
  fill_soft_ellipse(canvas, 16, 16, 8, 8, pointed ? Colour{255, 230, 120} : Colour{240, 240, 250});
  return canvas.image;
}

// The message window: a deep blue see-through plate along the bottom.
authoring::PixelImage draw_message_window() {
  return draw_plate(960, 180, {16, 24, 60, 200}, {150, 170, 230, 255});
}

// The speaker's name plate above the window.
authoring::PixelImage draw_name_plate() { return draw_plate(240, 40, {60, 40, 90, 230}, {200, 170, 230, 255}); }

// The frame source of the window's made frames: 3 x 3 cells of 16 pixels,
// a light border around a dark face.
authoring::PixelImage draw_frame_parts() { return draw_plate(48, 48, {30, 40, 80, 220}, {180, 190, 230, 255}); }

// The text-choice buttons, normal and pointed at.
authoring::PixelImage draw_choice_button(bool pointed) {
  return pointed ? draw_plate(500, 40, {70, 90, 170, 240}, {255, 230, 140, 255})
                 : draw_plate(500, 40, {25, 35, 80, 230}, {150, 170, 230, 255});
}

// The click-wait icon: four frames of a small diamond that grows and shrinks.
authoring::PixelImage draw_click_wait_strip() {
  constexpr int FRAME = 24;
  Canvas canvas(FRAME * 4, FRAME);
  const int radii[4] = {4, 7, 10, 7};
  for (int frame = 0; frame < 4; ++frame) {
    const int centre_x = frame * FRAME + FRAME / 2;
    for (int y = 0; y < FRAME; ++y) {
      for (int x = frame * FRAME; x < (frame + 1) * FRAME; ++x) {
        if (std::abs(x - centre_x) + std::abs(y - FRAME / 2) <= radii[frame]) canvas.put(x, y, {255, 200, 80});
      }
    }
  }
  return canvas.image;
}

// Quick buttons 1 (skip), 2 (hide the window) and 4 (auto): A normal,
// B pointed at, C active; each with its word.
authoring::PixelImage draw_quick_button(std::string_view label, char state) {
  const Colour face = state == 'A' ? Colour{40, 60, 120} : state == 'B' ? Colour{80, 110, 190} : Colour{190, 120, 40};
  Canvas canvas = plate_canvas(64, 24, face, {200, 210, 240, 255});
  caption(canvas, label, 14, {0, 0, 64, 24});
  return canvas.image;
}

// The configuration screen: every item's rectangle, the same numbers as
// config_items in demo/game.cfg, and its caption. Sliders are 30 rows high,
// with their captions to the left of the track on the base sheet; every
// other item carries its caption on each sheet, so the "on" and pointed-at
// looks keep it.
struct ConfigItem {
  Box box;
  const char* label;
  bool slider;
};
constexpr ConfigItem kConfigItems[] = {
    {{80, 60, 240, 100}, "ウィンドウ", false},  // screen modes 0-2
    {{260, 60, 420, 100}, "フルスクリーン", false},
    {{440, 60, 600, 100}, "全画面ウィンドウ", false},
    {{260, 130, 600, 160}, "文字の速さ", true},  // 81
    {{260, 180, 600, 210}, "オートの速さ", true},  // 71
    {{260, 230, 600, 260}, "窓の濃さ", true},  // 29
    {{260, 310, 600, 340}, "全体の音量", true},  // volumes 23-27
    {{260, 360, 600, 390}, "音楽の音量", true},
    {{260, 410, 600, 440}, "声の音量", true},
    {{260, 460, 600, 490}, "効果音の音量", true},
    {{260, 510, 600, 540}, "環境音の音量", true},
    {{700, 60, 840, 100}, "音楽", false},  // sound switches 19-22, lit while on
    {{860, 60, 1000, 100}, "声", false},
    {{1020, 60, 1160, 100}, "効果音", false},
    {{700, 120, 840, 160}, "環境音", false},
    {{860, 120, 1000, 160}, "追加の声", false},  // 72, the second voice archive
    {{700, 280, 900, 320}, "フォント選択", false},  // 30
    {{920, 280, 1120, 320}, "声のテスト", false},  // 28
    {{700, 340, 900, 380}, "効果音のテスト", false},  // 87
    {{700, 620, 860, 670}, "初期値に戻す", false},  // 66
    {{880, 620, 1020, 670}, "決定", false},  // 64
    {{1040, 620, 1180, 670}, "キャンセル", false},  // 65
};

// The configuration screen's sheets: the items in one colour over a
// background (the base, with the title and the sliders' captions) or over
// nothing (the "on" and pointed-at sheets).
authoring::PixelImage draw_config_sheet(Colour background, Colour item, bool base) {
  Canvas canvas(SCREEN_WIDTH, SCREEN_HEIGHT);
  canvas.fill(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, background);
  for (const ConfigItem& config_item : kConfigItems) {
    const Box& box = config_item.box;
    canvas.fill(box.left, box.top, box.right, box.bottom, item);
    if (!config_item.slider) caption(canvas, config_item.label, 18, box);
    if (config_item.slider && base) caption_from_left(canvas, config_item.label, 20, {80, box.top, box.left, box.bottom});
  }
  if (base) {
    screen_title(canvas, "設定", {600, 8, 700, 56});
    caption_from_left(canvas, "オレンジ色の項目が有効です", 16, {700, 166, 1160, 190});
    caption_from_left(canvas, "表示の見本", 16, {700, 394, 1180, 418});
    caption_from_left(canvas, "右クリックで変更を取り消して閉じます", 16, {80, 640, 680, 664});
  }
  return canvas.image;
}

authoring::PixelImage draw_config_knob() {
  Canvas canvas(20, 30);
  canvas.fill(0, 0, 20, 30, {240, 240, 250});
  canvas.fill(2, 2, 18, 28, {120, 130, 200});
  return canvas.image;
}

// The sample window's backdrop: a dusk gradient.
authoring::PixelImage draw_config_sample() {
  Canvas canvas(480, 130);
  for (int y = 0; y < 130; ++y) canvas.fill(0, y, 480, y + 1, {60 + y / 2, 50 + y / 3, 110 - y / 4});
  return canvas.image;
}

// The save screen's layout, as demo/game.cfg gives it: ten page tabs along
// the top, a column of buttons on the right (to saving, to loading, delete,
// copy, move, previous and next page, close), each in its own colour and
// with its word.
struct ScreenButton {
  Box box;
  Colour colour;
  const char* label;
};
constexpr ScreenButton SAVE_SCREEN_BUTTONS[] = {
    {{1140, 90, 1260, 130}, {60, 110, 200}, "セーブへ"},  {{1140, 140, 1260, 180}, {50, 150, 90}, "ロードへ"},
    {{1140, 240, 1260, 280}, {170, 50, 50}, "削除"},      {{1140, 290, 1260, 330}, {150, 120, 40}, "コピー"},
    {{1140, 340, 1260, 380}, {120, 60, 160}, "移動"},     {{1140, 440, 1195, 480}, {90, 90, 110}, "前"},
    {{1205, 440, 1260, 480}, {90, 90, 110}, "次"},        {{1140, 640, 1260, 690}, {110, 110, 120}, "閉じる"}};
constexpr int PAGE_TABS = 10;
// Pages 9 and 10 hold the quick and the auto saves (demo/game.cfg).
constexpr const char* PAGE_TAB_LABELS[PAGE_TABS] = {"1", "2", "3", "4", "5", "6", "7", "8", "クイック", "オート"};

// The whole save or load screen: an opaque backdrop in the mode's tint (the
// screen opens over the title menu too, which must not show through), its title, the page tabs and the buttons, lit by the
// amount given (the plain picture, its lit version and its pointed version
// differ only in that amount).
authoring::PixelImage draw_save_screen(Colour tint, int light, std::string_view title) {
  Canvas canvas(SCREEN_WIDTH, SCREEN_HEIGHT);
  canvas.fill(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, tint);
  caption_from_left(canvas, title, 30, {60, 2, 700, 38}, TITLE);
  // Under the close button, its right edge in line with the buttons' (the
  // caption is 144 pixels wide, wider than the column).
  caption(canvas, "右クリックで閉じる", 16, {1116, 696, 1260, 714});
  caption(canvas, "ページ", 16, {1140, 416, 1260, 438});
  for (int tab = 0; tab < PAGE_TABS; ++tab) {
    const int left = 60 + tab * 70;
    canvas.fill(left, 40, left + 64, 76, {200, 200, 210});
    canvas.fill(left + 2, 42, left + 62, 74, lighter({50, 60, 90}, light));
    caption(canvas, PAGE_TAB_LABELS[tab], tab < 8 ? 20 : 14, {left, 40, left + 64, 76});
  }
  for (const ScreenButton& button : SAVE_SCREEN_BUTTONS) {
    const Box& box = button.box;
    canvas.fill(box.left, box.top, box.right, box.bottom, {230, 230, 240});
    canvas.fill(box.left + 2, box.top + 2, box.right - 2, box.bottom - 2, lighter(button.colour, light));
    caption(canvas, button.label, 18, box);
  }
  return canvas.image;
}


// --- The gallery ("Gallery" in the title menu; demo/scripts/_view.S) --------
// Tabs along the top, three item frames of 200 x 120 in a row, and the
// buttons along the bottom, where _view.S places them. An item's frame is
// GALLERY_FRAME pixels wide around it; _view.S makes the frame part of the
// item (its position and THM_SIZE), so the lit frame is the highlight, and
// the thumbnails and the lock stamp leave the frame transparent.

constexpr int GALLERY_THUMB_WIDTH = 200;
constexpr int GALLERY_THUMB_HEIGHT = 120;
constexpr int GALLERY_FRAME = 6;

constexpr Box kGalleryTabs[] = {{40, 20, 240, 70}, {260, 20, 460, 70}, {480, 20, 680, 70}, {700, 20, 900, 70}};
constexpr Box kGalleryItems[] = {{140, 200, 340, 320}, {540, 200, 740, 320}, {940, 200, 1140, 320}};
constexpr Box kGalleryButtons[] = {{40, 640, 200, 690},   {300, 640, 460, 690},  {560, 640, 720, 690},
                                   {820, 640, 980, 690},  {1080, 640, 1240, 690}};

void frame_box(Canvas& canvas, const Box& box, int margin, Colour colour) {
  canvas.fill(box.left - margin, box.top - margin, box.right + margin, box.bottom + margin, colour);
}

// The gallery's views ("_view.S"): the CG pictures, the scenes and the
// music room share the tabs; each page has its title, a line on what its
// items do, its items' frames and its own buttons.
struct GalleryView {
  const char* title;
  const char* hint;
  int items;
  bool music;
};
constexpr GalleryView GALLERY_CG{"CGギャラリー", "絵を選ぶと大きく見られます。見た絵だけが開いています。", 2, false};
constexpr GalleryView GALLERY_SCENES{"回想シーン", "場面を選ぶと、その場面をもう一度見られます。", 2, false};
constexpr GalleryView GALLERY_MUSIC{"音楽室", "曲を選んで、下のボタンで再生します。", 1, true};
constexpr const char* GALLERY_TAB_LABELS[] = {"CG", "回想", "音楽", "キャラクター"};
// The buttons along the bottom, as kGalleryButtons places them; only the
// music room has all five, the other pages the middle one alone.
constexpr const char* GALLERY_BUTTON_LABELS[] = {"前の曲", "再生", "戻る", "一時停止", "次の曲"};
constexpr int GALLERY_BACK_BUTTON = 2;

// A gallery page; lit, every tab, frame and button brighter.
authoring::PixelImage draw_gallery_page(const GalleryView& view, bool lit) {
  Canvas canvas(SCREEN_WIDTH, SCREEN_HEIGHT);
  fill_banded_gradient(canvas, 24, {20, 20, 45}, {45, 30, 60});
  const Colour plate = lit ? Colour{120, 150, 230} : Colour{50, 60, 110};
  const Colour border = lit ? Colour{255, 255, 255} : Colour{130, 140, 190};
  auto plate_with_caption = [&](const Box& box, std::string_view label) {
    frame_box(canvas, box, 0, border);
    frame_box(canvas, {box.left + 3, box.top + 3, box.right - 3, box.bottom - 3}, 0, plate);
    caption(canvas, label, 22, box);
  };
  for (size_t tab = 0; tab < std::size(kGalleryTabs); ++tab) plate_with_caption(kGalleryTabs[tab], GALLERY_TAB_LABELS[tab]);
  caption(canvas, view.title, 32, {920, 20, 1260, 70}, TITLE);
  caption(canvas, view.hint, 20, {0, 140, SCREEN_WIDTH, 172});
  for (int item = 0; item < view.items; ++item) {
    frame_box(canvas, kGalleryItems[item], GALLERY_FRAME, border);
    frame_box(canvas, kGalleryItems[item], 0, lit ? Colour{90, 90, 130} : Colour{30, 30, 50});
  }
  if (view.music) {
    caption(canvas, "♪", 72, kGalleryItems[0]);
    caption(canvas, "デモの旋律", 20, {140, 330, 340, 360});
    for (size_t button = 0; button < std::size(kGalleryButtons); ++button)
      plate_with_caption(kGalleryButtons[button], GALLERY_BUTTON_LABELS[button]);
  } else {
    caption(canvas, "達成率", 18, {1040, 100, 1136, 130});
    plate_with_caption(kGalleryButtons[GALLERY_BACK_BUTTON], GALLERY_BUTTON_LABELS[GALLERY_BACK_BUTTON]);
  }
  return canvas.image;
}

// A slot's frame, pointed at or not.
authoring::PixelImage draw_slot_frame(bool pointed) {
  return draw_plate(520, 116, pointed ? Colour{60, 80, 140, 200} : Colour{20, 25, 45, 170},
                    pointed ? Colour{250, 220, 120} : Colour{150, 160, 200});
}

// The newest save's badge: a small golden plate.
authoring::PixelImage draw_latest_badge() { return draw_plate(44, 20, {230, 180, 40}, {255, 240, 180}); }

// A picture of an item's size placed inside the frame's transparent margin.
authoring::PixelImage inside_frame(const authoring::PixelImage& picture) {
  Canvas canvas(GALLERY_THUMB_WIDTH + 2 * GALLERY_FRAME, GALLERY_THUMB_HEIGHT + 2 * GALLERY_FRAME);
  lay_over(canvas, picture, GALLERY_FRAME, GALLERY_FRAME);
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
  return inside_frame(canvas.image);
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

// A picture made small (nearest pixel) for an item's thumbnail, inside the
// item's frame.
authoring::PixelImage thumbnail(const authoring::PixelImage& picture) {
  Canvas canvas(GALLERY_THUMB_WIDTH, GALLERY_THUMB_HEIGHT);
  for (int y = 0; y < GALLERY_THUMB_HEIGHT; ++y) {
    for (int x = 0; x < GALLERY_THUMB_WIDTH; ++x) {
      const int source_x = x * picture.width / GALLERY_THUMB_WIDTH;
      const int source_y = y * picture.height / GALLERY_THUMB_HEIGHT;
      const uint8_t* pixel = &picture.bgra[(static_cast<size_t>(source_y) * picture.width + source_x) * 4];
      canvas.put(x, y, {pixel[2], pixel[1], pixel[0], 255});
    }
  }
  return inside_frame(canvas.image);
}

// A night sky taller than the screen, for the viewer's upward slide: dark
// at the top, dawn at the bottom, the moon near the top.
authoring::PixelImage draw_gallery_tall() {
  Canvas canvas(SCREEN_WIDTH, 1000);
  fill_banded_gradient(canvas, 25, {5, 5, 30}, {230, 150, 110});
  lay_over(canvas, draw_moon(), 600, 80);
  return canvas.image;
}

// A picture larger than the screen, shown fitted to the screen's width.
// The fitted zoom is 1280 x 1000 / width in whole thousandths: at 1600 x 900
// it is exactly 800 and the picture covers the screen to the last pixel (at
// 1920 x 1080 it would be 666, two pixels short each way).
authoring::PixelImage draw_gallery_wide() {
  constexpr int width = 1600;
  constexpr int height = 900;
  Canvas canvas(width, height);
  fill_banded_gradient(canvas, 36, {90, 150, 230}, {250, 210, 160});
  for (int x = 0; x < width; x += 240) canvas.fill(x, 630 - (x / 240 % 3) * 50, x + 200, height, {60, 110, 70});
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

authoring::PixelImage draw_charview_plate(int width, bool on, std::string_view label = {}) {
  Canvas canvas = plate_canvas(width, 40, on ? Colour{90, 110, 190, 230} : Colour{30, 40, 90, 210}, {170, 190, 240, 255});
  caption(canvas, label, 20, {0, 0, width, 40});
  return canvas.image;
}

}  // namespace

authoring::PixelImage draw_title_card(int width, int height, uint8_t red, uint8_t green, uint8_t blue,
                                      std::string_view title) {
  Canvas canvas(width, height);
  canvas.fill(0, 0, width, height, {red, green, blue});
  caption(canvas, title, height / 6, {0, 0, width, height}, {255, 250, 235});
  return canvas.image;
}

std::vector<DemoPicture> draw_demo_pictures() {
  return {{"SKY", draw_sky()},
          {"SUN", draw_sun()},
          {"HILL", draw_hills()},
          {"TOWN", draw_town(MORNING_LIGHT)},
          {"TOWN_NIGHT", draw_town(NIGHT_LIGHT)},
          {"SCENE_MORNING", draw_morning_scene()},
          {"SCENE_NIGHT", draw_night_scene()},
          {"MOON", draw_moon()},
          {"KAI", draw_kai()},
          {"HANA_BODY", draw_hana_body()},
          {"HANA_SMILE", draw_hana_smile()},
          {"HANA_RIBBON", draw_hana_ribbon()},
          {"BLOSSOM", draw_blossom()},
          {"PETAL", draw_petal()},
          {"SWIRL", draw_swirl_rule()},
          {"SYS_PANEL", draw_panel()},
          {"SYS_PANEL_O1", draw_button({40, 80, 170}, false, "OK")},
          {"SYS_PANEL_O2", draw_button({40, 80, 170}, true, "OK")},
          {"SYS_PANEL_Y1", draw_button({30, 130, 60}, false, "はい")},
          {"SYS_PANEL_Y2", draw_button({30, 130, 60}, true, "はい")},
          {"SYS_PANEL_N1", draw_button({150, 40, 40}, false, "いいえ")},
          {"SYS_PANEL_N2", draw_button({150, 40, 40}, true, "いいえ")},
          // The route selection.
          {"ROUTE_MAP", draw_routes_map(false)},
          {"ROUTE_MAP_LIT", draw_routes_map(true)},
          {"ROUTE_LOCKED", draw_locked_route()},
          {"ROUTE_MARK", draw_route_mark({230, 230, 250}, 7)},
          {"ROUTE_MARK_MAJOR", draw_route_mark({255, 200, 60}, 11)},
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
          {"MONDIC005", draw_dictionary_page({160, 50, 90}, {250, 170, 200}, 140, 140)},
          {"SYS_BL_BASE", draw_backlog_base()},
          {"SYS_BL_BAR", draw_backlog_bar()},
          {"SYS_BL_CUR", draw_backlog_thumb()},
          {"SYS_BL_UP1", draw_backlog_arrow(true, false)},
          {"SYS_BL_UP2", draw_backlog_arrow(true, true)},
          {"SYS_BL_DOWN1", draw_backlog_arrow(false, false)},
          {"SYS_BL_DOWN2", draw_backlog_arrow(false, true)},
          {"SYS_BL_VR1", draw_backlog_voice_mark(false)},
          {"SYS_BL_VR2", draw_backlog_voice_mark(true)},
          {"sys_tw", draw_message_window()},
          {"sys_np", draw_name_plate()},
          {"win_parts", draw_frame_parts()},
          {"sys_sel", draw_choice_button(false)},
          {"sys_sel2", draw_choice_button(true)},
          {"sys_clickw", draw_click_wait_strip()},
          {"SYS_QB01A", draw_quick_button("スキップ", 'A')},
          {"SYS_QB01B", draw_quick_button("スキップ", 'B')},
          {"SYS_QB01C", draw_quick_button("スキップ", 'C')},
          {"SYS_QB02A", draw_quick_button("隠す", 'A')},
          {"SYS_QB02B", draw_quick_button("隠す", 'B')},
          {"SYS_QB02C", draw_quick_button("隠す", 'C')},
          {"SYS_QB04A", draw_quick_button("オート", 'A')},
          {"SYS_QB04B", draw_quick_button("オート", 'B')},
          {"SYS_QB04C", draw_quick_button("オート", 'C')},
          {"SYS_CFG1", draw_config_sheet({20, 24, 48}, {60, 70, 110}, true)},
          {"SYS_CFG2", draw_config_sheet({0, 0, 0, 0}, {200, 120, 30}, false)},
          {"SYS_CFG3", draw_config_knob()},
          {"SYS_CFG4", draw_config_sheet({0, 0, 0, 0}, {90, 110, 190}, false)},
          {"SYS_CFG_SAMPLE", draw_config_sample()},
          {"SYS_SV1", draw_save_screen({10, 20, 50}, 0, "セーブ")},
          {"SYS_SV2", draw_save_screen({10, 20, 50}, 90, "セーブ")},
          {"SYS_SV_ON", draw_save_screen({10, 20, 50}, 50, "セーブ")},
          {"SYS_LD1", draw_save_screen({10, 45, 30}, 0, "ロード")},
          {"SYS_LD2", draw_save_screen({10, 45, 30}, 90, "ロード")},
          {"SYS_LD_ON", draw_save_screen({10, 45, 30}, 50, "ロード")},
          {"SYS_SV3", draw_slot_frame(false)},
          {"SYS_SV4", draw_slot_frame(true)},
          {"SYS_SV_LATEST", draw_latest_badge()},
          {"GAL_PAGE", draw_gallery_page(GALLERY_CG, false)},
          {"GAL_LIT", draw_gallery_page(GALLERY_CG, true)},
          {"GAL_SCENE", draw_gallery_page(GALLERY_SCENES, false)},
          {"GAL_SCENE_LIT", draw_gallery_page(GALLERY_SCENES, true)},
          {"GAL_MUSIC", draw_gallery_page(GALLERY_MUSIC, false)},
          {"GAL_MUSIC_LIT", draw_gallery_page(GALLERY_MUSIC, true)},
          {"GAL_LOCK", draw_gallery_lock()},
          {"GAL_DIGITS", draw_gallery_digits()},
          {"GAL_T_TOWN", thumbnail(draw_town(MORNING_LIGHT))},
          {"GAL_T_NIGHT", thumbnail(draw_night_scene())},
          {"GAL_T_MORNING", thumbnail(draw_morning_scene())},
          {"GAL_TALL", draw_gallery_tall()},
          {"GAL_WIDE", draw_gallery_wide()},
          {"charview_left", draw_charview_arrow(false, false)},
          {"charview_right", draw_charview_arrow(true, false)},
          {"charview_left_on", draw_charview_arrow(false, true)},
          {"charview_right_on", draw_charview_arrow(true, true)},
          {"charview_item", draw_charview_plate(240, false)},
          {"charview_item_on", draw_charview_plate(240, true)},
          {"charview_hide", draw_charview_plate(120, false, "隠す")},
          {"charview_hide_on", draw_charview_plate(120, true, "隠す")},
          {"charview_back", draw_charview_plate(120, false, "戻る")},
          {"charview_back_on", draw_charview_plate(120, true, "戻る")},
          {"TITLE", draw_title()}};
}

}  // namespace demo
