#include "present/text_engine.h"

#include <algorithm>
#include <optional>

#include "kit/picture.h"
#include "platform/sjis.h"
#include "present/background.h"
#include "present/glyph_atlas.h"
#include "present/message_window.h"
#include "present/quick_buttons.h"
#include "present/text_area_words.h"
#include "present/text_history.h"
#include "script/banks.h"
#include "script/operation_log.h"
#include "formats/params.h"
#include "present/sound.h"
#include "present/overlay_face.h"
#include "script/state_words.h"
#include "shell/config.h"
#include "shell/startup.h"
#include "shell/state.h"

TextEngineWords g_text;
std::vector<PageGlyph> g_page_glyphs;

namespace {

constexpr int TYPING_SPEED_ITEM = 81;  // the configuration screen's speed slider
constexpr int FASTEST_AUTO = 255;
constexpr int RUBY_SIZE = 9;
constexpr int RUBY_BYTE_PITCH = 5;
constexpr int GLYPH_TOP = 12;  // rows above the first line's glyph cells
constexpr int RUBY_TOP = 5;

void free_page_glyphs() {
  for (const PageGlyph& glyph : g_page_glyphs) {
    if (glyph.image != -1) kit::DeleteSoftImage(glyph.image);
    if (glyph.graph != -1) kit::DeleteGraph(glyph.graph);
  }
  g_page_glyphs.clear();
  g_text.TextImageChanged = 1;
}

// The page's glyphs as one batch, which the kit copies from the last frame
// while the page and the picture under it stay the same.
std::vector<kit::GraphAt> glyph_batch;
kit::DrawBatchMemo glyph_batch_memo;

void reset_text_engine() {
  free_page_glyphs();
  g_text = TextEngineWords{};
  glyph_batch.clear();
  glyph_batch_memo = kit::DrawBatchMemo{};
}

const bool text_engine_registered = register_state_reset(reset_text_engine);

// A pixel position from the text area's words, which scripts may set to
// anything: computed wide and kept within the range the kit draws in.
int position(long long value) { return static_cast<int>(std::clamp<long long>(value, -(1 << 30), 1 << 30)); }

int row_y(int row, int top) { return position(static_cast<long long>(row) * GameState()[PITCH_Y] + top); }

int line_start_column() { return g_config.text_indent != 0 ? 2 : 0; }

void next_row() {
  g_text.TextColumn = line_start_column();
  g_text.TextRow += 1;
}

// The openings that keep their line's first cell under the indentation rule.
bool is_opening_bracket(int code) { return code == 0x8175 || code == 0x8177 || code == 0x8169 || code == 0x8179; }

// The character at a 1-based byte index: double-byte for a lead byte.
int code_at(const std::string& line, int index) {
  return text_character_at(line, static_cast<size_t>(index - 1)).code;
}

// The line-breaking rule before the glyph of code c; TextCursor stands
// past c.
void break_line_before(int c, const std::string& line) {
  const int length = static_cast<int>(line.size());
  const long long limit = 2LL * GameState()[TEXT_COLUMNS];
  const bool last = g_text.TextCursor > length;
  // A last character that may not begin a line hangs one cell past the limit.
  const int extra = last && is_line_start_forbidden(c) ? 2 : 0;
  if (g_text.TextCursor + 2 <= length && g_text.TextColumn == limit - 2 && !is_line_start_forbidden(c) &&
      is_line_start_forbidden(code_at(line, g_text.TextCursor))) {
    g_text.TextColumn = 0;
    g_text.TextRow += 1;
  }
  if (g_text.TextColumn >= limit + extra) next_row();
  if (g_config.text_indent != 0 && g_text.TextColumn == 0) g_text.TextColumn = is_opening_bracket(c) ? 0 : 2;
}

int glyph_x(int column) {
  return position(static_cast<long long>(column) * GameState()[PITCH_X] / 2 + g_layout.text_margin);
}

void place_glyph(int code, uint32_t colour, const std::string& line) {
  break_line_before(code, line);
  add_text_glyph(code, colour, glyph_x(g_text.TextColumn), row_y(g_text.TextRow, GLYPH_TOP));
  g_text.TextColumn += code >= 0x8140 ? 2 : 1;
}

// Whether typing goes on after a glyph, n bytes into this step.
bool more_this_frame(int n) {
  if (g_words.AutoSpeed != 0 && g_text.AtOnceFlag == 0) return SettingsBlock()[AUTO_SPEED] == FASTEST_AUTO;
  return g_words.SkipFlag != 0 || g_text.TypingState != 1 || n < g_text.TypeSpeed || g_text.AtOnceFlag != 0;
}

// The 1-based index of the ']' that closes a tag whose '[' stands at
// open_at, searched from the tag's second byte over whole characters; 0
// when the line holds none.
int closing_bracket(const std::string& line, int open_at) {
  const int length = static_cast<int>(line.size());
  for (int at = open_at + 2; at <= length;) {
    const TextCharacter character = text_character_at(line, static_cast<size_t>(at - 1));
    if (character.code == ']') return at;
    at += character.length;
  }
  return 0;
}

bool is_click_wait_tag(const std::string& tag) { return !tag.empty() && tag[0] == '='; }

// Which tags end the layout of a line: any that stops typing, only a click
// wait (the last line of a loaded page), or none (the lines before it,
// whose click waits the player had passed).
enum class TagStops { any, click_wait, none };

// Runs a tag met while laying out a line; true when the layout stops there.
bool run_layout_tag(const std::string& tag, TagStops stops, TagRun run) {
  const bool click_wait = is_click_wait_tag(tag);
  if (click_wait && stops == TagStops::none) return false;
  const bool stopped = run_text_tag(tag, run);
  return stops == TagStops::any ? stopped : click_wait;
}

enum class LineStop {
  ended_on_glyph,  // the line's last byte was a glyph
  ended_otherwise,
  tag_stopped,
  frame_limit,
};

// The loop over a line's bytes from TextCursor: tags run, and glyphs are
// placed in the fixed colour, or without one in TextColour as it stands when
// each glyph is placed (so a colour tag acts from the next glyph on). With
// limited, a glyph may end the step by the per-frame limit.
LineStop type_line(const std::string& line, std::optional<uint32_t> fixed_colour, bool limited,
                   TagStops stops = TagStops::any, TagRun run = TagRun::typing) {
  const int length = static_cast<int>(line.size());
  int n = 0;
  while (g_text.TextCursor <= length) {
    const int at = g_text.TextCursor;
    const TextCharacter character = text_character_at(line, static_cast<size_t>(at - 1));
    g_text.TextCursor += character.length;
    if (character.length == 2) {
      place_glyph(character.code, fixed_colour.value_or(g_text.TextColour), line);
      n += character.code >= 0x8140 ? 2 : 1;
      if (g_text.TextCursor > length) return LineStop::ended_on_glyph;
      if (limited && !more_this_frame(n)) return LineStop::frame_limit;
      continue;
    }
    if (line[at - 1] != '[') continue;  // other single bytes are never drawn
    const int close = closing_bracket(line, at);
    if (close == 0) {
      g_text.TextCursor += 1;  // the '[' goes with the byte after it
      continue;
    }
    g_text.TextCursor = close + 1;
    if (run_layout_tag(line.substr(static_cast<size_t>(at), static_cast<size_t>(close - at - 1)), stops, run)) {
      return LineStop::tag_stopped;
    }
  }
  return LineStop::ended_otherwise;
}

void end_typed_line() {
  if (g_config.text_flow_mode != 0) {
    g_text.PageByteCount += g_text.TextCursor;
  } else {
    auto_wait_frames(g_text.TextCursor);
  }
  next_row();
  GameState()[TEXT_END_X] = 0;
  GameState()[TEXT_END_Y] = row_y(g_text.TextRow, GLYPH_TOP);
  g_text.TypingState = 0;
}

// A pending line starts typing.
void start_pending_line() {
  g_text.PageLines.push_back(g_strings.PendingLine);
  g_strings.PendingLine.clear();
  g_text.TextCursor = 1;
  g_text.ClickWaitTagEnd = 0;
  g_text.TypingState = 1;
  if (g_text.SpeakerState == 2) {
    g_text.SpeakerState = 0;
    g_strings.SpeakerName.clear();
  }
  if (g_text.TypeSpeed == 0) {
    g_text.TypingState = 2;
    GameState()[WINDOW_SHOWN] = 1;
  }
  if (GameState()[WINDOW_SHOWN] == 0) start_window_show(0);
}

// A gate that lets a step through every counter + 1 calls.
bool gate_closed(int& counter, int period) {
  if (counter != 0) {
    counter -= 1;
    return true;
  }
  counter = period;
  return false;
}

void add_glyph_entry(int image, int x, int y) {
  g_page_glyphs.push_back({image, kit::CreateGraphFromSoftImage(image), x, y});
  g_text.TextImageChanged = 1;
}

bool tag_is(const std::string& keyword, const char* word) { return keyword == word; }

// The "U" tag: wait for the voice, the effect or either.
bool run_until_tag(const std::string& argument) {
  if (g_words.SkipFlag != 0) return true;
  int state = 0;
  if (argument.empty()) {
    if (is_voice_playing() || is_se_playing()) state = 5;
  } else if (argument == "CV") {
    if (is_voice_playing()) state = 3;
  } else if (argument == "SE") {
    if (is_se_playing()) state = 4;
  } else {
    return true;
  }
  if (state != 0) g_words.TextState = state;
  return state != 0;
}

}  // namespace

