/*
 * Builds the backlog overlay from the message history and runs its input. open_backlog loads the
 * pictures and works out the line width and the visible rows before gather_backlog_lines uses
 * them. gather_backlog_lines turns every history page into gap lines, an optional header and text
 * pieces. lay_out_backlog_lines draws the rows picked by g_history_view.HistoryOffset into one
 * text image and moves the thumb to match. Hit testing sets g_backlog.hovered, which the click,
 * hold-repeat and draw code then read. Wheel, arrows and thumb drags all go through scroll_to,
 * which clamps the offset and lays the rows out again.
 */
#include "screens/backlog.h"

#include <algorithm>
#include <cstdint>

#include "base/state_reset.h"
#include "kit/frame.h"
#include "kit/picture.h"
#include "platform/sjis.h"
#include "present/glyph_atlas.h"
#include "present/picture_cache.h"
#include "present/quick_buttons.h"
#include "present/sound.h"
#include "present/text_engine.h"
#include "screens/history_replay.h"
#include "screens/screen_pictures.h"
#include "script/banks.h"
#include "script/error_sink.h"
#include "script/operation_log.h"
#include "screens/system_menus.h"
#include "script/state_words.h"
#include "shell/config.h"
#include "shell/state.h"

BacklogScreen g_backlog;

