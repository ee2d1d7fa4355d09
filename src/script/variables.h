// Reading and writing script variables by VariableId, the flag bits kept in
// the system data file, and the marking of read text lines.
#pragma once

#include <cstdint>

// The banks by id; constants (id - 55100) for ids 55100 to 65099. Any other
// id is a content error and reads 0.
int32_t get_variable(int id);
// As get_variable below 55100; ids 55100 to 56999 give a random number
// below id - 55100 (0 for id 55100).
int32_t get_variable_or_random(int id);
// Stores the value (V and L keep 16 bits, B 8 bits; F set or clear; E only
// set). False for an id that names no variable, which is reported as a
// content error, so a caller may pass the result over.
bool set_variable(int id, int32_t value);

// The persistent E flags by number (0 to 999).
void set_global_flag(int n);
bool test_global_flag(int n);
// The gallery's seen pictures (0 to 16383).
void set_seen_flag(int n);
bool test_seen_flag(int n);
// The read-text flags (0 to 524287).
void set_read_line_flag(int n);
bool test_read_line_flag(int n);

// Tests and marks the current line of the slot as read; returns the colour
// of its text (S30 unread, S31 read when G54 asks for it) and sets S809 and
// the skip word as the player's skip mode says.
int32_t check_line_read(int slot);
