#include "screens/save_record.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "kit/frame.h"
#include "screens/saves.h"
#include "shell/state.h"

namespace {

constexpr int RECORD_TITLE = 0;
constexpr int RECORD_PAGE_TEXT = 33;
constexpr size_t RECORD_STRINGS_AT = 2;

// Where each fixed string lives in memory, in record order; the title and
// the page text are made and taken apart by their own code (nullptr).
std::vector<std::string*> fixed_string_places() {
  GlobalStrings& s = g_strings;
  std::vector<std::string*> places = {nullptr, &s.script_slot_names[0]};
  for (std::string& name : s.call_stack_names) places.push_back(&name);
  places.insert(places.end(), {&s.background_name, &s.overlay_picture_name, &s.rule_picture_name});
  for (std::string& name : s.character_names) places.push_back(&name);
  places.insert(places.end(), {&s.SpeakerName, &s.last_voice_name, &s.ThumbnailPictureName, nullptr});
  for (int n = 4; n <= 9; ++n) places.push_back(&s.names[n]);
  places.push_back(&s.LoopSeName);
  for (std::string& name : s.sprite_names) places.push_back(&name);
  places.insert(places.end(),
                {&s.face_picture_name, &s.alternate_window_picture_name, &s.HistorySpeaker, &s.HistoryVoices});
  return places;
}

std::string joined_page_lines() {
  const std::vector<std::string> lines = page_lines_for_save();
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) text += (i == 0 ? "" : "\n") + lines[i];
  return text;
}

// The lines of a page text: split at each line feed; a remainder after the
// last one is a line only when it is not empty.
std::vector<std::string> split_page_text(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t feed = text.find('\n'); feed != std::string::npos; feed = text.find('\n', start)) {
    lines.push_back(text.substr(start, feed - start));
    start = feed + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

size_t stored_size(const std::string& text) { return text.size() + 1; }

// Copies text and its NUL into record at place when they fit; returns the
// bytes written (length + 1), 0 when they do not fit.
size_t put_cstring(const std::string& text, std::vector<uint8_t>& record, size_t place) {
  if (place > record.size() || record.size() - place < stored_size(text)) return 0;
  std::memcpy(record.data() + place, text.data(), text.size());
  record[place + text.size()] = 0;
  return stored_size(text);
}

// The history pages from the newest, as many as end below the record's end.
size_t put_history(std::vector<uint8_t>& record, size_t place) {
  const HistoryPage& h = g_history;
  const size_t pages = std::min({h.text.size(), h.background.size(), h.characters.size(), h.voices.size()});
  int16_t count = 0;
  for (size_t i = pages; i-- > 0 && count < INT16_MAX;) {
    const std::string* page[] = {&h.characters[i], &h.background[i], &h.voices[i], &h.text[i]};
    size_t size = 0;
    for (const std::string* text : page) size += stored_size(*text);
    if (place + size >= SAVE_RECORD_SIZE) break;
    for (const std::string* text : page) place += put_cstring(*text, record, place);
    ++count;
  }
  std::memcpy(record.data(), &count, sizeof count);
  return place;
}

// Reads one string that must end inside the record; position moves past
// its NUL.
bool take_string(const std::vector<uint8_t>& record, size_t& position, std::string& out) {
  if (position >= record.size()) return false;
  const auto* start = record.data() + position;
  const auto* nul = static_cast<const uint8_t*>(std::memchr(start, 0, record.size() - position));
  if (nul == nullptr) return false;
  out.assign(reinterpret_cast<const char*>(start), static_cast<size_t>(nul - start));
  position += static_cast<size_t>(nul - start) + 1;
  return true;
}

}  // namespace

std::string save_title_line() {
  kit::DATEDATA now{};
  kit::GetDateTime(&now);
  const std::string& name9 = g_strings.names[9];
  const std::string comment = name9 == "0" || name9.empty() ? "(null)" : name9;
  char date[64];
  std::snprintf(date, sizeof date, "%d/%02d/%02d %02d:%02d:%02d\n", now.Year, now.Mon, now.Day, now.Hour, now.Min,
                now.Sec);
  return date + comment;
}

std::optional<std::vector<uint8_t>> build_save_record(const std::string& title) {
  std::vector<uint8_t> record(SAVE_RECORD_SIZE, 0);
  const std::vector<std::string*> places = fixed_string_places();
  size_t place = RECORD_STRINGS_AT;
  for (int i = 0; i < SAVE_RECORD_STRINGS; ++i) {
    const std::string text = i == RECORD_TITLE ? title : i == RECORD_PAGE_TEXT ? joined_page_lines() : *places[i];
    const size_t written = put_cstring(text, record, place);
    if (written == 0) return std::nullopt;
    place += written;
  }
  put_history(record, place);
  return record;
}

std::optional<SavedRecord> parse_save_record(const std::vector<uint8_t>& record) {
  if (record.size() != SAVE_RECORD_SIZE) return std::nullopt;
  int16_t count = 0;
  std::memcpy(&count, record.data(), sizeof count);
  if (count < 0) return std::nullopt;
  SavedRecord saved;
  saved.strings.resize(SAVE_RECORD_STRINGS);
  size_t position = RECORD_STRINGS_AT;
  for (std::string& text : saved.strings)
    if (!take_string(record, position, text)) return std::nullopt;
  HistoryPage& h = saved.history;
  for (int page = 0; page < count; ++page) {
    for (std::vector<std::string>* list : {&h.characters, &h.background, &h.voices, &h.text}) {
      if (!take_string(record, position, list->emplace_back())) return std::nullopt;
    }
  }
  // Stored newest first; memory keeps the oldest first.
  for (std::vector<std::string>* list : {&h.characters, &h.background, &h.voices, &h.text})
    std::reverse(list->begin(), list->end());
  return saved;
}

void restore_save_record(const SavedRecord& saved) {
  const std::vector<std::string*> places = fixed_string_places();
  for (int i = 0; i < SAVE_RECORD_STRINGS; ++i)
    if (places[i] != nullptr) *places[i] = saved.strings[i];
  g_text.PageLines = split_page_text(saved.strings[RECORD_PAGE_TEXT]);
  g_history = saved.history;
}
