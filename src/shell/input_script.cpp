#include "shell/input_script.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <optional>

#include "kit/key_codes.h"

namespace {

constexpr std::string_view BLANKS = " \t";

struct EventWord {
  std::string_view word;
  InputEventKind kind;
};
constexpr EventWord EVENT_WORDS[] = {
    {"move", InputEventKind::Move},     {"click", InputEventKind::Click},
    {"rclick", InputEventKind::RightClick}, {"press", InputEventKind::Press},
    {"release", InputEventKind::Release}, {"wheel", InputEventKind::Wheel},
    {"menu", InputEventKind::Menu},     {"key", InputEventKind::Key},
    {"text", InputEventKind::Text},     {"screenshot", InputEventKind::Screenshot},
};

std::string_view trim_leading(std::string_view text) {
  const size_t start = text.find_first_not_of(BLANKS);
  return start == std::string_view::npos ? std::string_view{} : text.substr(start);
}

// Takes the next blank-separated word off the front of text.
std::string_view next_word(std::string_view& text) {
  text = trim_leading(text);
  const size_t end = std::min(text.find_first_of(BLANKS), text.size());
  const std::string_view word = text.substr(0, end);
  text.remove_prefix(end);
  return word;
}

std::optional<int> parse_int(std::string_view word) {
  int value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (word.empty() || error != std::errc() || end != word.data() + word.size()) return std::nullopt;
  return value;
}

// The arguments of one event, after its word. Empty when they are fine.
class ArgumentReader {
 public:
  ArgumentReader(std::string_view rest, InputEvent& event) : rest_(rest), event_(event) {}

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
        return read_key();
      case InputEventKind::Text:
        return read_rest(event_.text, "a text");
      case InputEventKind::Screenshot:
        return read_path(base_folder);
    }
    return "unknown event";
  }

 private:
  std::string read_number(int& out, const char* what) {
    const std::optional<int> value = parse_int(next_word(rest_));
    if (!value) return std::string("needs ") + what;
    out = *value;
    return nothing_more();
  }

  std::string read_point() {
    const std::optional<int> x = parse_int(next_word(rest_));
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
    out = std::string(rest.substr(0, rest.find_last_not_of(BLANKS) + 1));
    return out.empty() ? std::string("needs ") + what : "";
  }

  std::string read_menu_path() {
    std::string path;
    if (std::string error = read_rest(path, "a menu path"); !error.empty()) return error;
    for (size_t start = 0;;) {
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
    return event_.amount == 0 ? "knows no key named \"" + name + "\"" : "";
  }

  std::string read_path(const std::string& base_folder) {
    std::string path;
    if (std::string error = read_rest(path, "a file path"); !error.empty()) return error;
    event_.text = (std::filesystem::path(base_folder) / path).string();
    return "";
  }

  std::string_view rest_;
  InputEvent& event_;
};

// One line that is neither blank nor a comment. Empty when it is fine.
std::string parse_event(std::string_view line, int last_frame, const std::string& base_folder, InputEvent& event) {
  const std::optional<int> frame = parse_int(next_word(line));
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

}  // namespace

bool parse_input_script(std::string_view text, int last_frame, const std::string& base_folder, InputScript& script,
                        std::string& error) {
  script.clear();
  for (int number = 1; !text.empty(); ++number) {
    const size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = trim_leading(line);
    if (line.empty() || line[0] == '#') continue;
    InputEvent event;
    event.line = number;
    if (std::string what = parse_event(line, last_frame, base_folder, event); !what.empty()) {
      error = "line " + std::to_string(number) + ": " + what;
      return false;
    }
    script.push_back(std::move(event));
  }
  std::stable_sort(script.begin(), script.end(),
                   [](const InputEvent& a, const InputEvent& b) { return a.frame < b.frame; });
  return true;
}
