// The reader of the gallery definition script "_view": the shared tab bar of
// ":VIEW_0", the header of ":VIEW_n" and its page blocks, with the item
// states the seen bits and persistent flags give.
#include <optional>
#include <string>
#include <vector>

#include "screens/gallery.h"
#include "screens/gallery_list.h"
#include "script/error_sink.h"
#include "formats/params.h"
#include "script/variables.h"

namespace {

// Fills g_gallery from the "_view" lines. read_gallery_definition resets the definition to the
// words carried over from the last one and clears every entry and total. It then reads the M tab
// rectangles of ":VIEW_0", the header block of ":VIEW_n" line by line through read_header_line,
// and the page blocks that follow that header. TYPE must come before GRA in a header, because
// read_gra looks at the kind read so far. Each page item becomes a GalleryEntry whose state and
// totals come from its pictures' seen bits or from a global flag, and reading a picture item can
// itself set seen bits.
constexpr size_t BACKGROUND_LIMIT = 30;
constexpr size_t CHARACTER_LIMIT = 40;
constexpr size_t VARIANT_LIMIT = 30;  // bodies and faces of one character
constexpr int GLOBAL_FLAG_COUNT = 1000;

using NamePairs = std::vector<std::array<std::string, 2>>;

struct KeyValue {
  std::string key;
  std::string value;
};

// Splits at the first colon only, so a value may hold more colons. A line with no colon is all key
// with an empty value, and a line starting with ':' has an empty key.
KeyValue split_line(const std::string& line) {
  const size_t colon = line.find(':');
  if (colon == std::string::npos) return {line, ""};
  return {line.substr(0, colon), line.substr(colon + 1)};
}

// The first count fields of the value as numbers; nothing (with a content
// error naming the line) when one is missing or no number.
std::optional<std::vector<int>> read_numbers(const std::string& value, int count, const std::string& line) {
  std::vector<int> numbers;
  for (int field = 0; field < count; ++field) {
    const std::optional<int32_t> number = string_to_integer(get_param(value, field));
    if (!number) {
      report_script_problem("_view: 数値ではない:", line);
      return std::nullopt;
    }
    numbers.push_back(*number);
  }
  return numbers;
}

// On a failed number the rectangle keeps what it held and false is returned, so an unset button,
// tab or page button (x1 of -1) stays unset.
bool read_rect(const std::string& value, const std::string& line, GalleryRect& rect) {
  const auto numbers = read_numbers(value, 4, line);
  if (!numbers) return false;
  rect = GalleryRect{(*numbers)[0], (*numbers)[1], (*numbers)[2], (*numbers)[3]};
  return true;
}

bool read_pair(const std::string& value, const std::string& line, int& a, int& b) {
  const auto numbers = read_numbers(value, 2, line);
  if (!numbers) return false;
  a = (*numbers)[0];
  b = (*numbers)[1];
  return true;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Pairs of (shown name, picture) up to the first empty name; pairs past the
// limit are dropped with a content error.
NamePairs read_name_pairs(const std::string& value, size_t limit, const std::string& line) {
  NamePairs pairs;
  // Fields run name, picture, name, picture; e.g. fields 0-3 holding Sky, bg1, Sea, bg2 give two
  // pairs, and the empty field 4 ends the list. A pair with an empty picture field is still kept.
  for (int field = 0;; field += 2) {
    const std::string name = get_param(value, field);
    if (name.empty()) break;
    // Reached only when another named pair follows a full list, so exactly limit pairs is no
    // error.
    if (pairs.size() == limit) {
      report_script_problem("_view: 項目が多すぎる:", line);
      break;
    }
    pairs.push_back({name, get_param(value, field + 1)});
  }
  return pairs;
}

// The item number of a key that begins with a digit, 1 to 50, or -1.
int item_index(const std::string& key, const std::string& line) {
  // Key 3 gives index 2; 0, 51 or a non-number is reported and gives -1, so the caller skips the
  // line.
  const std::optional<int32_t> n = string_to_integer(key);
  if (!n || *n < 1 || *n > GALLERY_ITEMS) {
    report_script_problem("_view: 項目番号が範囲外:", line);
    return -1;
  }
  return *n - 1;
}

void read_tab(const std::string& key, const std::string& value, const std::string& line) {
  // Only the one character after M is read, so the index is always 0-9 and fits the ten tabs.
  if (key.size() < 2 || !is_digit(key[1])) {
    report_script_problem("_view: Mの後に数字がない:", line);
    return;
  }
  read_rect(value, line, g_gallery.def.tabs[key[1] - '0']);
}

void read_page_button(const std::string& key, const std::string& value, const std::string& line) {
  const std::optional<int32_t> n = string_to_integer(key.substr(1));
  if (!n || *n < 0 || *n > GALLERY_PAGES) {
    report_script_problem("_view: ページボタンが範囲外:", line);
    return;
  }
  // P1 to P40 fill slots 0-39, and P0 also lands in slot 0, so P0 and P1 overwrite each other.
  read_rect(value, line, g_gallery.def.page_buttons[*n == 0 ? 0 : *n - 1]);
}

int button_index(const std::string& key) {
  // The order matches ids 51-56: NEXT is 0 and HIDE is 5.
  static const char* const names[GALLERY_BUTTONS] = {"NEXT", "PREV", "EXIT", "PAUSE", "PLAY", "HIDE"};
  for (int i = 0; i < GALLERY_BUTTONS; ++i)
    if (key == names[i]) return i;
  return -1;
}

void read_number_key(const std::string& value, const std::string& line, int& target) {
  // A failed read leaves target untouched, so a kept word keeps its carried-over value.
  if (const auto numbers = read_numbers(value, 1, line)) target = (*numbers)[0];
}

void read_gra(const std::string& value, const std::string& line) {
  GalleryDefinition& def = g_gallery.def;
  // def.kind is what TYPE set earlier in this header, or 0 from the fresh definition, so a GRA
  // above TYPE is read as a picture gallery's.
  if (def.kind == GALLERY_CHARACTERS) {
    def.backgrounds = read_name_pairs(value, BACKGROUND_LIMIT, line);
    return;
  }
  def.default_page_value = value;
  // For kinds 0-2 this makes gallery_item_pictures skip field 0 of each item; other kinds only
  // keep the default page value.
  if (def.kind <= GALLERY_LIST) def.gra_flag = true;
}

void read_set(const std::string& value, const std::string& line) {
  int count = 0;
  // A missing or bad number leaves 0 pages; e.g. SET:45 is reported and read as 40, and SET:-2 is
  // read as 0.
  read_number_key(value, line, count);
  if (count > GALLERY_PAGES) {
    report_script_problem("_view: ページが40を超えた:", line);
    count = GALLERY_PAGES;
  }
  g_gallery.def.page_count = count < 0 ? 0 : count;
}

void read_header_line(const std::string& line) {
  GalleryDefinition& def = g_gallery.def;
  const auto [key, value] = split_line(line);
  if (key.empty()) return;
  // Button names and the whole words are matched before the P and M fallbacks, so PREV, PAUSE,
  // PLAY, PLATE and the PER_ words never reach read_page_button.
  if (const int button = button_index(key); button >= 0) {
    read_rect(value, line, def.buttons[button]);
  } else if (key == "TYPE") {
    if (const auto kind = read_numbers(value, 1, line)) def.kind = (*kind)[0];
  } else if (key == "GRA") {
    read_gra(value, line);
  } else if (key == "CHARA") {
    def.characters = read_name_pairs(value, CHARACTER_LIMIT, line);
  } else if (key == "SEL_X") {
    if (const auto numbers = read_numbers(value, 4, line)) std::copy(numbers->begin(), numbers->end(), def.sel_x.begin());
  } else if (key == "SEL_Y") {
    read_pair(value, line, def.sel_y[0], def.sel_y[1]);
  } else if (key == "PLATE") {
    def.plate = value;
  } else if (key == "PLATE2") {
    def.plate2 = value;
    // partial_states is not carried over, so items can show as partly seen only when the header
    // has its own non-empty PLATE2, even though plate2 is kept.
    def.partial_states = !value.empty();
  } else if (key == "SET") {
    read_set(value, line);
  } else if (key == "MUSIC") {
    read_number_key(value, line, def.music);
  } else if (key == "THM_SIZE") {
    read_pair(value, line, def.thumb_width, def.thumb_height);
  } else if (key == "CAPTION") {
    // All four numbers must parse, but only the first two, the position, are kept.
    if (const auto numbers = read_numbers(value, 4, line)) {
      def.caption_x = (*numbers)[0];
      def.caption_y = (*numbers)[1];
    }
  } else if (key == "PER_NUM") {
    def.digits = value;
  } else if (key == "PER_POS") {
    read_pair(value, line, def.per_x, def.per_y);
  } else if (key == "PER_MPOS") {
    read_pair(value, line, def.per_total_x, def.per_total_y);
  } else if (key == "LOOP") {
    read_number_key(value, line, def.loop);
  } else if (key == "FADETYPE") {
    read_number_key(value, line, def.fade_type);
  } else if (key[0] == 'P') {
    read_page_button(key, value, line);
  } else if (key[0] == 'M') {
    read_tab(key, value, line);
  } else if (is_digit(key[0])) {
    const int item = item_index(key, line);
    if (item < 0) return;
    GalleryPoint& point = def.items[item];
    // set follows this read only: a line that fails unsets a point that an earlier line had set.
    point.set = read_pair(value, line, point.x, point.y);
  }
}

// The index of the line ":VIEW_n", or -1.
int section_start(const std::vector<std::string>& lines, int n) {
  // Only an exact whole-line match counts, and the first one wins.
  const std::string label = ":VIEW_" + std::to_string(n);
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i] == label) return static_cast<int>(i);
  return -1;
}

