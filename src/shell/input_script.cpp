/*
 * Reads a timed input script, checking the whole file before the run and then handing it out one
 * frame at a time. open parses every event line through parse_line, parse_event and
 * ArgumentReader, counts each frame's events with FrameEventCount, and notes whether frames ever
 * go backwards. A file in frame order is then read forward, with at most one event held in ahead_.
 * Otherwise build_index records the stream offset of each event line, sorted by frame, and
 * events_by_index seeks to them. Either way each line is read and parsed again during the run, so
 * a line that changed since opening is reported and passed over.
 */
#include "shell/input_script.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <optional>
#include <sstream>
#include <utility>

#include "base/report.h"
#include "kit/key_codes.h"

namespace {

// Only space and tab count as blanks; a '\r' at a line's end is dropped separately in
// next_event_line.
constexpr std::string_view BLANKS = " \t";

struct EventWord {
  std::string_view word;
  InputEventKind kind;
};
// Words are matched exactly and case matters, so "Click" is reported as an unknown event.
constexpr EventWord EVENT_WORDS[] = {
    {"move", InputEventKind::Move},     {"click", InputEventKind::Click},
    {"rclick", InputEventKind::RightClick}, {"press", InputEventKind::Press},
    {"release", InputEventKind::Release}, {"wheel", InputEventKind::Wheel},
    {"menu", InputEventKind::Menu},     {"key", InputEventKind::Key},
    {"keydown", InputEventKind::KeyDown}, {"keyup", InputEventKind::KeyUp},
    {"text", InputEventKind::Text},     {"screenshot", InputEventKind::Screenshot},
};

// "  ab " gives "ab "; an all-blank text gives an empty view.
std::string_view trim_leading(std::string_view text) {
  const size_t start = text.find_first_not_of(BLANKS);
  return start == std::string_view::npos ? std::string_view{} : text.substr(start);
}

// Takes the next blank-separated word off the front of text.
std::string_view next_word(std::string_view& text) {
  text = trim_leading(text);
  // The min turns npos into the text's size: for "move 3" the word is "move", and for the last
  // word "3" the end is the size.
  const size_t end = std::min(text.find_first_of(BLANKS), text.size());
  const std::string_view word = text.substr(0, end);
  text.remove_prefix(end);
  return word;
}

std::optional<int> parse_int(std::string_view word) {
  int value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  // A word such as "12x" or "1e3" is refused because from_chars stops before its end. An empty
  // word, a leading '+' and a value out of int range also give nothing.
  if (word.empty() || error != std::errc() || end != word.data() + word.size()) return std::nullopt;
  return value;
}

// The arguments of one event, after its word. Empty when they are fine.
class ArgumentReader {
 public:
  // rest_ views the caller's line, which must outlive the reader; each word taken is cut off its
  // front.
  ArgumentReader(std::string_view rest, InputEvent& event) : rest_(rest), event_(event) {}

  // Each reader returns "" or a phrase that parse_event puts after the event word, as in "click
  // needs a point X Y".
  std::string read(const std::string& base_folder) {
    switch (event_.kind) {
      case InputEventKind::Move:
      case InputEventKind::Click:
      case InputEventKind::RightClick:
      case InputEventKind::Press:
      case InputEventKind::Release:
        return read_point();
      case InputEventKind::Wheel:
        return read_number(event_.amount, "a number of notches");
      case InputEventKind::Menu:
        return read_menu_path();
      case InputEventKind::Key:
      case InputEventKind::KeyDown:
      case InputEventKind::KeyUp:
        return read_key();
      case InputEventKind::Text:
        return read_rest(event_.text, "a text");
      case InputEventKind::Screenshot:
        return read_path(base_folder);
    }
    // Reached only by a kind outside the listed enumerators.
    return "unknown event";
  }

 private:
  std::string read_number(int& out, const char* what) {
    const std::optional<int> value = parse_int(next_word(rest_));
    if (!value) return std::string("needs ") + what;
    out = *value;
    // "wheel -2" sets amount to -2; "wheel 2 3" gives "has more than it needs".
    return nothing_more();
  }

  std::string read_point() {
    const std::optional<int> x = parse_int(next_word(rest_));
    // Both words are taken before either is checked, so "click 5" fails on the empty y.
    const std::optional<int> y = parse_int(next_word(rest_));
    if (!x || !y) return "needs a point X Y";
    event_.x = *x;
    event_.y = *y;
    return nothing_more();
  }

  std::string nothing_more() { return trim_leading(rest_).empty() ? "" : "has more than it needs"; }

  // The rest of the line without blanks at its ends; blanks inside kept.
  std::string read_rest(std::string& out, const char* what) {
    const std::string_view rest = trim_leading(rest_);
    // The front is already trimmed, so the text is either empty or holds a non-blank: "  Hi there
    // " keeps "Hi there".
    out = std::string(rest.substr(0, rest.find_last_not_of(BLANKS) + 1));
    return out.empty() ? std::string("needs ") + what : "";
  }