void text_display_step() {
  if (g_words.OverlayMode != OVERLAY_NONE) return;
  const int forced_auto = GameState()[FORCED_AUTO_SPEED];
  if (forced_auto != 0 && g_words.AutoSpeed == 0) {
    set_auto_speed(std::clamp(forced_auto, 1, 255));
    g_words.AutoCounter = g_words.AutoSpeed;
  }
  if (!g_strings.PendingLine.empty()) start_pending_line();
  // A click wait or a sound wait set by a tag holds typing until it ends.
  if (g_text.TypingState == 0 || g_words.TextState != 0) return;
  if (g_words.AutoSpeed != 0 && gate_closed(g_words.AutoCounter, g_words.AutoSpeed / 4)) return;
  if (g_text.TagDelay != 0 && gate_closed(g_text.TagDelayCounter, g_text.TagDelay)) return;
  if (g_text.PageLines.empty()) {
    g_text.TypingState = 0;
    return;
  }
  const std::string& line = g_text.PageLines.back();
  switch (type_line(line, std::nullopt, true)) {
    case LineStop::ended_on_glyph:
      end_typed_line();
      break;
    case LineStop::ended_otherwise:
      g_text.TypingState = 0;
      break;
    case LineStop::tag_stopped:
      if (g_text.TextCursor > static_cast<int>(line.size())) g_text.TypingState = 0;
      break;
    case LineStop::frame_limit:
      break;
  }
}