// Reads the lines after index start up to the first "}"; returns the index
// after that line.
template <typename Reader>
size_t read_block(const std::vector<std::string>& lines, size_t start, Reader reader) {
  size_t i = start;
  for (; i < lines.size() && lines[i] != "}"; ++i)
    if (lines[i] != "{") reader(lines[i]);
  // Without a closing "}" this is lines.size() + 1, past the end, so the page loop that follows
  // reads nothing.
  return i + 1;
}

// --- Items of the page blocks ------------------------------------------------

void add_picture_item(GalleryEntry& entry) {
  const GalleryDefinition& def = g_gallery.def;
  std::vector<int> bits;
  for (const std::string& name : gallery_item_pictures(entry.text, def.gra_flag)) {
    ++entry.pictures;
    if (gallery_picture_seen(name)) ++entry.seen;
    bits.push_back(gallery_picture_bit(name));
  }
  // Without PLATE2, one seen picture unlocks the whole item and every bit it has is set for good.
  // E.g. 3 pictures with 1 seen become 3 of 3 and ENTRY_SEEN; with PLATE2 they stay 1 of 3 and
  // ENTRY_PARTLY_SEEN.
  if (!def.partial_states && entry.seen > 0) {
    for (int bit : bits)
      if (bit >= 0) set_seen_flag(bit);
    entry.seen = entry.pictures;
  }
  // The thumbnail is field 0 even when the GRA flag leaves field 0 out of the pictures.
  entry.thumbnail = strip_gallery_markers(get_param(entry.text, 0));
  // An item with no pictures counts as locked, since its seen count is 0.
  entry.state = entry.seen == 0 ? ENTRY_LOCKED : entry.seen == entry.pictures ? ENTRY_SEEN : ENTRY_PARTLY_SEEN;
  g_gallery.total += entry.pictures;
  g_gallery.total_seen += entry.seen;
}