  std::string read_menu_path() {
    std::string path;
    if (std::string error = read_rest(path, "a menu path"); !error.empty()) return error;
    for (size_t start = 0;;) {
      // "File/Save" gives the captions "File" and "Save". "/File", "File//Save" and "File/" each
      // meet a slash where a caption should start and are refused.
      const size_t slash = std::min(path.find('/', start), path.size());
      if (slash == start) return "has an empty caption in its menu path";
      event_.captions.push_back(path.substr(start, slash - start));
      if (slash == path.size()) return "";
      start = slash + 1;
    }
  }

  std::string read_key() {
    std::string name;
    if (std::string error = read_rest(name, "a key name"); !error.empty()) return error;
    event_.amount = kit::key_code_from_name(name);
    // The name is the rest of the line, so it may hold blanks; a code of 0 is taken as no such
    // key.
    return event_.amount == 0 ? "knows no key named \"" + name + "\"" : "";
  }

  std::string read_path(const std::string& base_folder) {
    std::string path;
    if (std::string error = read_rest(path, "a file path"); !error.empty()) return error;
    // With std::filesystem's operator/, an absolute path replaces base_folder instead of joining
    // it.
    event_.text = (std::filesystem::path(base_folder) / path).string();
    return "";
  }

  std::string_view rest_;
  InputEvent& event_;
};

// One line that is neither blank nor a comment. Empty when it is fine.
std::string parse_event(std::string_view line, int last_frame, const std::string& base_folder, InputEvent& event) {
  const std::optional<int> frame = parse_int(next_word(line));
  // Frames run from 1 to last_frame; open adds the "line N: " in front of these messages.
  if (!frame || *frame < 1) return "does not start with a frame number from 1";
  if (*frame > last_frame) return "frame " + std::to_string(*frame) + " is past the run's last frame";
  event.frame = *frame;
  const std::string_view word = next_word(line);
  const auto known = std::find_if(std::begin(EVENT_WORDS), std::end(EVENT_WORDS),
                                  [&](const EventWord& w) { return w.word == word; });
  if (known == std::end(EVENT_WORDS)) return "has no event \"" + std::string(word) + "\"";
  event.kind = known->kind;
  const std::string error = ArgumentReader(line, event).read(base_folder);
  return error.empty() ? "" : std::string(word) + " " + error;
}

// Counts the events of one frame over lines in frame order.
class FrameEventCount {
 public:
  // False when this event of frame is one past the bound; error then names
  // the line.
  bool add(int frame, int line, std::string& error) {
    // Counts restart whenever the frame differs from the one before: frames 3, 3, 5, 3 count 1, 2,
    // 1, 1.
    count_ = frame == frame_ ? count_ + 1 : 1;
    frame_ = frame;
    if (count_ <= InputEventReader::MAX_EVENTS_PER_FRAME) return true;
    error = "line " + std::to_string(line) + ": frame " + std::to_string(frame) + " has more than " +
            std::to_string(InputEventReader::MAX_EVENTS_PER_FRAME) + " events";
    return false;
  }

 private:
  int frame_ = 0;
  int count_ = 0;
};

}  // namespace

bool InputEventReader::open(std::unique_ptr<std::istream> in, const std::string& name, int last_frame,
                            const std::string& base_folder, std::string& error) {
  in_ = std::move(in);
  name_ = name;
  last_frame_ = last_frame;
  base_folder_ = base_folder;
  // A stream already in a failed state is refused before any line is read.
  if (!*in_) {
    error = "cannot be read";
    return false;
  }
  // A pipe cannot be read twice: its text is kept, as read by this check,
  // and the run reads the copy.
  const bool rereadable = in_->tellg() >= 0;
  keeping_lines_ = !rereadable;
  int previous_frame = 0;
  FrameEventCount in_frame;
  std::string line;
  int number = 0;
  LineRead read;
  while ((read = next_event_line(line, number)) == LineRead::line) {
    InputEvent event;
    if (!parse_line(line, number, event, error)) return false;
    // Out of frame order only events in a row are counted here; the index
    // counts each frame's events.
    if (!in_frame.add(event.frame, number, error)) return false;
    // Once any frame is lower than the one before, in_order_ stays false for the rest of the file.
    in_order_ = in_order_ && event.frame >= previous_frame;
    previous_frame = event.frame;
  }
  // Keeping stops here, before the kept text becomes the new stream.
  keeping_lines_ = false;
  if (read == LineRead::too_long) {
    error = "line " + std::to_string(number) + ": is longer than " + std::to_string(MAX_LINE_BYTES) + " bytes";
    return false;
  }
  // bad means a read error; failing only at the end of the text is expected and passes.
  if (in_->bad()) {
    error = "cannot be read";
    return false;
  }
  // Blank and comment lines were kept as empty lines, so line numbers in the copy match the
  // pipe's.
  if (!rereadable) in_ = std::make_unique<std::istringstream>(std::exchange(kept_lines_, {}));
  if (!in_order_ && !build_index(error)) return false;
  rewind();
  return true;
}