void show_page_at_once() {
  g_text.AtOnceFlag = 1;
  if (g_text.TypingState != 1) return;
  g_text.TypingState = 2;
  text_display_step();
}

void auto_wait_frames(int n) {
  if (g_words.AutoSpeed != 0) g_words.AutoCounter = (n / 15 + 5) * (g_words.AutoSpeed + 1);
}

bool run_text_tag(const std::string& tag, TagRun run) {
  if (tag.empty()) return false;
  if (tag[0] == '~') {
    draw_ruby(tag.substr(1));
    return false;
  }
  const bool relayout = run == TagRun::relayout;
  if (is_click_wait_tag(tag)) {
    // A page laid out again waits where its caller says, not at every tag.
    if (relayout) return true;
    start_click_wait();
    g_text.ClickWaitTagEnd = g_text.TextCursor;
    return true;
  }
  const std::string upper = platform::sjis_upper(tag);
  const size_t blank = upper.find(' ');
  const std::string keyword = upper.substr(0, blank);
  const std::string argument = blank == std::string::npos ? "" : upper.substr(blank + 1);
  const bool skipping = g_words.SkipFlag != 0;
  if (tag_is(keyword, "SEOFF")) RUN_OPERATION(stop_se);
  if (tag_is(keyword, "CV")) {
    if (!skipping) RUN_OPERATION(play_voice, argument);
    // As the voice command does: the voice replay button and a saved game
    // replay the tag's voice; a page laid out again is no voice played anew.
    if (!relayout) g_strings.last_voice_name = argument;
  }
  if (tag_is(keyword, "SE") && !skipping) RUN_OPERATION(play_se, argument);
  if (tag_is(keyword, "C")) g_text.TextColour = parse_hex_rgb3(argument);
  if (relayout) return false;
  if (tag_is(keyword, "U")) return run_until_tag(argument);
  if (tag_is(keyword, "BG") && !skipping) RUN_OPERATION(load_background, argument, 4);
  if (tag_is(keyword, "FACE")) RUN_OPERATION(load_face, argument, 4);
  if (tag_is(keyword, "ATONCE")) {
    g_text.AtOnceFlag = 1;
    return true;
  }
  if (tag_is(keyword, "W")) {
    if (!skipping) g_words.TimedWaitMs = std::max(parse_integer(argument), 0);
    return !skipping;
  }
  if (tag_is(keyword, "S")) {
    // A negative delay would never run out.
    g_text.TagDelay = std::max(parse_integer(argument), 0);
    g_text.TagDelayCounter = g_text.TagDelay;
    return true;
  }
  return false;
}

