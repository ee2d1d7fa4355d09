// The running engine's side of the error sink (base/error_sink.h). With
// debug output on (`emaki --debug`) each report becomes one line, by its
// kind, in its debug pane and on stderr (in UTF-8); without it the player is
// shown nothing.
#pragma once

#include <string>
#include <string_view>

#include "base/error_sink.h"

// Debug output: off in a normal run.
void set_debug_output(bool on);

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
