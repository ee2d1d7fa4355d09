/*
 * Each report goes first to the installed capture, then to the echo, and either may be absent.
 * set_error_capture swaps in a new capture and returns the old one, so a caller can put the old
 * one back when it is done.
 */
#include "base/error_sink.h"

namespace {

// Kept as a function-local static so the capture is built on first use, whatever order other files
// run their static initialisers in.
ErrorCapture& capture_slot() {
  static ErrorCapture capture;
  return capture;
}

ErrorEcho g_echo = nullptr;

}  // namespace

void report_script_error(int kind, const std::string& message) {
  if (capture_slot()) capture_slot()(kind, message);
  if (g_echo != nullptr) g_echo(kind, message);
}

ErrorCapture set_error_capture(ErrorCapture capture) {
  ErrorCapture previous = std::move(capture_slot());
  capture_slot() = std::move(capture);
  return previous;
}

void set_error_echo(ErrorEcho echo) { g_echo = echo; }

bool error_reports_heard() { return capture_slot() || g_echo != nullptr; }

// Unknown kinds and ERROR_PLAIN give the message alone. For example, kind 2, "main", 12, "bad"
// gives "main(12):(COMPILE) bad".
std::string format_script_error(int kind, const std::string& script_name, int line, const std::string& message) {
  std::string where = script_name + "(" + std::to_string(line) + ")";
  switch (kind) {
    case ERROR_SCRIPT:
      return script_name + ".S(" + std::to_string(line) + "): " + message;
    case ERROR_COMPILE:
      return where + ":(COMPILE) " + message;
    case ERROR_DEFINE:
      return where + ":(DEFINE) " + message;
    case ERROR_PANE_3:
    case ERROR_PANE_2:
      return where + ": " + message;
    default:
      return message;
  }
}
