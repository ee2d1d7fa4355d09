// Command lines ('@' or '*' and a command word): the word table and the
// operands each word compiles to.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace compiler {

// The operand text after the command word, in its three forms.
struct CommandOperands {
  std::string as_written;  // blanks and letter case kept
  std::string blank_free;  // blanks removed, letter case kept
  std::string text;        // blanks removed, upper-cased: the fields come from it
};

// One command word. Plain words describe their operands in `operands`:
// space-separated items, each a kind letter and a field (a number n for
// field n, 'A' for the whole operand text):
//   b  uint8          w  int16             s  shared upper-cased string, none when empty
//   k  sprite 0-31    c  character slot 0-14   l  looped-effect channel 0-7
//   K, C  as k, c, or a negative value (written 255) for all of them
//   v  variable name, range-checked
//   t  time code      T  time code, 1 when the field is empty
//   r  string as it stands, appended even when empty
//   R  string as it stands, none when empty
// or '=' and a number for a fixed byte. Words with more to do have a
// `special` function that emits their operands instead.
struct CommandWord {
  const char* word;
  uint8_t opcode;
  const char* operands;
  void (*special)(const CommandOperands&);
};

// The command words in the order they are tried against the upper-cased
// start of a command line (the first match wins; a trailing blank is part of
// the word), ended by the marker "EOC".
extern const std::span<const CommandWord> CommandWordTable;

// Emits the opcode and operands of one command line at the write position;
// the record's head and length are the line compiler's.
void compile_command(std::string_view line);

// The time code of a duration: up to 128 as it is, above that / 100 + 127,
// at most 255.
int time_code(int32_t value);

}  // namespace compiler