void draw_ruby(const std::string& text) {
  const int column = g_text.TextColumn == 0 ? 2 : g_text.TextColumn;
  const int y = row_y(g_text.TextRow, RUBY_TOP);
  const uint32_t colour = static_cast<uint32_t>(GameState()[TEXT_COLOUR]);
  for (size_t pos = 0; pos < text.size();) {
    const TextCharacter character = text_character_at(text, pos);
    add_ruby_glyph(character.code, colour, position(glyph_x(column) + static_cast<long long>(pos) * RUBY_BYTE_PITCH),
                   RUBY_SIZE, y);
    pos += character.length;
  }
}

bool is_line_start_forbidden(int code) {
  static constexpr int FORBIDDEN[] = {
      0x8141, 0x8142, 0x8145, 0x8148, 0x8149, 0x8158, 0x815B, 0x815C, 0x8160, 0x8163, 0x8176, 0x8178,
      0x817A, 0x817C, 0x8340, 0x8342, 0x8344, 0x8346, 0x8348, 0x8362, 0x8383, 0x8385, 0x8387, 0x838E,
      0x8395, 0x8396, 0x829F, 0x82A1, 0x82A3, 0x82A5, 0x82A7, 0x82C1, 0x82E1, 0x82E3, 0x82E5, 0x82EC};
  return std::find(std::begin(FORBIDDEN), std::end(FORBIDDEN), code) != std::end(FORBIDDEN);
}

void add_text_glyph(int code, uint32_t colour, int x, int y) {
  if (code < 32 || glyph_cell_index(code) < 0 || g_page_glyphs.size() >= PAGE_GLYPH_LIMIT) return;
  const GlyphAtlas& atlas = g_startup.atlas;
  const int image = kit::MakeARGB8ColorSoftImage(atlas.cell_width, atlas.cell_height);
  if (image == -1) return;
  draw_glyph_atlas(code, colour, 0, image, 0);
  add_glyph_entry(image, x, y);
}

void add_ruby_glyph(int code, uint32_t colour, int x, int size, int y) {
  if (code < 32 || g_page_glyphs.size() >= PAGE_GLYPH_LIMIT) return;
  const int image = kit::MakeARGB8ColorSoftImage(size + 12, size + 20);
  if (image == -1) return;
  draw_glyph_sized(code, colour, 0, size, image, 0);
  add_glyph_entry(image, x, y);
}

void draw_text_glyphs() {
  const long long left = static_cast<long long>(g_system.draw_offset_x) + GameState()[WINDOW_X] + GameState()[TEXT_AREA_X];
  const long long top = static_cast<long long>(g_system.draw_offset_y) + GameState()[WINDOW_Y] + GameState()[TEXT_AREA_Y];
  glyph_batch.clear();
  for (const PageGlyph& glyph : g_page_glyphs) {
    glyph_batch.push_back({position(left + glyph.x), position(top + glyph.y), glyph.graph});
  }
  kit::DrawGraphs(glyph_batch, 1, glyph_batch_memo);
}

namespace {

// Lays the rest of a line out again from TextCursor as glyphs of one colour;
// its click waits stop it as stops says.
LineStop lay_out_line_again(const std::string& line, uint32_t colour, TagStops stops) {
  const LineStop stop = type_line(line, colour, false, stops, TagRun::relayout);
  if (stop == LineStop::ended_on_glyph) next_row();
  return stop;
}

// Lays lines out again from the page's start as glyphs of one colour: the
// last line's click waits stop its layout as last_stops says, the others'
// never do. Returns what ended the last line.
LineStop lay_out_lines(uint32_t colour, const std::vector<std::string>& lines, TagStops last_stops) {
  free_page_glyphs();
  g_text.TextColumn = 0;
  g_text.TextRow = 0;
  LineStop stop = LineStop::ended_otherwise;
  for (size_t i = 0; i < lines.size(); ++i) {
    g_text.TextCursor = 1;
    stop = lay_out_line_again(lines[i], colour, i + 1 == lines.size() ? last_stops : TagStops::none);
  }
  return stop;
}

}  // namespace