namespace {

constexpr int VOICE_MARK_WIDTH = 300;  // the clickable width beside a marked row
constexpr int SOUND_OPENED = 5;
constexpr int SOUND_CLOSED = 6;
constexpr const char* BASE_PICTURE = "sys_bl_base";
// The order follows BacklogPart, so each hovered picture sits right after its plain one;
// part_graph depends on that.
constexpr std::array<const char*, BACKLOG_PART_COUNT> PART_PICTURES = {
    "sys_bl_bar", "sys_bl_cur", "sys_bl_up1", "sys_bl_up2", "sys_bl_down1", "sys_bl_down2", "sys_bl_vr1", "sys_bl_vr2"};

// Calls fn with each soft image and graph pair of the screen.
template <typename Fn>
void for_each_backlog_picture(Fn&& fn) {
  BacklogScreen& backlog = g_backlog;
  fn(backlog.base_image, backlog.base_graph);
  fn(backlog.text_image, backlog.text_graph);
  for (int part = 0; part < BACKLOG_PART_COUNT; ++part) fn(backlog.part_images[part], backlog.part_graphs[part]);
}

// Frees every soft image and graph, then resets the whole struct, including lines, rows, row marks
// and the drag flag. open_backlog calls it first, so a reopened backlog never adds to old lines.
void release_backlog() {
  for_each_backlog_picture(free_screen_picture);
  g_backlog = BacklogScreen{};
}

const bool backlog_registered = register_state_reset(release_backlog);

int line_count() { return static_cast<int>(g_backlog.lines.size()); }

// HistoryOffset runs from 1 (the last lines visible) to the offset that
// shows the first line, so no scroll step is a dead one.
int largest_offset() { return std::max(1, line_count() + 1 - g_backlog.rows); }

// Example: with 30 lines and 10 rows the offset is kept in 1..21. An unchanged offset skips the
// costly redraw of the text image.
void scroll_to(int offset) {
  const int bounded = std::clamp(offset, 1, largest_offset());
  if (bounded == g_history_view.HistoryOffset) return;
  g_history_view.HistoryOffset = bounded;
  lay_out_backlog_lines();
}

// A failed size query gives 0, so a part without a picture gets no width and no hit area.
int picture_width(int image) {
  int width = 0;
  int height = 0;
  return kit::GetSoftImageSize(image, &width, &height) == 0 ? width : 0;
}

int picture_height(int image) {
  int width = 0;
  int height = 0;
  return kit::GetSoftImageSize(image, &width, &height) == 0 ? height : 0;
}

// These sizes are cached for the hit tests and the thumb track. The down arrow's hit area also
// uses up_height.
void load_backlog_pictures() {
  BacklogScreen& backlog = g_backlog;
  backlog.base_image = load_picture_uncached(BASE_PICTURE);
  for (int part = 0; part < BACKLOG_PART_COUNT; ++part)
    backlog.part_images[part] = load_picture_uncached(PART_PICTURES[part]);
  backlog.text_image = kit::MakeARGB8ColorSoftImage(g_config.backlog_text_width, g_config.backlog_text_height);
  backlog.up_height = picture_height(backlog.part_images[BACKLOG_UP]);
  backlog.bar_width = picture_width(backlog.part_images[BACKLOG_BAR]);
  backlog.thumb_height = picture_height(backlog.part_images[BACKLOG_THUMB]);
}

// The page's header, when it had a speaker or a voice.
void add_page_header(const std::string& voices_entry) {
  // An entry reads speaker, then comma-separated voices; with no comma the whole entry is the
  // speaker. Example: "Ann,v1,v2" gives the header ">Ann,v1,v2"; an entry that is empty, or only
  // commas, adds no header.
  const size_t comma = voices_entry.find(',');
  const std::string speaker = voices_entry.substr(0, comma);
  const std::string voices = comma == std::string::npos ? "" : voices_entry.substr(comma + 1);
  if (speaker.empty() && voices.empty()) return;
  g_backlog.lines.push_back(BacklogLine{">" + speaker + "," + voices, true});
}

// Appends and never clears, so release_backlog must run first, and line_bytes must already be set.
// A page with no voices entry gets no header.
void gather_backlog_lines() {
  std::vector<BacklogLine>& lines = g_backlog.lines;
  const HistoryPage& history = g_history;
  for (size_t page = 0; page < history.text.size(); ++page) {
    for (int gap = 0; gap < g_config.backlog_page_gap; ++gap) lines.push_back(BacklogLine{});
    if (page < history.voices.size()) add_page_header(history.voices[page]);
    for (std::string& piece : cut_backlog_text(history.text[page], g_backlog.line_bytes))
      lines.push_back(BacklogLine{std::move(piece), false});
  }
}

// Row r is drawn r * backlog_line_pitch pixels down, in the colour held in the state word. Empty
// gap lines draw nothing.
void draw_row_text(const std::string& text, int row) {
  if (text.empty()) return;
  draw_text_line_coloured(text, 0, row * g_config.backlog_line_pitch,
                          static_cast<uint32_t>(GameState()[BACKLOG_TEXT_COLOUR]), g_backlog.text_image,
                          g_config.text_pitch_x);
}

// A header shows its speaker and marks its voices on its row and the rows
// below it.
void lay_out_header(const BacklogLine& line, int row) {
  // The first voice goes on the header's own row and each later voice one row further down,
  // stopping at the last visible row. Example: a header on row 5 with v1,v2 marks row 5 with v1
  // and row 6 with v2.
  const std::vector<std::string> pieces = split_history_entry(line.text.substr(1), ',');
  draw_row_text(pieces[0], row);
  for (size_t i = 1; i < pieces.size() && row + static_cast<int>(i) - 1 < g_backlog.rows; ++i)
    g_backlog.row_voices[row + i - 1] = pieces[i];
}

int first_visible_line() {
  return std::max(0, line_count() + 1 - g_backlog.rows - g_history_view.HistoryOffset);
}

// The thumb moves in proportion to first / spare_lines along the track. Example: a 200-pixel
// track, 20 spare lines and first 10 give 100. It sits at the top when every line fits.
void update_thumb_offset(int first) {
  const int spare_lines = line_count() - g_backlog.rows;
  const int64_t track = int64_t{g_config.backlog_thumb_bottom} - g_config.backlog_thumb_top;
  g_backlog.thumb_offset = spare_lines > 0 ? static_cast<int>(track * first / spare_lines) : 0;
}

// The scroll position for the pointer's y while the thumb is dragged.
void drag_thumb_to_pointer() {
  // Subtracting half the thumb height centres the thumb under the pointer. Example: 30 lines, 10
  // rows, bottom 200, t 100 gives 21 * 100 / 200 + 1 = 11. t = 0 gives one past largest_offset,
  // which scroll_to clamps.
  const int track_top = g_config.backlog_bar_y + g_config.backlog_thumb_top + g_backlog.thumb_height / 2;
  const int bottom = g_config.backlog_thumb_bottom;
  const int t = std::clamp(g_system.mouse_y - track_top, 0, bottom);
  const int64_t spare_lines = line_count() - g_backlog.rows + 1;
  // The product outgrows 32 bits with long histories and a tall track.
  scroll_to(static_cast<int>(spare_lines * (bottom - t) / bottom + 1));
}

bool within(int value, int start, int length) { return value >= start && value < start + length; }

// The checks run in order, so where the areas overlap the bar wins. The bar area covers every
// place the thumb can sit, from the track top to thumb_bottom plus the thumb's height.
int hovered_bar_part() {
  const GameConfig& config = g_config;
  const BacklogScreen& backlog = g_backlog;
  const int x = g_system.mouse_x;
  const int y = g_system.mouse_y;
  int part = BACKLOG_HOVER_NONE;
  if (!within(x, config.backlog_bar_x, backlog.bar_width)) return part;
  if (within(y, config.backlog_bar_y + config.backlog_up_y, backlog.up_height)) part = BACKLOG_HOVER_UP;
  if (within(y, config.backlog_bar_y + config.backlog_down_y, backlog.up_height)) part = BACKLOG_HOVER_DOWN;
  const int track_top = config.backlog_bar_y + config.backlog_thumb_top;
  if (y >= track_top && y < config.backlog_bar_y + config.backlog_thumb_bottom + backlog.thumb_height)
    part = BACKLOG_HOVER_BAR;
  return part;
}

// Keeps the bar result unless the pointer is on the mark area of a row that has a voice. A later
// row wins over an earlier one.
int hovered_voice_row(int part) {
  const GameConfig& config = g_config;
  for (int row = 0; row < g_backlog.rows; ++row) {
    if (g_backlog.row_voices[row].empty()) continue;
    if (within(g_system.mouse_x, config.backlog_voice_x, VOICE_MARK_WIDTH) &&
        within(g_system.mouse_y, config.backlog_text_y + config.backlog_line_pitch * row, config.backlog_line_pitch))
      part = BACKLOG_HOVER_VOICE_ROW + row;
  }
  return part;
}

// drag_thumb_to_pointer divides by backlog_thumb_bottom, so a non-positive value refuses the drag.
// With no lines to scroll the flag is set but nothing moves.
void start_drag() {
  if (g_config.backlog_thumb_bottom <= 0) {
    report_script_problem("backlog_thumb_bottom が0以下なのでつまみを動かせない");
    return;
  }
  g_backlog.dragging = 1;
  if (line_count() > g_backlog.rows) drag_thumb_to_pointer();
}

void draw_part(int x, int y, int graph) {
  kit::DrawGraph(g_system.draw_offset_x + x, g_system.draw_offset_y + y, graph, 1);
}

// Adding 1 picks the hovered picture, which relies on the BacklogPart order.
int part_graph(int part, bool hovered) { return g_backlog.part_graphs[hovered ? part + 1 : part]; }

}  // namespace

