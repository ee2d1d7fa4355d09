#include "script/error_sink.h"

namespace {
ErrorCapture& capture_slot() {
  static ErrorCapture capture;
  return capture;
}
}  // namespace

void report_script_error(int kind, const std::string& message) {
  if (capture_slot()) capture_slot()(kind, message);
}

ErrorCapture set_error_capture(ErrorCapture capture) {
  ErrorCapture previous = std::move(capture_slot());
  capture_slot() = std::move(capture);
  return previous;
}
