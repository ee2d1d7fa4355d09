/*
 * Replays earlier pages of the message history in the live message window. Entering keeps the live
 * scene and the words saying where the live page stood in g_history_view.saved. Each step then
 * redraws the page at page count - HistoryOffset with its text, background and zoom, characters,
 * voice and speaker. The wheel and the mouse buttons move HistoryOffset, and stepping past the
 * newest page or a right click leaves. Leaving redraws the kept live page and puts back the saved
 * words, window flag and layout line.
 */
#include "screens/history_replay.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "base/state_reset.h"
#include "kit/frame.h"
#include "present/background.h"
#include "present/characters.h"
#include "present/glyph_atlas.h"
#include "present/overlay_face.h"
#include "present/quick_buttons.h"
#include "present/sound.h"
#include "present/text_engine.h"
#include "script/banks.h"
#include "script/commands.h"
#include "script/error_sink.h"
#include "script/operation_log.h"
#include "formats/params.h"
#include "screens/system_menus.h"
#include "script/state_words.h"
#include "shell/config.h"
#include "shell/state.h"

HistoryView g_history_view;

namespace {

void reset_history_view() { g_history_view = HistoryView{}; }
// Handed to register_state_reset so that a state reset puts the view back to its defaults,
// HistoryOffset 1 included.
const bool history_view_registered = register_state_reset(reset_history_view);

constexpr int SHOW_AT_ONCE = 4;         // transition kind: no transition
constexpr std::array<int, 4> ZOOM_WORDS = {ZOOM_STATE, ZOOM_SCALE, ZOOM_CENTRE_X, ZOOM_CENTRE_Y};

// The count comes from the text list alone; the other lists may be shorter, which entry handles.
int page_count() { return static_cast<int>(g_history.text.size()); }

// Entry n of one history list, or nothing when that list is shorter (lists
// that came from a save may differ in length).
std::optional<std::string> entry(const std::vector<std::string>& list, int n) {
  if (n < 0 || n >= static_cast<int>(list.size())) return std::nullopt;
  return list[n];
}

// The page's lines: a remainder after the last line break is a line when
// it is not empty.
std::vector<std::string> page_lines(const std::string& text) {
  // split_history_entry always returns at least one piece, so back() is valid. "a\nb\n" gives "a",
  // "b", "" and the empty last piece is dropped; an empty text gives no lines.
  std::vector<std::string> lines = split_history_entry(text, '\n');
  if (lines.back().empty()) lines.pop_back();
  return lines;
}

void save_live_scene() {
  ReplaySavedScene& saved = g_history_view.saved;
  saved.text_colour = g_text.TextColour;
  saved.background_name = g_strings.background_name;
  saved.speaker_name = g_strings.SpeakerName;
  saved.face_name = g_strings.face_picture_name;
  std::copy_n(g_strings.character_names.begin(), saved.character_names.size(), saved.character_names.begin());
  saved.character_count = g_characters.count;
  saved.character_moves = layout_moves();
  // Kept in ZOOM_WORDS order, so index 0 is the zoom state that show_live_page treats apart.
  for (size_t i = 0; i < ZOOM_WORDS.size(); ++i) saved.zoom_words[i] = GameState()[ZOOM_WORDS[i]];
  saved.character_layout_line = g_command_words.CharacterLayoutLine;
  saved.window_shown = GameState()[WINDOW_SHOWN];
}

// With the face shifting the text, the replayed page gets the window's
// whole width.
void widen_text_for_replay() {
  if (g_layout.face_shifts_text == 0) return;
  if (g_config.text_pitch_x <= 0) {
    report_script_problem("text_pitch_x が0以下なので履歴の桁数を変えない");
    return;
  }
  // Example: a text area width of 640 and a pitch of 32 give 640/32 - 1 = 19 columns.
  GameState()[TEXT_COLUMNS] = g_config.text_area_width / g_config.text_pitch_x - 1;
}

// The page's background with the zoom it had.
void show_page_background(const std::string& entry_text) {
  auto& state = GameState();
  // Field 1 nonzero is the page's zoom scale. An off zoom becomes pending, while an active one
  // keeps its state and takes the new numbers. A page without zoom ends an active zoom.
  if (get_param_number(entry_text, 1) != 0) {
    if (state[ZOOM_STATE] == ZOOM_OFF) state[ZOOM_STATE] = ZOOM_PENDING;
    state[ZOOM_SCALE] = get_param_number(entry_text, 1);
    state[ZOOM_CENTRE_X] = get_param_number(entry_text, 2);
    state[ZOOM_CENTRE_Y] = get_param_number(entry_text, 3);
  } else if (state[ZOOM_STATE] != ZOOM_OFF) {
    state[ZOOM_STATE] = ZOOM_ENDING;
  }
  load_background(get_param(entry_text, 0), SHOW_AT_ONCE);
}

// The page's character names; a digit-led piece is the source line of the
// arrangement, not a name.
void show_page_characters(const std::string& entry_text) {
  auto& names = g_strings.character_names;
  // Every layout name is cleared first, so a page with fewer names than the live scene leaves none
  // behind.
  std::fill_n(names.begin(), LAYOUT_CHARACTERS, std::string());
  int count = 0;
  if (!entry_text.empty()) {
    for (const std::string& piece : split_history_entry(entry_text, ',')) {
      if (!piece.empty() && piece[0] >= '0' && piece[0] <= '9') {
        if (const std::optional<int32_t> line = string_to_integer(piece)) {
          g_command_words.CharacterLayoutLine = *line;
        } else {
          report_script_problem("履歴の立ち絵の行番号が数でない: ", piece);
        }
      } else if (count < LAYOUT_CHARACTERS) {
        names[count++] = piece;
      }
    }
  }
  g_characters.count = count;
  set_characters(SHOW_AT_ONCE);
}

void show_page_voice_and_speaker(const std::string& entry_text) {
  const std::string voice = get_param(entry_text, 1);
  if (!voice.empty()) play_voice(voice);
  draw_speaker_name(get_param(entry_text, 0), GameState()[REPLAY_TEXT_COLOUR]);
}

void show_old_page() {
  // HistoryOffset 1 gives the newest page, count - 1; n is below 0 only when the offset is above
  // the count.
  const int n = page_count() - g_history_view.HistoryOffset;
  if (n < 0) return;
  redraw_text_lines(static_cast<uint32_t>(GameState()[REPLAY_TEXT_COLOUR]), page_lines(g_history.text[n]));
  // Each part is shown only when its list has an entry n, so a shorter list leaves that part as it
  // was.
  if (const auto background = entry(g_history.background, n)) show_page_background(*background);
  if (const auto characters = entry(g_history.characters, n)) show_page_characters(*characters);
  if (const auto voices = entry(g_history.voices, n)) show_page_voice_and_speaker(*voices);
}

// Calls each(kept, word) for every word that says where the live page
// stands and its place in the saved scene.
template <typename Each>
void for_live_text_words(ReplaySavedScene& saved, Each each) {
  // The same list drives save_live_text and show_live_text, so both copy the same words, one way
  // each.
  each(saved.text_state, g_words.TextState);
  each(saved.typing_state, g_text.TypingState);
  each(saved.text_cursor, g_text.TextCursor);
  each(saved.click_wait_tag_end, g_text.ClickWaitTagEnd);
  each(saved.text_column, g_text.TextColumn);
  each(saved.text_row, g_text.TextRow);
}

void save_live_text() {
  for_live_text_words(g_history_view.saved, [](auto& kept, const auto& word) { kept = word; });
}

// The live page as it was: its lines whole but the last, which shows up to
// where typing had come; then the words that say where it stands.
void show_live_text() {
  ReplaySavedScene& saved = g_history_view.saved;
  std::vector<std::string> lines = g_text.PageLines;
  // The cursor counts from 1: with cursor 6 the last line keeps its first 5 bytes; a cursor of 0
  // leaves it whole.
  if (!lines.empty() && saved.text_cursor >= 1)
    lines.back().resize(std::min(lines.back().size(), static_cast<size_t>(saved.text_cursor - 1)));
  redraw_text_lines(saved.text_colour, lines);
  // Set after the redraw, so these words end as they were saved.
  for_live_text_words(saved, [](const auto& kept, auto& word) { word = kept; });
}

void show_live_page() {
  const ReplaySavedScene& saved = g_history_view.saved;
  auto& state = GameState();
  show_live_text();
  // Index 0 is left out: the zoom state is not copied but moved. A zoom now on that was off ends,
  // and one now off that was on becomes pending; otherwise it stays.
  for (size_t i = 1; i < ZOOM_WORDS.size(); ++i) state[ZOOM_WORDS[i]] = saved.zoom_words[i];
  const int was_zoomed = saved.zoom_words[0];
  if (state[ZOOM_STATE] != ZOOM_OFF && was_zoomed == ZOOM_OFF) state[ZOOM_STATE] = ZOOM_ENDING;
  if (state[ZOOM_STATE] == ZOOM_OFF && was_zoomed != ZOOM_OFF) state[ZOOM_STATE] = ZOOM_PENDING;
  load_background(saved.background_name, SHOW_AT_ONCE);
  std::copy(saved.character_names.begin(), saved.character_names.end(), g_strings.character_names.begin());
  g_characters.count = saved.character_count;
  set_layout_moves(saved.character_moves);
  set_characters_keeping_moves(SHOW_AT_ONCE);
  draw_speaker_name(saved.speaker_name, static_cast<int32_t>(saved.text_colour));
}

// One page towards the newest; past it the replay ends.
void step_to_newer_page() {
  // Offset 1 is already the newest page, so a step newer leaves the replay.
  if (g_history_view.HistoryOffset < 2) {
    leave_history_replay();
    return;
  }
  g_history_view.HistoryOffset -= 1;
  show_history_page(0);
}

void step_to_older_page() {
  // Stops at offset == count, which is page 0, the oldest.
  if (page_count() <= g_history_view.HistoryOffset) return;
  g_history_view.HistoryOffset += 1;
  show_history_page(0);
}

}  // namespace

