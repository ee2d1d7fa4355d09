// The one way the programs tell the player or the game's author something on
// stderr: one line begun by the program's name, "emaki: message", or with a
// topic, "emaki-make pack: message".
#pragma once

// The name that begins every line: "emaki" until the tool sets its own.
void set_report_program(const char* name);

// Prints "PROGRAM: message" and a newline; format is printf's.
[[gnu::format(printf, 1, 2)]] void print_report(const char* format, ...);

// Prints "PROGRAM TOPIC: message" and a newline, for a line that names the
// command it comes from.
[[gnu::format(printf, 2, 3)]] void print_report_on(const char* topic, const char* format, ...);
