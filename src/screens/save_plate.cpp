#include "screens/save_plate.h"

#include <algorithm>

#include "platform/sjis.h"
#include "present/glyph_atlas.h"
#include "present/small_text.h"
#include "shell/config.h"

namespace {

constexpr size_t DATE_AT = 0;
constexpr size_t DATE_LENGTH = 10;
constexpr size_t TIME_AT = 11;
constexpr size_t TIME_LENGTH = 8;
constexpr size_t COMMENT_AT = 20;
constexpr int DEFAULT_LINE_PITCH = 21;
constexpr int DATE_LINE = 21;
constexpr int TIME_LINE = 42;

std::string part_of(const std::string& title, size_t at, size_t length) {
  return at < title.size() ? title.substr(at, length) : "";
}

// The lines between the markers, walking whole characters so that a
// backslash byte inside a double-byte character is no marker.
std::vector<std::string> marked_lines(const std::string& comment) {
  std::vector<std::string> lines(1);
  size_t pos = 0;
  while (pos < comment.size()) {
    const size_t length = platform::sjis_char_length(comment, pos);
    if (length == 1 && comment[pos] == '\\' && pos + 1 < comment.size() && comment[pos + 1] == 'N') {
      lines.emplace_back();
      pos += 2;
      continue;
    }
    lines.back() += comment.substr(pos, length);
    pos += length;
  }
  return lines;
}

// The byte count of the longest start of line within max bytes that ends on
// a whole character.
size_t whole_cut(const std::string& line, size_t max) {
  size_t cut = 0;
  while (cut < line.size()) {
    const size_t next = cut + platform::sjis_char_length(line, cut);
    if (next > max) break;
    cut = next;
  }
  return cut;
}

// Draws one text at (x, y) by the glyph size, or with the small font within
// the plate's width when the size is 0.
void draw_plate_text(const std::string& text, int x, int y, int size, int image, uint32_t colour) {
  if (size != 0) {
    draw_text_sized(text, x, y, image, colour, size, size * 13 / 10);
  } else {
    draw_small_text(text, x, y, g_config.slot_width - x, colour, image);
  }
}

// A position pair of the configuration, or the default when both are 0.
void position_or(int x, int y, int default_x, int default_y, int& out_x, int& out_y) {
  const bool unset = x == 0 && y == 0;
  out_x = unset ? default_x : x;
  out_y = unset ? default_y : y;
}

}  // namespace

std::vector<std::string> split_slot_comment(const std::string& comment, int max_bytes) {
  std::vector<std::string> lines;
  for (std::string line : marked_lines(comment)) {
    while (max_bytes > 0 && line.size() > static_cast<size_t>(max_bytes)) {
      const size_t cut = std::max<size_t>(1, whole_cut(line, static_cast<size_t>(max_bytes)));
      lines.push_back(line.substr(0, cut));
      line.erase(0, cut);
    }
    lines.push_back(line);
    if (lines.size() >= SLOT_COMMENT_LINES) break;
  }
  if (lines.size() > SLOT_COMMENT_LINES) lines.resize(SLOT_COMMENT_LINES);
  return lines;
}

void draw_slot_plate_text(const std::string& title, int image, uint32_t colour) {
  const GameConfig& c = g_config;
  int x = 0;
  int y = 0;
  position_or(c.slot_date_x, c.slot_date_y, c.slot_text_x, c.slot_text_y + DATE_LINE, x, y);
  draw_plate_text(part_of(title, DATE_AT, DATE_LENGTH), x, y, c.slot_date_size, image, colour);
  position_or(c.slot_time_x, c.slot_time_y, c.slot_text_x, c.slot_text_y + TIME_LINE, x, y);
  draw_plate_text(part_of(title, TIME_AT, TIME_LENGTH), x, y, c.slot_time_size, image, colour);
  const std::string comment = part_of(title, COMMENT_AT, std::string::npos);
  if (comment.empty() || comment == "(null)") return;
  position_or(c.slot_comment_x, c.slot_comment_y, c.slot_text_x, c.slot_text_y, x, y);
  const int pitch = c.slot_comment_pitch != 0 ? c.slot_comment_pitch : DEFAULT_LINE_PITCH;
  const std::vector<std::string> lines = split_slot_comment(comment, c.slot_comment_max);
  for (size_t k = 0; k < lines.size(); ++k)
    draw_plate_text(lines[k], x, y + static_cast<int>(k) * pitch, c.slot_comment_size, image, colour);
}
