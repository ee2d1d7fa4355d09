/*
 * Writes each report to stderr as one line, prefixed by the program name in g_program; the state
 * reset puts that name back to the engine's.
 */
#include "base/report.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "base/state_reset.h"

namespace {

constexpr const char* ENGINE_PROGRAM = "emaki";
const char* g_program = ENGINE_PROGRAM;

void reset_report_program() { g_program = ENGINE_PROGRAM; }
// Registering at static init means reset_engine_state also undoes any earlier set_report_program.
const bool report_registered = register_state_reset(reset_report_program);

// The message is formatted first so that the whole line goes out in one call.
void print_line(const char* topic, const char* format, va_list args) {
  va_list measure;
  va_copy(measure, args);
  // A null buffer makes vsnprintf only measure. A copy of the list is used because measuring
  // consumes it, and args is needed again for the real write.
  const int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  std::string message(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  // The extra byte is the string's own terminator slot. A negative length, from a bad format,
  // leaves the message empty.
  if (length > 0) std::vsnprintf(message.data(), message.size() + 1, format, args);
  if (topic)
    std::fprintf(stderr, "%s %s: %s\n", g_program, topic, message.c_str());
  else
    std::fprintf(stderr, "%s: %s\n", g_program, message.c_str());
}

}  // namespace

void set_report_program(const char* name) { g_program = name; }

void print_report(const char* format, ...) {
  va_list args;
  va_start(args, format);
  print_line(nullptr, format, args);
  va_end(args);
}

void print_report_on(const char* topic, const char* format, ...) {
  va_list args;
  va_start(args, format);
  print_line(topic, format, args);
  va_end(args);
}