// Whole Shift-JIS characters are added until the next one would pass the limit or a line break
// comes. The break is consumed and left out of the piece. Example: three 2-byte characters with
// width 4 give pieces of 4 and 2 bytes. "a\n\nb" gives "a", "" and "b"; empty text gives no lines.
std::vector<std::string> cut_backlog_text(const std::string& text, int width) {
  const size_t limit = static_cast<size_t>(std::max(width, 2));
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = start;
    size_t next = std::string::npos;
    while (end < text.size()) {
      if (text[end] == '\n') {
        next = end + 1;
        break;
      }
      const size_t length = platform::sjis_char_length(text, end);
      if (end - start + length > limit) break;
      end += length;
    }
    // A piece always takes a whole character, so the cut ends.
    if (end == start && next == std::string::npos) end += platform::sjis_char_length(text, end);
    lines.push_back(text.substr(start, end - start));
    start = next == std::string::npos ? end : next;
  }
  return lines;
}

// Full-width characters per line times 2 bytes, less 2 bytes. Example: width 600 with pitch 24
// gives 25 * 2 - 2 = 48 bytes.
int backlog_line_width() {
  const int pitch = GameState()[PITCH_X];
  if (pitch <= 0) {
    report_script_problem("文字送り幅が0以下なのでバックログの行幅を2バイトにする");
    return 2;
  }
  return std::max(2, g_config.backlog_text_width / pitch * 2 - 2);
}

// 20 pixels of the height are kept free. Example: height 420 with pitch 40 gives 10 rows. The cap
// matches the size of row_voices.
int backlog_visible_rows() {
  if (g_config.backlog_line_pitch <= 0) {
    report_script_problem("backlog_line_pitch が0以下なのでバックログに行を出さない");
    return 0;
  }
  return std::clamp((g_config.backlog_text_height - 20) / g_config.backlog_line_pitch, 0, BACKLOG_MAX_ROWS);
}

// Clears the image to transparent and clears every row mark, since only headers shown now may set
// marks. It then draws each visible row, remakes the graph from the image and moves the thumb.
void lay_out_backlog_lines() {
  BacklogScreen& backlog = g_backlog;
  kit::FillSoftImage(backlog.text_image, 0, 0, 0, 0);
  const int first = first_visible_line();
  backlog.row_voices.fill("");
  for (int row = 0; row < backlog.rows && first + row < line_count(); ++row) {
    const BacklogLine& line = backlog.lines[first + row];
    if (line.header) {
      lay_out_header(line, row);
    } else {
      draw_row_text(line.text, row);
    }
  }
  remake_screen_graph(backlog.text_image, backlog.text_graph);
  update_thumb_offset(first);
}

