#include "present/text_history.h"

#include <algorithm>
#include <string_view>

#include "platform/sjis.h"
#include "present/text_engine.h"
#include "script/banks.h"
#include "script/commands.h"
#include "script/error_sink.h"
#include "present/characters.h"
#include "script/state_words.h"
#include "shell/state.h"

HistoryPage g_history;

namespace {

constexpr size_t SUBSTITUTED_TEXT_LIMIT = 4096;

void reset_history() { g_history = HistoryPage{}; }

const bool history_registered = register_state_reset(reset_history);

// The first place from `from` on where pattern starts at a character
// boundary of the Shift-JIS text (a byte of a pattern may also be a
// double-byte character's second byte).
size_t find_at_boundary(const std::string& text, std::string_view pattern, size_t from) {
  for (size_t pos = from; pos < text.size(); pos += platform::sjis_char_length(text, pos)) {
    if (text.compare(pos, pattern.size(), pattern) == 0) return pos;
  }
  return std::string::npos;
}

// Every occurrence replaced once, searching on after the inserted text.
void replace_each(std::string& text, std::string_view pattern, const std::string& replacement) {
  for (size_t pos = find_at_boundary(text, pattern, 0); pos != std::string::npos;
       pos = find_at_boundary(text, pattern, pos + replacement.size())) {
    text.replace(pos, pattern.size(), replacement);
    if (text.size() > SUBSTITUTED_TEXT_LIMIT) return;
  }
}

// Cuts a text to the limit at a character boundary.
void cut_to_limit(std::string& text) {
  size_t end = 0;
  while (end < text.size() && end + platform::sjis_char_length(text, end) <= SUBSTITUTED_TEXT_LIMIT) {
    end += platform::sjis_char_length(text, end);
  }
  text.resize(end);
}

std::string page_text() {
  const std::vector<std::string>& lines = g_text.PageLines;
  std::string text = lines.empty() ? "" : lines.front();
  for (size_t i = 1; i < lines.size(); ++i) {
    if (!lines[i].empty()) text += "\n" + lines[i];
  }
  return text;
}

// Moves the names of the "[cv " tags (written in lower case) into
// HistoryVoices; a tag without its ']' ends the collection.
void collect_voices(std::string& text) {
  static constexpr std::string_view VOICE_TAG = "[cv ";
  for (size_t at = find_at_boundary(text, VOICE_TAG, 0); at != std::string::npos;
       at = find_at_boundary(text, VOICE_TAG, 0)) {
    const size_t close = find_at_boundary(text, "]", at + VOICE_TAG.size());
    if (close == std::string::npos) return;
    const std::string name = text.substr(at + VOICE_TAG.size(), close - at - VOICE_TAG.size());
    text.erase(at, close - at + 1);
    std::string& voices = g_strings.HistoryVoices;
    voices += voices.empty() ? name : "," + name;
  }
}

void remove_blank_lines(std::string& text) {
  for (size_t at = text.find("\n\n"); at != std::string::npos; at = text.find("\n\n", at)) text.erase(at, 1);
}

void remove_tags(std::string& text) {
  for (size_t pos = 0; pos < text.size();) {
    if (text[pos] == '[') {
      const size_t close = find_at_boundary(text, "]", pos + 1);
      if (close == std::string::npos) return;
      text.erase(pos, close - pos + 1);
      continue;
    }
    pos += platform::sjis_char_length(text, pos);
  }
}

std::string history_background() {
  const auto& state = GameState();
  if (state[ZOOM_STATE] == ZOOM_OFF) return g_strings.background_name;
  return g_strings.background_name + "," + std::to_string(state[ZOOM_SCALE]) + "," +
         std::to_string(state[ZOOM_TARGET_X]) + "," + std::to_string(state[ZOOM_TARGET_Y]);
}

// The character names on screen and the source line of their arrangement;
// in slot mode (count -1) the first name only.
std::string history_characters() {
  const int count = std::min<int>(g_characters.count, static_cast<int>(g_strings.character_names.size()));
  if (count == 0) return "";
  std::string text = g_strings.character_names[0];
  for (int i = 1; i < count; ++i) text += "," + g_strings.character_names[i];
  return text + "," + std::to_string(g_command_words.CharacterLayoutLine);
}

}  // namespace

std::string substitute_names(const std::string& text) {
  static const std::string FULL_WIDTH_DOLLAR = platform::utf8_to_cp932("＄");
  static const std::string FULL_WIDTH_DIGITS[4] = {
      platform::utf8_to_cp932("０"), platform::utf8_to_cp932("１"), platform::utf8_to_cp932("２"),
      platform::utf8_to_cp932("３")};
  std::string result = text;
  for (int n = 0; n < 4 && result.size() <= SUBSTITUTED_TEXT_LIMIT; ++n) {
    replace_each(result, FULL_WIDTH_DOLLAR + FULL_WIDTH_DIGITS[n], g_strings.names[n]);
    replace_each(result, "$" + std::to_string(n), g_strings.names[n]);
  }
  if (result.size() > SUBSTITUTED_TEXT_LIMIT) {
    cut_to_limit(result);
    report_script_problem("名前を入れた文が4096バイトを超えた");
  }
  return result;
}

void join_page_into_history() {
  std::string text = page_text();
  collect_voices(text);
  remove_blank_lines(text);
  remove_tags(text);
  // A page of tags alone, or of line breaks, is no page of the history.
  if (text.find_first_not_of('\n') == std::string::npos) return;
  g_history.text.push_back(text);
  g_history.background.push_back(history_background());
  g_history.characters.push_back(history_characters());
  g_history.voices.push_back(g_strings.HistorySpeaker + "," + g_strings.HistoryVoices);
}

void trim_history() {
  if (g_history.text.size() <= HISTORY_PAGE_LIMIT) return;
  for (std::vector<std::string>* list : {&g_history.text, &g_history.background, &g_history.characters,
                                         &g_history.voices}) {
    list->erase(list->begin(), list->begin() + std::min(HISTORY_PAGES_DROPPED, list->size()));
  }
}

void clear_history() {
  g_text.PageLines.clear();
  reset_history();
}
