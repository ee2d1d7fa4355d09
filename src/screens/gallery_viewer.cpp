// The gallery's picture viewer: the pictures of an item, one a click, full
// screen: sliding across ("↑" "↓" "→" "←"), still at 1:1 ("□") or fitted to
// the screen's width ("◎"), the first plain picture growing out of its
// thumbnail. Pictures not seen yet are passed over.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "kit/picture.h"
#include "platform/sjis.h"
#include "present/definitions.h"
#include "present/picture_cache.h"
#include "present/soft_image_helpers.h"
#include "screens/gallery.h"
#include "screens/gallery_list.h"
#include "formats/params.h"
#include "shell/state.h"

namespace {

// Frames the first picture of a viewing takes to grow from its thumbnail to the full screen;
// v.open counts from 1 up to this in draw_growing, and advance_cg_viewer sets it here at once.
constexpr int GROW_FRAMES = 16;
// Slide value that marks a still picture; draw_cg_viewer sends it to draw_still, while 1 to 4 are
// slide codes.
constexpr int STILL_VIEW = 6;
constexpr int COMPOSITE_LINES = 1 + 4;  // a base and up to four parts
// Cap on the one-pixel centre moves draw_still makes in one draw; it also ends the loop when no
// centre lets the picture cover the screen.
constexpr int STILL_FIT_STEPS = 500;

GalleryViewer& viewer() { return g_gallery.viewer; }

int first_picture_field() { return g_gallery.def.gra_flag ? 1 : 0; }

// The first slide marker in found order decides: 1 for "↑", 2 for "↓", 3 for "→", 4 for "←"; 0
// when there is none.
int slide_code(const std::vector<int>& markers) {
  for (int marker : markers) {
    switch (marker) {
      case MARKER_SLIDE_UP: return 1;
      case MARKER_SLIDE_DOWN: return 2;
      case MARKER_SLIDE_RIGHT: return 3;
      case MARKER_SLIDE_LEFT: return 4;
      default: break;
    }
  }
  return 0;
}

// "□" wins over "◎" when a name carries both: 1 is 1:1, 2 is fit to width, 0 is neither.
int still_mode(const std::vector<int>& markers) {
  if (std::find(markers.begin(), markers.end(), MARKER_ONE_TO_ONE) != markers.end()) return 1;
  if (std::find(markers.begin(), markers.end(), MARKER_FIT_WIDTH) != markers.end()) return 2;
  return 0;
}

void release_viewer_graph() {
  GalleryViewer& v = viewer();
  if (v.graph != -1) kit::DeleteGraph(v.graph);
  v.graph = -1;
  v.shown.clear();
}

// Makes the viewer graph of a soft image; false when it has no size.
bool show_image(int image, const std::string& name) {
  GalleryViewer& v = viewer();
  int width = 0;
  int height = 0;
  // A missing image or a zero size leaves v.graph at -1, which release_viewer_graph has already
  // set.
  if (image == -1 || kit::GetSoftImageSize(image, &width, &height) != 0 || width <= 0 || height <= 0) return false;
  v.graph = kit::CreateGraphFromSoftImage(image);
  v.width = width;
  v.height = height;
  v.shown = name;
  return v.graph != -1;
}

// A "#" background composite: its base with up to four parts blended over it.
bool show_composite(const std::string& name) {
  bool found = false;
  const std::vector<std::string> lines =
      find_definition(g_definitions.background_lines, platform::sjis_upper(name), COMPOSITE_LINES, &found);
  if (!found || lines.empty()) return false;
  // When the base fails to load the parts are skipped and show_image then fails on the -1.
  const int base = load_picture_uncached(parse_picture_line(lines[0]).name);
  for (size_t i = 1; i < lines.size() && base != -1; ++i) {
    const PictureLine part = parse_part_line(lines[i]);
    alpha_blend_soft_image(base, part.x, part.y, load_picture_cached(part.name, nullptr, nullptr));
  }
  const bool shown = show_image(base, name);
  // The soft image is freed once the graph is made from it; the viewer keeps only the graph.
  if (base != -1) kit::DeleteSoftImage(base);
  return shown;
}

// The slide marker's step: true when the step ends here.
bool step_slide(const std::string& name, int code) {
  GalleryViewer& v = viewer();
  // An unseen picture is passed over: the index moves on and false makes step_viewer try the next
  // field in the same click.
  if (!gallery_picture_seen(name)) {
    ++v.picture;
    return false;
  }
  // slide_state: 0 loads the picture and starts the slide, 1 is mid-slide and a click pins the
  // picture at its end, 2 is the click after the end, which resets and moves to the next field.
  switch (v.slide_state) {
    case 0:
      release_viewer_graph();
      if (!show_image(load_picture_cached(name, nullptr, nullptr), name)) {
        ++v.picture;
        return false;
      }
      v.slide = code;
      v.slide_frame = 0;
      v.slide_state = 1;
      return true;
    case 1:
      // A click mid-slide puts the picture at the slide's end (the viewer's
      // step cleared the slide code).
      v.slide = code;
      v.slide_state = 2;
      return true;
    default:
      v.slide_state = 0;
      ++v.picture;
      return false;
  }
}

// The index moves on before loading, so a failed load makes step_viewer take the next field. Zoom
// is in thousandths and 0 means not yet set for this viewing. Only the first still picture sets
// the centre and zoom, and later ones keep them. With "◎", a game width of 800 and a picture width
// of 1600, the zoom is 800*1000/1600 = 500, half size. "□" forces 1000 every time.
bool step_still(const std::string& name) {
  GalleryViewer& v = viewer();
  ++v.picture;
  if (load_gallery_picture(name) != 0) return false;
  v.slide = STILL_VIEW;
  if (v.zoom == 0) {
    v.centre_x = v.width / 2;
    v.centre_y = v.height / 2;
    v.zoom = v.still == 2 ? static_cast<int>(int64_t{g_system.game_width} * 1000 / v.width) : 1000;
  }
  if (v.still == 1) v.zoom = 1000;
  return true;
}

// Walks the item's fields from v.picture until one shows. An empty field ends the list: with loop
// 0 the viewer closes and the hit test runs again; otherwise it wraps to the first picture field.
// pass counts the wraps, so an item with nothing showable stops after two.
void step_viewer() {
  GalleryViewer& v = viewer();
  const std::string& value = g_gallery.entries[g_gallery.page][v.item].text;
  // With GRA, field 0 is the thumbnail and is never shown as a picture.
  if (g_gallery.def.gra_flag && v.picture == 0) v.picture = 1;
  for (int pass = 0; pass < 2;) {
    const std::string field = get_param(value, v.picture);
    v.slide = 0;
    if (field.empty()) {
      if (g_gallery.def.loop == 0) {
        close_cg_viewer();
        gallery_hit_test();
        return;
      }
      v.picture = first_picture_field();
      ++pass;
      continue;
    }
    std::vector<int> markers;
    const std::string name = strip_gallery_markers(field, &markers);
    v.still = still_mode(markers);
    if (const int code = slide_code(markers); code != 0) {
      if (step_slide(name, code)) return;
    } else if (v.still != 0) {
      if (step_still(name)) return;
    } else {
      // A plain picture: the index moves on first so the next click takes the next field; 0 from
      // load_gallery_picture means it shows.
      ++v.picture;
      if (load_gallery_picture(name) == 0) return;
    }
  }
}

// --- Drawing ----------------------------------------------------------------

void draw_slide() {
  GalleryViewer& v = viewer();
  const int W = g_system.game_width;
  const int H = g_system.game_height;
  // The position along the slide, and where it stops.
  int position = 0;
  int stop = 0;
  bool past = false;
  const int t = v.slide_frame;
  switch (v.slide) {
    // Codes 1 and 3 move vertically at 4 pixels a frame, 2 and 4 horizontally at 8. Example for
    // code 1 with H 600 and a picture height of 1200: position starts at -600 and reaches stop 0
    // at frame 150. Code 3 runs from 0 down to H - height.
    case 1: position = H - v.height + 4 * t; stop = 0; past = position >= stop; break;
    case 2: position = W - v.width + 8 * t; stop = 0; past = position >= stop; break;
    case 3: position = -4 * t; stop = H - v.height; past = position <= stop; break;
    default: position = -8 * t; stop = W - v.width; past = position <= stop; break;
  }
  // The frame counter runs only while sliding; once past the stop, state 2 holds the picture
  // there.
  if (v.slide_state == 1) {
    if (past) v.slide_state = 2;
    ++v.slide_frame;
  }
  if (v.slide_state == 2) position = stop;
  const bool vertical = v.slide == 1 || v.slide == 3;
  kit::DrawGraph(g_system.draw_offset_x + (vertical ? 0 : position), g_system.draw_offset_y + (vertical ? position : 0),
                 v.graph, 0);
}

struct ScreenRect {
  int left, top, right, bottom;
};

// The screen rectangle of the picture, with the point (centre_x, centre_y) on the screen's centre
// and scaled by zoom/1000. Example: an 800x600 screen, a 1600x1200 picture, zoom 500 and centre
// (800, 600) give (0, 0, 800, 600).
ScreenRect still_rect(const GalleryViewer& v) {
  const int64_t half_w = g_system.game_width / 2;
  const int64_t half_h = g_system.game_height / 2;
  const int64_t z = v.zoom;
  return ScreenRect{static_cast<int>(half_w - int64_t{v.centre_x} * z / 1000),
                    static_cast<int>(half_h - int64_t{v.centre_y} * z / 1000),
                    static_cast<int>(half_w + int64_t{v.width - v.centre_x} * z / 1000),
                    static_cast<int>(half_h + int64_t{v.height - v.centre_y} * z / 1000)};
}

// Moves the view centre until the picture covers the screen where it can.
void draw_still() {
  GalleryViewer& v = viewer();
  ScreenRect rect = still_rect(v);
  // Each pass moves the centre one pixel in picture units, which moves an edge by zoom/1000
  // pixels, until no edge leaves a gap. A picture smaller than the screen swings back and forth
  // until the cap ends the loop.
  for (int i = 0; i < STILL_FIT_STEPS; ++i) {
    if (rect.left >= 1) {
      ++v.centre_x;
    } else if (rect.top >= 1) {
      ++v.centre_y;
    } else if (rect.right < g_system.game_width) {
      --v.centre_x;
    } else if (rect.bottom < g_system.game_height) {
      --v.centre_y;
    } else {
      break;
    }
    rect = still_rect(v);
  }
  const int dx = g_system.draw_offset_x;
  const int dy = g_system.draw_offset_y;
  kit::DrawExtendGraph(dx + rect.left, dy + rect.top, dx + rect.right, dy + rect.bottom, v.graph, 0);
}

void draw_growing() {
  GalleryViewer& v = viewer();
  const GalleryPoint& item = g_gallery.def.items[v.item];
  const int64_t s = v.open;
  const int64_t ix = item.x;
  const int64_t iy = item.y;
  const int64_t tw = g_gallery.def.thumb_width;
  const int64_t th = g_gallery.def.thumb_height;
  const int dx = g_system.draw_offset_x;
  const int dy = g_system.draw_offset_y;
  // Interpolates from the thumbnail's rectangle at s = 0 to the whole screen at s = GROW_FRAMES.
  // Example: s 8 of 16 and item x 100 give left 50.
  const int left = static_cast<int>((GROW_FRAMES - s) * ix / GROW_FRAMES);
  const int top = static_cast<int>((GROW_FRAMES - s) * iy / GROW_FRAMES);
  const int right = static_cast<int>((g_system.game_width - ix - tw) * s / GROW_FRAMES + ix + tw);
  const int bottom = static_cast<int>((g_system.game_height - iy - th) * s / GROW_FRAMES + iy + th);
  kit::DrawExtendGraph(dx + left, dy + top, dx + right, dy + bottom, v.graph, 0);
  if (v.open < GROW_FRAMES) ++v.open;
}

}  // namespace

