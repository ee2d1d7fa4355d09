// Loading compiled scripts into the slots and moving the program counter of
// slot 0: jumps and calls to "script:label" targets, jumps to a label of the
// loaded script, and seeking to a source line.
#pragma once

#include <string>

// Loads the named script into a slot (0 to 3). False when it failed; the
// slot is then unchanged. The call stack is not touched.
[[nodiscard]] bool load_script(const std::string& name, int slot);

// As load_script, for a script a game may leave out: when no archive holds
// it, one informational line says so in place of an error.
[[nodiscard]] bool load_optional_script(const std::string& name, int slot);

// Slot 0 jumps to "script" or "script:label"; with call_flag a return point is
// pushed first. False when it failed.
[[nodiscard]] bool jump_to_script_label(const std::string& target, int call_flag);

// Sets the pc of slot 0 to a label of the script loaded there. False when
// the label does not exist (pc unchanged).
[[nodiscard]] bool jump_to_label(const std::string& label);

// Sets the pc of slot 0 to the first instruction record whose source line is
// at least `line`, or to the code's end when there is none.
void seek_to_line(int line);

// Index of a label of a slot (letter case ignored), or -1.
int find_label(int slot, const std::string& label);
