#include "script/error_sink.h"

#include <cstdio>

#include "platform/sjis.h"
#include "present/small_text.h"
#include "script/compiler/compile_state.h"
#include "script/slot.h"
#include "shell/state.h"

namespace {

// The script a report names in place of slot 0's, while one is made.
const std::string* g_reporting_script = nullptr;

void reset_debug_output() { set_debug_output(false); }

const bool debug_output_registered = register_state_reset(reset_debug_output);

// The pane each kind's lines go to; kind 0 goes to none.
constexpr int PANE_OF_KIND[] = {-1, 1, 1, 1, 3, 2};

// The line of a report, in Shift-JIS: compile and definition errors carry
// the compiler's line, the others the running script's; lines count from 1.
// Before any script runs there is no script to name: the message stands alone.
std::string debug_line(int kind, const std::string& message) {
  const std::string& script = g_reporting_script ? *g_reporting_script : g_strings.script_slot_names[0];
  if (script.empty()) return message;
  const int recorded = kind == ERROR_COMPILE || kind == ERROR_DEFINE ? compiler::g_compile.current_line
                                                                      : g_script.slots[0].current_line;
  return format_script_error(kind, script, recorded + 1, message);
}

// Reports a message written in UTF-8 around a Shift-JIS detail. Without a
// capture or debug output the report goes nowhere: a script that keeps
// erring in a loop costs no conversion.
void report_converted(int kind, std::string_view utf8_message, const std::string& cp932_detail,
                      std::string_view utf8_tail) {
  if (!error_reports_heard()) return;
  report_script_error(kind,
                      platform::utf8_to_cp932(utf8_message) + cp932_detail + platform::utf8_to_cp932(utf8_tail));
}

// Shows a report in its pane and on stderr.
void echo_debug_line(int kind, const std::string& message) {
  const std::string line = debug_line(kind, message);
  const int pane = kind >= 0 && kind <= ERROR_PANE_2 ? PANE_OF_KIND[kind] : -1;
  if (pane >= 0) debug_pane_add_line(pane, line);
  std::fprintf(stderr, "%s\n", platform::cp932_to_utf8(line).c_str());
}

}  // namespace

void set_debug_output(bool on) {
  set_error_echo(on ? echo_debug_line : nullptr);
}

void report_script_problem(std::string_view utf8_message, const std::string& cp932_detail,
                           std::string_view utf8_tail) {
  report_converted(ERROR_SCRIPT, utf8_message, cp932_detail, utf8_tail);
}

void report_script_problem_in(const std::string& script_name, std::string_view utf8_message,
                              const std::string& cp932_detail) {
  g_reporting_script = &script_name;
  report_script_problem(utf8_message, cp932_detail);
  g_reporting_script = nullptr;
}

void report_script_note(std::string_view utf8_message, const std::string& cp932_detail,
                        std::string_view utf8_tail) {
  report_converted(ERROR_PLAIN, utf8_message, cp932_detail, utf8_tail);
}