// Zoom 0 makes the first still picture set the centre and zoom again. open 1 starts the growth.
// With loop set, v.picture is left as it stands.
void open_cg_viewer(int item) {
  GalleryViewer& v = viewer();
  v.zoom = 0;
  v.centre_x = 0;
  v.centre_y = 0;
  v.open = 1;
  v.item = item;
  v.slide_state = 0;
  if (g_gallery.def.loop == 0) v.picture = first_picture_field();
  step_viewer();
}

void advance_cg_viewer() {
  // Only the first picture of a viewing grows out of its thumbnail.
  viewer().open = GROW_FRAMES;
  step_viewer();
}

void close_cg_viewer() {
  release_viewer_graph();
  GalleryViewer& v = viewer();
  v.picture = first_picture_field();
  v.open = 0;
  v.slide = 0;
  v.slide_state = 0;
}

// Returns 0 when a picture shows, else 1. The graph is released first, so a failure leaves none;
// "#" names are composites from the background definitions.
int load_gallery_picture(const std::string& name) {
  release_viewer_graph();
  if (name.empty() || !gallery_picture_seen(name)) return 1;
  if (name[0] == '#') return show_composite(name) ? 0 : 1;
  return show_image(load_picture_cached(name, nullptr, nullptr), name) ? 0 : 1;
}

void draw_cg_viewer() {
  const GalleryViewer& v = viewer();
  if (v.graph == -1) return;
  kit::SetDrawBlendMode(kit::DX_BLENDMODE_NOBLEND, 255);
  // Slide codes draw only without a still marker; STILL_VIEW draws the still; anything else, slide
  // 0 included, draws the growing rectangle, which is the full screen once open reaches
  // GROW_FRAMES.
  if (v.slide >= 1 && v.slide <= 4 && v.still == 0) return draw_slide();
  if (v.slide == STILL_VIEW) return draw_still();
  draw_growing();
}
