// The text engine: types the story's lines into the message window a few
// characters a frame from the glyph atlas, breaks lines by the window's
// columns with the Japanese line-breaking rules, runs the inline tags in
// square brackets, and joins each finished page into the message history.
// TextState, AutoSpeed, AutoCounter and SkipFlag are the engine's words
// (g_words); PendingLine, SpeakerName, HistorySpeaker and HistoryVoices its
// strings (g_strings).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TextEngineWords {
  int TypingState = 0;  // 0 idle, 1 typing at TypeSpeed, 2 typing without a per-frame limit
  int TypeSpeed = 0;    // bytes a frame; 0 shows the whole page at once
  int PageByteCount = 0;
  uint32_t TextColour = 0;
  int SpeakerState = 0;  // 0 none, 1 shown, 2 shown until the next line starts
  int TextCursor = 1;    // 1-based index of the next byte of the line being typed
  int TextColumn = 0;    // in bytes: a full-width character takes two
  int TextRow = 0;
  int AtOnceFlag = 0;
  int TagDelay = 0;
  int TagDelayCounter = 0;
  int TextImageChanged = 0;  // set by every glyph, page end and redraw
  // TextCursor just past the click-wait tag "[=]" that typing stopped at in
  // the line being typed; 0 when the page stopped at none since its line
  // started or the script's own click wait came.
  int ClickWaitTagEnd = 0;
  std::vector<std::string> PageLines;
};
extern TextEngineWords g_text;

// The glyphs of the current page, in typing order; x and y are relative to
// the text area.
struct PageGlyph {
  int image = -1;
  int graph = -1;
  int x = 0;
  int y = 0;
};
constexpr size_t PAGE_GLYPH_LIMIT = 2000;
extern std::vector<PageGlyph> g_page_glyphs;

// The message history, one entry a finished page in each list, oldest
// first: the text without tags, the background, the characters and
// "speaker,voices".
struct HistoryPage {
  std::vector<std::string> text;
  std::vector<std::string> background;
  std::vector<std::string> characters;
  std::vector<std::string> voices;
};
constexpr size_t HISTORY_PAGE_LIMIT = 300;
constexpr size_t HISTORY_PAGES_DROPPED = 50;
extern HistoryPage g_history;

// One typing step: once a frame in play mode and when a line is handed over.
void text_display_step();
// Frees the page's glyphs, joins the page into the history while a game
// or a recollection is in play (S1), and empties it.
void end_text_page();
// The rest of the page appears at once.
void show_page_at_once();
// In auto mode, the wait after n bytes of text.
void auto_wait_frames(int n);
// Names 0 to 3 in place of "＄０" to "＄３" and "$0" to "$3".
std::string substitute_names(const std::string& text);
// How a tag acts: as it is typed, or on a page laid out again (a loaded
// game, a history page, the return from the replay), where only colour and
// ruby tags act, voice and effect tags may sound but set nothing, and the
// others change no state.
enum class TagRun { typing, relayout };
// Runs one tag (the text between '[' and ']'); true when typing stops for
// this frame (when laid out again, only a click wait says so).
bool run_text_tag(const std::string& tag, TagRun run = TagRun::typing);
void draw_ruby(const std::string& text);
bool is_line_start_forbidden(int code);
void add_text_glyph(int code, uint32_t colour, int x, int y);
void add_ruby_glyph(int code, uint32_t colour, int x, int size, int y);
// Draws the page's glyphs at the text area of the window.
void draw_text_glyphs();
// Lays a list of lines out again, whole, as glyphs of one colour.
void redraw_text_lines(uint32_t colour, const std::vector<std::string>& lines);
// The script's own click wait (a "=" line, @CLICK): TextState 2 and the auto
// wait of 20 bytes.
void start_click_wait();
// The page's lines as a save keeps them: the click-wait tags that typing has
// passed in the last line are left out, so that restore_page_lines stops only
// at the one the page waits at now (if any).
std::vector<std::string> page_lines_for_save();
// Lays out the page of a loaded game in one colour as the player saw it when
// saving: every line whole, laid out again, except that the last line stops
// at the click-wait tag where the saved text place (column, row) stood,
// where the page waits for a click and then types the rest of that line. A
// save that kept the click waits already passed (as older versions wrote
// them) thus stops at none of those.
void restore_page_lines(uint32_t colour, const std::vector<std::string>& lines, int saved_column, int saved_row);
void clear_history();
// TypeSpeed from the player's settings: a new game and the configuration
// screen set it.
void set_typing_speed();
