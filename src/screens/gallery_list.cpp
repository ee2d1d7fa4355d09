/*
 * Builds the list of gallery pictures, where each picture's position in the list is its seen-bit
 * number, and answers name-to-bit lookups. load_gallery_unlock_list walks every line of the
 * "_VIEW" script in slot 1 with a small state machine that tracks the current TYPE, header and
 * remaining SET blocks. It appends the pictures of each picture-gallery item in file order.
 * Lookups strip markers and upper-case the name, so a name's bit is the first index that holds it.
 */
#include "screens/gallery_list.h"

#include <algorithm>
#include <array>
#include <optional>
#include <unordered_map>
#include <utility>

#include "base/state_reset.h"
#include "platform/sjis.h"
#include "script/error_sink.h"
#include "formats/params.h"
#include "script/script_loader.h"
#include "script/slot.h"
#include "script/variables.h"

GalleryPictureList g_gallery_pictures;

namespace {

// CgSeenBits holds this many bits; later pictures of the list get no mark.
constexpr int SEEN_BIT_COUNT = 16384;
// Fields 0 to 49, so an item gives at most 50 pictures, or 49 when field 0 is skipped.
constexpr int LAST_PICTURE_FIELD = 49;

constexpr std::array<int, 7> kMarkers = {MARKER_SLIDE_UP,  MARKER_SLIDE_DOWN, MARKER_SLIDE_RIGHT, MARKER_SLIDE_LEFT,
                                         MARKER_CIRCLE,    MARKER_FIT_WIDTH,  MARKER_ONE_TO_ONE};

// Upper-cased name -> the first index holding it.
std::unordered_map<std::string, int> g_first_index;

void reset_gallery_list() {
  g_gallery_pictures = GalleryPictureList{};
  g_first_index.clear();
}

// Initialising this variable calls register_state_reset, which ties the list's reset to the state
// reset.
const bool gallery_list_registered = register_state_reset(reset_gallery_list);

void append_picture(const std::string& name) {
  const int index = static_cast<int>(g_gallery_pictures.names.size());
  g_gallery_pictures.names.push_back(name);
  // emplace keeps an existing key, so a repeated name still takes a place in names, but lookups
  // give its first index.
  g_first_index.emplace(platform::sjis_upper(name), index);
  // Reported once, for the first picture past the bit count.
  if (index == SEEN_BIT_COUNT) report_script_problem("_VIEW: 16384枚を超えた絵には既読の印がない:", name);
}

enum class ScanKind { none, pictures, scenes };

struct ListScan {
  ScanKind kind = ScanKind::none;
  // Set by TYPE, so the next "}" closes the header rather than using up a page block.
  bool in_header = false;
  // From SET; each "}" after the header uses one, and at 0 the kind goes back to none.
  int blocks_left = 0;
  bool gra_flag = false;  // once set, for the rest of the scan
  bool own_gra = false;   // the current definition's header has GRA
  // Field 0 of the entries that the kept GRA flag passed over in a later
  // definition without GRA of its own: they get bits after the rest, so the
  // numbers stored seen bits rely on stay as they are.
  std::vector<std::string> passed_over;
};

std::optional<int32_t> line_number(const std::string& text, const std::string& line) {
  const std::optional<int32_t> value = string_to_integer(text);
  if (!value) report_script_problem("_VIEW: 数値ではない:", line);
  return value;
}

void scan_close(ListScan& scan) {
  if (scan.in_header) {
    scan.in_header = false;
    return;
  }
  if (scan.blocks_left > 0) --scan.blocks_left;
  if (scan.blocks_left == 0) scan.kind = ScanKind::none;
}

void scan_entry(ListScan& scan, const std::string& value) {
  if (scan.kind != ScanKind::pictures) return;
  if (scan.gra_flag && !scan.own_gra) {
    if (std::string first = get_param(value, 0); !first.empty()) scan.passed_over.push_back(std::move(first));
  }
  for (const std::string& name : gallery_item_pictures(value, scan.gra_flag)) append_picture(strip_gallery_markers(name));
}

void scan_line(ListScan& scan, const std::string& line) {
  // The scan never looks at which section it is in; labels, '#' lines, empty lines and "{" change
  // nothing.
  if (line.empty() || line == "{" || line[0] == ':' || line[0] == '#') return;
  if (line == "}") return scan_close(scan);
  const size_t colon = line.find(':');
  const std::string key = line.substr(0, colon);
  const std::string value = colon == std::string::npos ? "" : line.substr(colon + 1);
  if (key.empty()) return;
  if (key == "SET") {
    if (const auto count = line_number(value, line)) scan.blocks_left = *count;
  } else if (key == "TYPE") {
    const auto kind = line_number(get_param(value, 0), line);
    if (!kind) return;
    // Only kinds 0 and 1 are tracked, and scan_entry reads pictures from kind 0 items only.
    scan.kind = *kind == 0 ? ScanKind::pictures : *kind == 1 ? ScanKind::scenes : ScanKind::none;
    scan.in_header = true;
    scan.own_gra = false;
  } else if (key == "GRA") {
    // GRA counts only inside a picture gallery's header, so it must come after TYPE.
    if (scan.kind == ScanKind::pictures && scan.in_header) scan.gra_flag = scan.own_gra = true;
  } else if (key[0] >= '0' && key[0] <= '9' && !scan.in_header) {
    scan_entry(scan, value);
  }
}

}  // namespace