// HistoryOffset 1 opens on the newest lines. rebuild_backlog_graphs makes the graphs for the
// pictures loaded just before.
void open_backlog() {
  release_backlog();
  RUN_OPERATION(update_window_menu_enable, MENU_REQUEST_SCREEN_OPEN);
  play_system_se(SOUND_OPENED);
  g_words.OverlayMode = OVERLAY_BACKLOG;
  g_history_view.HistoryOffset = 1;
  load_backlog_pictures();
  g_backlog.line_bytes = backlog_line_width();
  g_backlog.rows = backlog_visible_rows();
  gather_backlog_lines();
  rebuild_backlog_graphs();
  lay_out_backlog_lines();
}

// Drawn back to front: the base, the bar, both arrows (hovered pictures when pointed at), the
// thumb at its track offset, the text, then a mark on each row with a voice.
void draw_backlog() {
  const GameConfig& config = g_config;
  const BacklogScreen& backlog = g_backlog;
  const int bar_x = config.backlog_bar_x;
  const int bar_y = config.backlog_bar_y;
  kit::SetDrawBlendMode(kit::DX_BLENDMODE_ALPHA, 255);
  draw_part(0, 0, backlog.base_graph);
  draw_part(bar_x, bar_y, backlog.part_graphs[BACKLOG_BAR]);
  draw_part(bar_x + config.backlog_arrow_x, bar_y + config.backlog_up_y,
            part_graph(BACKLOG_UP, backlog.hovered == BACKLOG_HOVER_UP));
  draw_part(bar_x + config.backlog_arrow_x, bar_y + config.backlog_down_y,
            part_graph(BACKLOG_DOWN, backlog.hovered == BACKLOG_HOVER_DOWN));
  draw_part(bar_x + config.backlog_thumb_x, bar_y + config.backlog_thumb_top + backlog.thumb_offset,
            backlog.part_graphs[BACKLOG_THUMB]);
  draw_part(config.backlog_text_x, config.backlog_text_y, backlog.text_graph);
  for (int row = 0; row < backlog.rows; ++row) {
    if (backlog.row_voices[row].empty()) continue;
    draw_part(config.backlog_voice_x, config.backlog_text_y + config.backlog_line_pitch * row,
              part_graph(BACKLOG_VOICE_MARK, backlog.hovered == BACKLOG_HOVER_VOICE_ROW + row));
  }
}

// While dragging, the pointer only scrolls and the hovered part stays as it was.
void backlog_hit_test() {
  if (g_backlog.dragging != 0) {
    drag_thumb_to_pointer();
    return;
  }
  g_backlog.hovered = hovered_voice_row(hovered_bar_part());
}

// The right button closes whatever is hovered. The arrows do nothing here, because
// backlog_hold_repeat scrolls them while the button is held.
void backlog_input(int buttons) {
  if (buttons & kit::MOUSE_INPUT_RIGHT) {
    close_backlog();
    return;
  }
  if ((buttons & kit::MOUSE_INPUT_LEFT) == 0) return;
  const int hovered = g_backlog.hovered;
  if (hovered >= BACKLOG_HOVER_VOICE_ROW) {
    play_voice(g_backlog.row_voices[hovered - BACKLOG_HOVER_VOICE_ROW]);
  } else if (hovered == BACKLOG_HOVER_BAR) {
    start_drag();
  }
}

// A wheel move away from the user raises the offset and shows older lines.
void backlog_wheel() {
  if (g_system.wheel_delta > 0) scroll_to(g_history_view.HistoryOffset + 1);
  if (g_system.wheel_delta < 0) scroll_to(g_history_view.HistoryOffset - 1);
}

// Each call while the left button is held scrolls one line; scroll_to's clamp stops it at either
// end.
void backlog_hold_repeat() {
  if ((g_system.mouse_buttons & kit::MOUSE_INPUT_LEFT) == 0) return;
  if (g_backlog.hovered == BACKLOG_HOVER_UP) scroll_to(g_history_view.HistoryOffset + 1);
  if (g_backlog.hovered == BACKLOG_HOVER_DOWN) scroll_to(g_history_view.HistoryOffset - 1);
}

void end_backlog_drag() { g_backlog.dragging = 0; }

// Remakes every graph from its soft image, for instance after the kit dropped them.
void rebuild_backlog_graphs() {
  for_each_backlog_picture([](int& image, int& graph) { remake_screen_graph(image, graph); });
}

// The skip flag is cleared as the overlay closes.
void close_backlog() {
  play_system_se(SOUND_CLOSED);
  release_backlog();
  set_skip_flag(0);
  g_words.OverlayMode = OVERLAY_NONE;
  RUN_OPERATION(update_window_menu_enable, MENU_REQUEST_NONE);
}
