// The gallery's picture list: every picture a picture-viewer gallery of
// "_view" can show, in the script's order. A picture's index in the list is
// its seen bit in CgSeenBits, kept across runs in the system data file.
#pragma once

#include <string>
#include <vector>

// Display markers a gallery picture name may carry (Shift-JIS codes).
enum GalleryMarker : int {
  MARKER_SLIDE_UP = 0x81AA,     // "↑"
  MARKER_SLIDE_DOWN = 0x81AB,   // "↓"
  MARKER_SLIDE_RIGHT = 0x81A8,  // "→"
  MARKER_SLIDE_LEFT = 0x81A9,   // "←"
  MARKER_CIRCLE = 0x819B,       // "○"
  MARKER_FIT_WIDTH = 0x819D,    // "◎"
  MARKER_ONE_TO_ONE = 0x81A0,   // "□"
};

struct GalleryPictureList {
  std::vector<std::string> names;  // markers removed, case as written
};
extern GalleryPictureList g_gallery_pictures;

// The name with the first occurrence of each marker removed; the markers
// found are added to found (when given).
std::string strip_gallery_markers(const std::string& name, std::vector<int>* found = nullptr);

// The picture fields of a picture item's value as written: from field 1 when
// the definition has GRA (field 0 is then the thumbnail), else from field 0,
// up to the first empty field or field 49.
std::vector<std::string> gallery_item_pictures(const std::string& value, bool gra_flag);

// Builds the list from "_VIEW" (start-up); an unreadable script leaves it empty.
void load_gallery_unlock_list();
// Sets the seen bit of the named picture; a name not listed changes nothing.
void mark_cg_seen(const std::string& name);
// The seen bit of the named picture (markers removed, case ignored), or -1.
int gallery_picture_bit(const std::string& name);
// Whether the named picture was seen; a name not listed was not.
bool gallery_picture_seen(const std::string& name);