// Example: "a,,b" gives "a", "", "b"; "a," gives "a", ""; an empty text gives one empty piece.
std::vector<std::string> split_history_entry(const std::string& text, char separator) {
  std::vector<std::string> pieces;
  size_t start = 0;
  for (size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, start)) {
    pieces.push_back(text.substr(start, at - start));
    start = at + 1;
  }
  pieces.push_back(text.substr(start));
  return pieces;
}

void enter_history_replay() {
  // Only the play modes, GAME_PLAY to GAME_MAP_CHOICE, open the replay.
  if (g_words.GameMode < GAME_PLAY || g_words.GameMode > GAME_MAP_CHOICE) return;
  // An empty history has no page to show: the live page stays as it is.
  if (page_count() == 0) return;
  // The scene is kept before the face is cleared and the window changed. The text words are kept
  // after show_page_at_once, so they describe the page typed up to its stop.
  save_live_scene();
  RUN_OPERATION(update_window_menu_enable, MENU_REQUEST_SCREEN_OPEN);
  show_page_at_once();
  save_live_text();
  g_words.OverlayMode = OVERLAY_HISTORY_REPLAY;
  // Old pages show no face; leaving reloads the kept face when there was one.
  load_face("", 0);
  widen_text_for_replay();
  g_layout.text_margin = 0;
  g_history_view.HistoryOffset = 1;
  GameState()[WINDOW_SHOWN] = 1;
  show_history_page(0);
}

void show_history_page(int restore) {
  if (restore == 0) {
    show_old_page();
  } else {
    show_live_page();
  }
}

void history_replay_wheel() {
  if (g_system.wheel_delta > 0) {
    step_to_older_page();
  } else if (g_system.wheel_delta < 0) {
    step_to_newer_page();
  }
}

void history_replay_input(int buttons) {
  if (buttons & kit::MOUSE_INPUT_RIGHT) {
    leave_history_replay();
  } else if (buttons & kit::MOUSE_INPUT_LEFT) {
    step_to_newer_page();
  }
}

void leave_history_replay() {
  const ReplaySavedScene& saved = g_history_view.saved;
  g_strings.background_name = saved.background_name;
  if (!saved.face_name.empty()) load_face(saved.face_name, 0);
  // Brings back the live text and its words, the zoom, background, characters and speaker.
  show_history_page(1);
  g_words.OverlayMode = OVERLAY_NONE;
  set_skip_flag(0);
  RUN_OPERATION(update_window_menu_enable, MENU_REQUEST_NONE);
  g_command_words.CharacterLayoutLine = saved.character_layout_line;
  // Put back last, after the live page is redrawn with the window shown.
  GameState()[WINDOW_SHOWN] = saved.window_shown;
}
