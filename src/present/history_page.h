// The message history and the current page's lines, as the text engine keeps
// them and the save files store them.
#pragma once

#include <string>
#include <vector>

// Four parallel lists, one entry per finished page, oldest first.
struct HistoryPage {
  std::vector<std::string> text;        // the page's lines joined by "\n"
  std::vector<std::string> background;  // background name (with the zoom when on)
  std::vector<std::string> characters;  // character names and the layout line
  std::vector<std::string> voices;      // speaker, a comma, then the voices
};

extern HistoryPage g_history;
// The lines of the current page in order; the last is the one being typed.
extern std::vector<std::string> PageLines;
