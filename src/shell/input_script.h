// Timed input for headless runs from outside the test suite: a plain-text
// file of events, one a line, "FRAME EVENT ARGS":
//
//   move X Y         the pointer to that point of the game picture
//   click X Y        the pointer there, then the left button pressed and let go
//   rclick X Y       the same with the right button
//   press X Y        the pointer there, the left button held down
//   release X Y      the pointer there, the left button let go
//   wheel N          N notches; N > 0 turns away from the player (up)
//   menu CAPTION/... a menu item, chosen by its captions (UTF-8): in window
//                    mode the window menu's, in the covering modes the
//                    game's menu bar's, named by the last caption
//   key NAME         a key pressed and let go, named as SDL names keys
//   keydown NAME     a key pressed and held until its keyup
//   keyup NAME       a held key let go
//   text UTF8        text typed into the name entry
//   screenshot PATH  the picture of that frame, written as PNG
//
// Frames count from 1. Blank lines and lines starting with '#' are ignored.
#pragma once

#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

enum class InputEventKind { Move, Click, RightClick, Press, Release, Wheel, Menu, Key, KeyDown, KeyUp, Text, Screenshot };

struct InputEvent {
  int frame = 0;  // from 1
  int line = 0;   // of the file, from 1, for messages
  InputEventKind kind = InputEventKind::Move;
  int x = 0;
  int y = 0;
  int amount = 0;                     // wheel notches, or the kit key code
  std::string text;                   // text to type, or the screenshot's path
  std::vector<std::string> captions;  // menu path, UTF-8
};

// The events of an input file, read as the run reaches their frames, so a
// file of any length costs about one line of memory; a pipe, which cannot be
// read twice, is kept in memory once. Opening checks every
// line and keeps none, so a malformed line stops the run before its first
// frame, and so does a frame of more than MAX_EVENTS_PER_FRAME events.
// Lines may come in any frame order: a file out of frame order is read
// through an index of its event lines' places, sorted by frame.
class InputEventReader {
 public:
  // Longer than any event line can usefully be.
  static constexpr size_t MAX_LINE_BYTES = 4096;
  // More events than a frame can usefully take; a frame's events are held
  // in memory together, so their number is bounded.
  static constexpr int MAX_EVENTS_PER_FRAME = 10000;

  // Checks the whole text of in, which the reader keeps for the run; name
  // is the file's name for messages during the run. Relative screenshot
  // paths are taken from base_folder. False, with error naming the line
  // ("line 3: ..."), at the first malformed line or when in cannot be read.
  [[nodiscard]] bool open(std::unique_ptr<std::istream> in, const std::string& name, int last_frame,
                          const std::string& base_folder, std::string& error);
  // The events of frame, in file order; frames are asked in rising order. A
  // line that no longer reads as it did when opened (the file changed since)
  // is named on stderr and passed over.
  std::vector<InputEvent> events_of_frame(int frame);

 private:
  struct EventPlace {
    std::streamoff offset;
    int line;
    int frame;
  };
  enum class LineRead { line, end, too_long };
  // The next line that is neither blank nor a comment, trimmed, with its
  // number; end at the end of the text; too_long (with the number) at a
  // line longer than MAX_LINE_BYTES.
  LineRead next_event_line(std::string& line, int& number);
  LineRead read_bounded_line(std::string& line);
  bool parse_line(const std::string& line, int number, InputEvent& event, std::string& error) const;
  // The event of a line read during the run; nothing when it is malformed.
  std::optional<InputEvent> event_of(const std::string& line, int number) const;
  void rewind();
  // False, with error naming the line, when a frame has too many events.
  bool build_index(std::string& error);
  std::vector<InputEvent> events_in_order(int frame);
  std::vector<InputEvent> events_by_index(int frame);

  std::unique_ptr<std::istream> in_;
  bool keeping_lines_ = false;  // while a pipe is checked, its lines are kept
  std::string kept_lines_;
  std::string name_;
  int last_frame_ = 0;
  std::string base_folder_;
  int line_number_ = 0;                 // of the line read last
  std::optional<InputEvent> ahead_;     // in frame order: the first event of a later frame
  bool in_order_ = true;
  std::vector<EventPlace> places_;      // out of frame order only
  size_t next_place_ = 0;
};