void add_scene_item(GalleryEntry& entry, const std::string& line) {
  const std::optional<int32_t> flag = string_to_integer(get_param(entry.text, 0));
  // A bad flag number clears the entry back to ENTRY_NONE and adds nothing to the totals.
  if (!flag) {
    report_script_problem("_view: 数値ではない:", line);
    entry = GalleryEntry{};
    return;
  }
  // A flag outside 0-999 is never tested and leaves the scene locked, though it still counts in
  // the total.
  const bool seen = *flag >= 0 && *flag < GLOBAL_FLAG_COUNT && test_global_flag(*flag);
  // Field 1 is not read here; the caption is field 2 and the thumbnail field 3.
  entry.caption = get_param(entry.text, 2);
  entry.thumbnail = get_param(entry.text, 3);
  entry.state = seen ? ENTRY_SEEN : ENTRY_LOCKED;
  g_gallery.total += 1;
  g_gallery.total_seen += seen ? 1 : 0;
}

void read_item(int page, const std::string& key, const std::string& value, const std::string& line) {
  const int item = item_index(key, line);
  if (item < 0) return;
  GalleryEntry& entry = g_gallery.entries[page][item];
  entry = GalleryEntry{};
  entry.text = value;
  switch (g_gallery.def.kind) {
    case GALLERY_PICTURES: add_picture_item(entry); break;
    case GALLERY_SCENES: add_scene_item(entry, line); break;
    // List items are always partly seen; music and character kinds stay ENTRY_NONE.
    case GALLERY_LIST: entry.state = ENTRY_PARTLY_SEEN; break;
    default: break;
  }
}

