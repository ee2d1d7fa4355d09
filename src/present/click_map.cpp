// Click maps: a section of the data script "_MAP" names a base picture, a
// highlight picture and the items' rectangles; the item under the pointer
// shows its part of the highlight picture.
#include <algorithm>
#include <string>
#include <vector>

#include "kit/picture.h"
#include "platform/sjis.h"
#include "present/background.h"
#include "present/choices.h"
#include "present/layer_common.h"
#include "present/picture_cache.h"
#include "present/soft_image_helpers.h"
#include "present/sprites.h"
#include "screens/saves.h"
#include "script/banks.h"
#include "script/error_sink.h"
#include "script/interpreter.h"
#include "script/operation_log.h"
#include "formats/params.h"
#include "script/script_loader.h"
#include "script/slot.h"
#include "script/state_words.h"
#include "shell/state.h"

namespace {

constexpr int DATA_SLOT = 1;
constexpr char MAP_FORMAT_LINE[] = "#RULE_MAP_OLD";
constexpr char PICTURE_LINE[] = "GRA:";

bool starts_with(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// The index of the section's line ":" + name, letter case ignored; -1 when
// there is none.
int find_section(const std::vector<std::string>& lines, const std::string& name) {
  const std::string wanted = ":" + platform::sjis_upper(name);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (platform::sjis_upper(lines[i]) == wanted) return static_cast<int>(i);
  }
  return -1;
}

void load_map_picture(ChoicePicture& picture, const std::string& name) {
  free_choice_picture(picture);
  if (!name.empty()) picture.image = load_picture_uncached(name);
}

// "GRA:" base, highlight, then a mask picture or a number, then a number.
// The numbers have no effect.
void read_picture_line(const std::string& line) {
  load_map_picture(g_choice.map_base, get_param(line, 1));
  load_map_picture(g_choice.map_highlight, get_param(line, 2));
  const std::string mask = get_param(line, 3);
  load_map_picture(g_choice.map_mask, string_to_integer(mask) ? std::string() : mask);
}

// An item line: a label ('*' fades the highlight out, '0' drops it at
// once), the rectangle, and where its highlight is taken from.
void read_item_line(const std::string& line, size_t item) {
  const std::string label = get_param(line, 0);
  if (!label.empty() && label[0] == '*') g_choice.fade_out[item] = 1;
  if (!label.empty() && label[0] == '0') g_choice.fade_out[item] = 0;
  const int x1 = get_param_number(line, 1);
  const int y1 = get_param_number(line, 2);
  g_choice.x1[item] = x1;
  g_choice.y1[item] = y1;
  g_choice.x2[item] = get_param_number(line, 3);
  g_choice.y2[item] = get_param_number(line, 4);
  g_choice.source_x[item] = get_param(line, 5).empty() ? x1 : get_param_number(line, 5);
  g_choice.source_y[item] = get_param(line, 6).empty() ? y1 : get_param_number(line, 6);
}

// Reads the section's lines; item line k becomes an item only when the
// block listed its item k. Returns the items found.
int read_section(const std::vector<std::string>& lines, size_t section) {
  const bool items_readable = !lines.empty() && lines[0] == MAP_FORMAT_LINE;
  int item_line = 0;
  int count = 0;
  for (size_t i = section + 1; i < lines.size() && !starts_with(lines[i], ":"); ++i) {
    const std::string& line = lines[i];
    if (starts_with(line, PICTURE_LINE)) {
      read_picture_line(line);
      continue;
    }
    if (!items_readable) continue;
    const int k = item_line++;
    if (k >= CHOICE_ITEMS || g_choices.ChoiceItemShown[static_cast<size_t>(k)] != 1) continue;
    read_item_line(line, static_cast<size_t>(count++));
  }
  return count;
}

void draw_highlight(size_t item, int alpha) {
  kit::SetDrawBlendMode(kit::DX_BLENDMODE_ALPHA, alpha);
  const int64_t x = int64_t{g_system.draw_offset_x} + g_choice.x1[item];
  const int64_t y = int64_t{g_system.draw_offset_y} + g_choice.y1[item];
  const int64_t width = int64_t{g_choice.x2[item]} - g_choice.x1[item];
  const int64_t height = int64_t{g_choice.y2[item]} - g_choice.y1[item];
  kit::DrawRectGraph(clamp_position(x), clamp_position(y), g_choice.source_x[item], g_choice.source_y[item],
                     clamp_position(width), clamp_position(height), g_choice.map_highlight.graph, 1, 0);
}

}  // namespace

void start_map_choice(const std::string& name) {
  g_choices.ChoiceCancelTarget = 0;
  if (GameState()[PLAY_STATE] == PLAY_GAME) RUN_OPERATION(auto_save);
  if (!load_script("_MAP", DATA_SLOT)) return;
  const std::vector<std::string>& lines = g_script.slots[DATA_SLOT].strings;
  const int section = find_section(lines, name);
  if (section < 0) {
    report_script_problem("CMAP ", name, "がない");
    g_choice.hovered = 0;
    return;
  }
  g_choice.count = read_section(lines, static_cast<size_t>(section));
  g_words.GameMode = GAME_MAP_CHOICE;
  make_choice_graph(g_choice.map_base);
  make_choice_graph(g_choice.map_highlight);
  make_choice_graph(g_choice.map_mask);
  hover_choice_under_resting_pointer();
}

void end_map_choice() {
  g_choices.ChoiceCancelTarget = 0;
  g_choice.hovered = 0;
  g_choice.highlight.fill(0);
  // The map stays on screen as the background until the background changes.
  if (g_choice.map_base.image != -1) {
    release_graph(g_background.graph);
    g_background.graph = kit::CreateGraphFromSoftImage(g_choice.map_base.image);
  }
  free_choice_picture(g_choice.map_base);
  free_choice_picture(g_choice.map_highlight);
  free_choice_picture(g_choice.map_mask);
  g_choice.count = 0;
}

void draw_map_choice() {
  kit::DrawGraph(g_system.draw_offset_x, g_system.draw_offset_y, g_choice.map_base.graph, 0);
  draw_sprites_in_state(1);
  for (size_t i = 0; i < static_cast<size_t>(g_choice.count); ++i) {
    int& strength = g_choice.highlight[i];
    if (g_choice.hovered == static_cast<int>(i) + 1) {
      strength = MAP_HIGHLIGHT_FULL;
      draw_highlight(i, 255);
    } else if (strength != 0) {
      draw_highlight(i, std::min(strength * 16, 255));
      strength = std::max(strength - (g_choice.fade_out[i] != 0 ? 1 : MAP_HIGHLIGHT_FULL), 0);
    }
  }
  kit::SetDrawBlendMode(kit::DX_BLENDMODE_ALPHA, 255);
  draw_sprites_in_state(2);
}

void compose_map_choice_image(int image) {
  if (g_choice.map_base.image != -1) blend_soft_image_clipped(image, 0, 0, g_choice.map_base.image);
}
