/*
 * Holds the history and page lines, and empties both on every state reset.
 */
#include "present/history_page.h"

#include "base/state_reset.h"

HistoryPage g_history;
std::vector<std::string> PageLines;

namespace {
void reset_history() {
  g_history = HistoryPage{};
  PageLines.clear();
}
const bool history_registered = register_state_reset(reset_history);
}  // namespace