void read_page_line(int page, const std::string& key, const std::string& value, const std::string& line) {
  GalleryDefinition& def = g_gallery.def;
  // Character pages give only the body and face lists of that page's character; GRA, items and
  // other keys are ignored.
  if (def.kind == GALLERY_CHARACTERS) {
    if (key == "BODY") def.bodies[page] = read_name_pairs(value, VARIANT_LIMIT, line);
    if (key == "FACE") def.faces[page] = read_name_pairs(value, VARIANT_LIMIT, line);
    return;
  }
  if (key == "GRA") {
    def.page_values[page] = value;
  } else if (is_digit(key[0])) {
    read_item(page, key, value, line);
  }
}

// The SET page blocks from index i. A line with an empty key ends the block
// it is in without being passed, so every later block ends there too.
void read_page_blocks(const std::vector<std::string>& lines, size_t i) {
  // The music room reads no page blocks, whatever SET says.
  if (g_gallery.def.kind == GALLERY_MUSIC) return;
  for (int page = 0; page < g_gallery.def.page_count; ++page) {
    for (; i < lines.size(); ++i) {
      const std::string& line = lines[i];
      if (line == "{") continue;
      if (line == "}") {
        ++i;
        break;
      }
      const auto [key, value] = split_line(line);
      // An empty line, or a label such as the next section's ":VIEW_", has an empty key. So when
      // SET counts more pages than there are blocks, the extra pages stay empty instead of reading
      // the next section.
      if (key.empty()) break;
      read_page_line(page, key, value, line);
    }
  }
}

// A fresh definition keeping the words that carry over from the last one.
GalleryDefinition carried_over(const GalleryDefinition& last) {
  // All other fields go back to their defaults: kind, page count, GRA flag, partial states, every
  // rectangle and item point, the per-total position (-1) and the character lists.
  GalleryDefinition def;
  def.default_page_value = last.default_page_value;
  def.caption_x = last.caption_x;
  def.caption_y = last.caption_y;
  def.thumb_width = last.thumb_width;
  def.thumb_height = last.thumb_height;
  def.music = last.music;
  def.loop = last.loop;
  def.fade_type = last.fade_type;
  def.plate = last.plate;
  def.plate2 = last.plate2;
  def.digits = last.digits;
  return def;
}

}  // namespace

bool gallery_section_exists(const std::vector<std::string>& lines, int n) { return section_start(lines, n) >= 0; }

void read_gallery_definition(const std::vector<std::string>& lines, int n) {
  GalleryState& gallery = g_gallery;
  gallery.def = carried_over(gallery.def);
  // Clearing must come first, since add_picture_item and add_scene_item only add to the totals.
  for (auto& page : gallery.entries) page.fill(GalleryEntry{});
  gallery.total = 0;
  gallery.total_seen = 0;
  // The shared tab bar is read first and takes only M keys, so M lines in the definition's own
  // header replace those tabs.
  const int tabs = section_start(lines, 0);
  if (tabs >= 0) {
    read_block(lines, static_cast<size_t>(tabs) + 1, [](const std::string& line) {
      const auto [key, value] = split_line(line);
      if (!key.empty() && key[0] == 'M') read_tab(key, value, line);
    });
  }
  const int start = section_start(lines, n);
  // When the section is missing, the gallery keeps only the carried-over words and the tab bar,
  // with no items.
  if (start < 0) return;
  const size_t after_header = read_block(lines, static_cast<size_t>(start) + 1, read_header_line);
  read_page_blocks(lines, after_header);
}
