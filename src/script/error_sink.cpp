#include "script/error_sink.h"

#include "platform/sjis.h"

namespace {
ErrorCapture& capture_slot() {
  static ErrorCapture capture;
  return capture;
}
}  // namespace

void report_script_error(int kind, const std::string& message) {
  if (capture_slot()) capture_slot()(kind, message);
}

void report_script_problem(std::string_view utf8_message, const std::string& cp932_detail,
                           std::string_view utf8_tail) {
  // Without a capture the report goes nowhere: a script that keeps erring in
  // a loop costs no conversion.
  if (!capture_slot()) return;
  report_script_error(ERROR_SCRIPT,
                      platform::utf8_to_cp932(utf8_message) + cp932_detail + platform::utf8_to_cp932(utf8_tail));
}

ErrorCapture set_error_capture(ErrorCapture capture) {
  ErrorCapture previous = std::move(capture_slot());
  capture_slot() = std::move(capture);
  return previous;
}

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