std::vector<std::string> gallery_item_pictures(const std::string& value, bool gra_flag) {
  std::vector<std::string> names;
  for (int field = gra_flag ? 1 : 0; field <= LAST_PICTURE_FIELD; ++field) {
    std::string name = get_param(value, field);
    // Stops at the first empty field, so no field after a gap is read.
    if (name.empty()) break;
    names.push_back(std::move(name));
  }
  return names;
}

std::string strip_gallery_markers(const std::string& name, std::vector<int>* found) {
  std::array<bool, kMarkers.size()> removed{};
  std::string result;
  for (size_t pos = 0; pos < name.size();) {
    const size_t length = platform::sjis_char_length(name, pos);
    // Two-byte Shift JIS characters are compared as lead byte times 256 plus trail byte.
    const int code = length == 2 ? (static_cast<unsigned char>(name[pos]) << 8) | static_cast<unsigned char>(name[pos + 1])
                                 : static_cast<unsigned char>(name[pos]);
    const auto marker = std::find(kMarkers.begin(), kMarkers.end(), code);
    const size_t index = static_cast<size_t>(marker - kMarkers.begin());
    // Each marker is removed only at its first occurrence, and a repeat stays in the name; found
    // gets the removed codes in the order they are met.
    if (marker != kMarkers.end() && !removed[index]) {
      removed[index] = true;
      if (found) found->push_back(code);
    } else {
      result.append(name, pos, length);
    }
    pos += length;
  }
  return result;
}

void load_gallery_unlock_list() {
  reset_gallery_list();
  // With no "_VIEW" script the list stays empty, so every name gets bit -1 and never shows as
  // seen.
  if (!load_optional_script("_VIEW", 1)) return;
  ListScan scan;
  const std::vector<std::string>& lines = g_script.slots[1].strings;
  for (const std::string& line : lines) scan_line(scan, line);
  for (const std::string& name : scan.passed_over) append_picture(strip_gallery_markers(name));
}

int gallery_picture_bit(const std::string& name) {
  const auto hit = g_first_index.find(platform::sjis_upper(strip_gallery_markers(name)));
  // Names not in the list, or listed past the first 16384, have no bit.
  if (hit == g_first_index.end() || hit->second >= SEEN_BIT_COUNT) return -1;
  return hit->second;
}

void mark_cg_seen(const std::string& name) {
  const int bit = gallery_picture_bit(name);
  if (bit >= 0) set_seen_flag(bit);
}

bool gallery_picture_seen(const std::string& name) {
  const int bit = gallery_picture_bit(name);
  return bit >= 0 && test_seen_flag(bit);
}
