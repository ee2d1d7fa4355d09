// History replay: earlier pages of the message history shown one at a time
// in the live message window, with their background, characters, speaker
// and first voice, while the live scene waits to come back.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "present/characters.h"

// The live scene kept while the replay shows old pages.
struct ReplaySavedScene {
  uint32_t text_colour = 0;
  std::string background_name;
  std::string speaker_name;
  std::string face_name;
  std::array<std::string, 5> character_names;
  int character_count = 0;
  LayoutMoves character_moves{};
  std::array<int32_t, 4> zoom_words{};  // S150, S151, S153, S154
  int32_t character_layout_line = 0;
  int32_t window_shown = 0;  // S14: the replay shows the window, and leaving puts this back
  // Where the live page stood, typed at once up to its next stop: leaving
  // shows it so and puts these back, so the next click does what it would
  // have done before the replay.
  int32_t text_state = 0;
  int32_t typing_state = 0;
  int32_t text_cursor = 0;
  int32_t click_wait_tag_end = 0;
  int32_t text_column = 0;
  int32_t text_row = 0;
};

// The scroll word the replay and the backlog share: in the replay the page
// shown is the page count - HistoryOffset (1 = the newest page); in the
// backlog the scroll position counted from the bottom (1 = the last lines).
struct HistoryView {
  int HistoryOffset = 1;
  ReplaySavedScene saved;
};
extern HistoryView g_history_view;

// The pieces of a history entry between separators (empty pieces kept).
std::vector<std::string> split_history_entry(const std::string& text, char separator);

// Opens the replay on the newest page (game modes 1 to 3, a history of at
// least one page).
void enter_history_replay();
// 0 shows the page at HistoryOffset, 1 brings the live page back.
void show_history_page(int restore);
// Wheel up goes to older pages; wheel down and a left click to newer ones,
// past the newest the replay ends; a right click ends it.
void history_replay_wheel();
void history_replay_input(int buttons);
void leave_history_replay();
