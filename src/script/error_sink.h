// The sink every part of the engine reports script and content errors to.
// The running engine shows the player nothing. With debug output on
// (`emaki --debug`) each report becomes one line, by its kind, in its debug
// pane and on stderr (in UTF-8); tests and the authoring tool can capture
// what it was given.
#pragma once

#include <functional>
#include <string>
#include <string_view>

enum ErrorKind : int {
  ERROR_PLAIN = 0,
  ERROR_SCRIPT = 1,   // a script or content error of the running engine
  ERROR_COMPILE = 2,  // a compile error
  ERROR_DEFINE = 3,
  ERROR_PANE_3 = 4,
  ERROR_PANE_2 = 5,
};

void report_script_error(int kind, const std::string& message);

// Debug output: off in a normal run.
void set_debug_output(bool on);
bool debug_output_on();

// Reports a script error (kind 1) whose text is written in the source in
// UTF-8 around a detail that is already Shift-JIS (a name or a line from the
// script): the sink receives the whole message in Shift-JIS.
void report_script_problem(std::string_view utf8_message, const std::string& cp932_detail = "",
                           std::string_view utf8_tail = "");

// As report_script_problem, but the line names the given script in place of
// the one in slot 0 (the source line stays slot 0's): a jump that loaded its
// target reports a problem of the jump as its caller's.
void report_script_problem_in(const std::string& script_name, std::string_view utf8_message,
                              const std::string& cp932_detail = "");

// An informational line, not an error: printed with debug output (and
// captured), kept out of the error pane and its log.
void report_script_note(std::string_view utf8_message, const std::string& cp932_detail = "",
                        std::string_view utf8_tail = "");

// A capture receives every report (kind and message as given); the engine
// installs none. Returns the previous capture.
using ErrorCapture = std::function<void(int kind, const std::string& message)>;
ErrorCapture set_error_capture(ErrorCapture capture);

// The line a debugging display would show for a report: by kind, the
// message with the script's name and source line ("NAME(LINE):(COMPILE)
// message" for a compile error). The running engine shows none; the
// authoring tool prints compile errors this way.
std::string format_script_error(int kind, const std::string& script_name, int line, const std::string& message);
