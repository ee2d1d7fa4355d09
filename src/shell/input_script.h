// Timed input for headless runs from outside the test suite: a plain-text
// file of events, one a line, "FRAME EVENT ARGS":
//
//   move X Y         the pointer to that point of the game picture
//   click X Y        the pointer there, then the left button pressed and let go
//   rclick X Y       the same with the right button
//   press X Y        the pointer there, the left button held down
//   release X Y      the pointer there, the left button let go
//   wheel N          N notches; N > 0 turns away from the player (up)
//   menu CAPTION/... a window-menu item, chosen by its captions (UTF-8)
//   key NAME         a key pressed and let go, named as SDL names keys
//   text UTF8        text typed into the name entry
//   screenshot PATH  the picture of that frame, written as PNG
//
// Frames count from 1. Blank lines and lines starting with '#' are ignored.
#pragma once

#include <string>
#include <string_view>
#include <vector>

enum class InputEventKind { Move, Click, RightClick, Press, Release, Wheel, Menu, Key, Text, Screenshot };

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

// In frame order, and in file order within a frame.
using InputScript = std::vector<InputEvent>;

// Reads the text of an input file for a run of last_frame frames. Relative
// screenshot paths are taken from base_folder. False, with error naming the
// line ("line 3: ..."), at the first malformed line.
bool parse_input_script(std::string_view text, int last_frame, const std::string& base_folder, InputScript& script,
                        std::string& error);