void redraw_text_lines(uint32_t colour, const std::vector<std::string>& lines) {
  (void)lay_out_lines(colour, lines, TagStops::none);
}

void start_click_wait() {
  g_words.TextState = 2;
  auto_wait_frames(20);
  g_text.ClickWaitTagEnd = 0;
}

namespace {

bool waits_at_click_wait_tag() {
  return g_words.TextState == 2 && g_text.ClickWaitTagEnd != 0 && g_text.ClickWaitTagEnd == g_text.TextCursor;
}

// The line without the click-wait tags that end before the byte `before`
// (1-based), except the one that ends just before `kept_end`.
std::string without_passed_click_waits(const std::string& line, int before, int kept_end) {
  std::string kept;
  int copied_to = 0;  // bytes of line already judged
  for (int at = 1; at < before && at <= static_cast<int>(line.size());) {
    const TextCharacter character = text_character_at(line, static_cast<size_t>(at - 1));
    if (character.length == 2 || line[at - 1] != '[') {
      at += character.length;
      continue;
    }
    const int close = closing_bracket(line, at);
    if (close == 0) {
      at += 2;  // as typing drops the '[' with the byte after it
      continue;
    }
    const std::string tag = line.substr(static_cast<size_t>(at), static_cast<size_t>(close - at - 1));
    if (is_click_wait_tag(tag) && close < before && close + 1 != kept_end) {
      kept.append(line, static_cast<size_t>(copied_to), static_cast<size_t>(at - 1 - copied_to));
      copied_to = close;
    }
    at = close + 1;
  }
  return kept.append(line, static_cast<size_t>(copied_to));
}

}  // namespace

std::vector<std::string> page_lines_for_save() {
  std::vector<std::string> lines = g_text.PageLines;
  if (lines.empty()) return lines;
  const int kept_end = waits_at_click_wait_tag() ? g_text.ClickWaitTagEnd : 0;
  lines.back() = without_passed_click_waits(lines.back(), g_text.TextCursor, kept_end);
  return lines;
}

void restore_page_lines(uint32_t colour, const std::vector<std::string>& lines, int saved_column, int saved_row) {
  g_text.ClickWaitTagEnd = 0;
  // The rest of a line that waits at a click types in the page's colour, and
  // its colour tags act as they did while typing.
  g_text.TextColour = colour;
  // Only the last line can stop at a click wait, and only at the one where
  // the saved place stands; one that ends the line is where it waited.
  LineStop last = lay_out_lines(colour, lines, TagStops::click_wait);
  const auto inside_line = [&lines] { return g_text.TextCursor <= static_cast<int>(lines.back().size()); };
  const auto at_saved_place = [=] { return g_text.TextColumn == saved_column && g_text.TextRow == saved_row; };
  while (last == LineStop::tag_stopped && inside_line() && !at_saved_place())
    last = lay_out_line_again(lines.back(), colour, TagStops::click_wait);
  if (last != LineStop::tag_stopped) return;
  start_click_wait();
  g_text.ClickWaitTagEnd = g_text.TextCursor;
  if (inside_line()) g_text.TypingState = g_text.TypeSpeed == 0 ? 2 : 1;
}

void end_text_page() {
  free_page_glyphs();
  g_text.ClickWaitTagEnd = 0;
  g_text.TextRow = 0;
  g_text.TextColumn = 0;
  g_text.TagDelay = 0;
  g_text.TagDelayCounter = 0;
  g_text.AtOnceFlag = 0;
  if (GameState()[PLAY_STATE] != PLAY_NONE) join_page_into_history();
  g_text.PageLines.clear();
  g_strings.HistorySpeaker.clear();
  g_strings.HistoryVoices.clear();
  trim_history();
  if (g_text.SpeakerState != 1) return;
  if (g_config.name_without_plate != 0) {
    g_text.SpeakerState = 0;
    g_strings.SpeakerName.clear();
  } else {
    g_text.SpeakerState = 2;  // the name stays until the next line starts
  }
}

void set_typing_speed() {
  const auto& settings = SettingsBlock();
  if (g_config_items[TYPING_SPEED_ITEM].type == 0) {
    g_text.TypeSpeed = settings[TYPING_AT_ONCE] == 0 ? 2 : 0;
    return;
  }
  const int k = setting_within(TYPING_SPEED, SETTING_LEVEL_MAX) / 52;
  g_text.TypeSpeed = k == 4 ? 0 : k + 1;
}