std::vector<InputEvent> InputEventReader::events_of_frame(int frame) {
  return in_order_ ? events_in_order(frame) : events_by_index(frame);
}

InputEventReader::LineRead InputEventReader::next_event_line(std::string& line, int& number) {
  LineRead read;
  while ((read = read_bounded_line(line)) == LineRead::line) {
    number = ++line_number_;
    // A CRLF line loses its '\r' before it is trimmed and checked.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line.erase(0, std::min(line.find_first_not_of(BLANKS), line.size()));
    const bool event_line = !line.empty() && line[0] != '#';
    // Kept event lines are already trimmed, and other lines are kept as empty ones to hold their
    // numbers.
    if (keeping_lines_) kept_lines_.append(event_line ? line + '\n' : "\n");
    if (event_line) return LineRead::line;
  }
  // The long line still takes a number, so open's message names it.
  if (read == LineRead::too_long) number = ++line_number_;
  return read;
}

// A line that never ends (a stream of zeros) stops at the bound instead of
// filling the memory.
InputEventReader::LineRead InputEventReader::read_bounded_line(std::string& line) {
  line.clear();
  char c = 0;
  while (in_->get(c)) {
    if (c == '\n') return LineRead::line;
    // The byte that would be the 4097th of a line stops the read; a line of exactly 4096 bytes and
    // then '\n' passes.
    if (line.size() == MAX_LINE_BYTES) return LineRead::too_long;
    line.push_back(c);
  }
  // A last line with no '\n' still counts as a line.
  return line.empty() ? LineRead::end : LineRead::line;
}

bool InputEventReader::parse_line(const std::string& line, int number, InputEvent& event, std::string& error) const {
  event.line = number;
  const std::string what = parse_event(line, last_frame_, base_folder_, event);
  if (what.empty()) return true;
  error = "line " + std::to_string(number) + ": " + what;
  return false;
}

std::optional<InputEvent> InputEventReader::event_of(const std::string& line, int number) const {
  InputEvent event;
  std::string error;
  if (parse_line(line, number, event, error)) return event;
  // Reached only during the run, since open has already refused any malformed line.
  print_report("%s: %s (the file changed during the run)", name_.c_str(), error.c_str());
  return std::nullopt;
}

void InputEventReader::rewind() {
  // Reaching the end set the fail flags, and seekg does nothing while they are set.
  in_->clear();
  in_->seekg(0);
  line_number_ = 0;
}

bool InputEventReader::build_index(std::string& error) {
  rewind();
  std::string line;
  int number = 0;
  // offset is taken before each read, so a seek to it reads again any blank and comment lines
  // before the event.
  for (std::streamoff offset = in_->tellg(); next_event_line(line, number) == LineRead::line;
       offset = in_->tellg()) {
    InputEvent event;
    std::string checked_when_opened;
    // open has already checked this line, so its error is dropped here.
    parse_line(line, number, event, checked_when_opened);
    // The place is where the line before ended: blank and comment lines up
    // to the event are passed over again when it is read.
    places_.push_back({offset, number, event.frame});
  }
  // stable_sort keeps file order among the events of one frame.
  std::stable_sort(places_.begin(), places_.end(),
                   [](const EventPlace& a, const EventPlace& b) { return a.frame < b.frame; });
  FrameEventCount in_frame;
  // After sorting, each frame's events are all in a row, so the count covers its events from the
  // whole file.
  return std::all_of(places_.begin(), places_.end(),
                     [&](const EventPlace& place) { return in_frame.add(place.frame, place.line, error); });
}

std::vector<InputEvent> InputEventReader::events_in_order(int frame) {
  std::vector<InputEvent> events;
  std::string line;
  int number = 0;
  // ahead_ carries an event of a later frame over to the next call, so no line is read twice.
  while (ahead_ || next_event_line(line, number) == LineRead::line) {
    if (!ahead_) {
      ahead_ = event_of(line, number);
      // A line that no longer parses is dropped and the next one is read.
      if (!ahead_) continue;
    }
    if (ahead_->frame > frame) break;
    // An event of an earlier frame than the one asked for is dropped, not handed out late.
    if (ahead_->frame == frame) events.push_back(std::move(*ahead_));
    ahead_.reset();
  }
  return events;
}

std::vector<InputEvent> InputEventReader::events_by_index(int frame) {
  std::vector<InputEvent> events;
  // next_place_ only moves forward, because frames are asked in rising order.
  while (next_place_ < places_.size() && places_[next_place_].frame <= frame) {
    const EventPlace place = places_[next_place_++];
    if (place.frame < frame) continue;
    in_->clear();
    in_->seekg(place.offset);
    std::string line;
    // line_number_ means nothing after a seek, so messages use the number stored in the place.
    int unused = 0;
    if (next_event_line(line, unused) != LineRead::line) continue;
    if (std::optional<InputEvent> event = event_of(line, place.line)) events.push_back(std::move(*event));
  }
  return events;
}
