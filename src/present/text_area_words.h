// The GameState words of the message window's text area: the window styles
// set them, the text engine types into them and the window block draws at
// them.
#pragma once

enum TextAreaWord : int {
  TEXT_END_X = 182,  // where the current text ends
  TEXT_END_Y = 183,
  WINDOW_X = 184,  // the message window's position
  WINDOW_Y = 185,
  TEXT_AREA_X = 186,  // the text's offset in the window
  TEXT_AREA_Y = 187,
  TEXT_AREA_WIDTH = 188,
  TEXT_AREA_HEIGHT = 189,
  TEXT_COLUMNS = 190,
  TEXT_LINES = 191,
  PITCH_X = 192,
  PITCH_Y = 193,
  PLATE_X = 194,  // the name plate's offset in the window
  PLATE_Y = 195,
};
