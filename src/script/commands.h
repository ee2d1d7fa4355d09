// The command instructions: the opcodes that act on the scene, the text,
// the sound and the screens. The interpreter decodes the record and hands
// it here; each handler says how the step ends.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "script/instruction_decoder.h"
#include "script/slot.h"

// How an instruction ends its step.
enum class StepFlow {
  go,      // pc = ReadCursor; the run goes on (unless step mode is on)
  end,     // pc = ReadCursor; the frame's run ends
  hold,    // the run ends; the handler has set pc itself, or left it
  jumped,  // the run goes on; the handler has set pc itself
};

// Runs a command opcode; an opcode without an action is passed over.
StepFlow run_command(const DecodedInstruction& ins, ScriptSlot& slot);

// Words the commands write.
struct CommandWords {
  int32_t CharacterLayoutLine = 0;  // source line of the last SPR command
};
extern CommandWords g_command_words;

// The handlers by area, each taking the decoded record.
StepFlow run_scene_command(const DecodedInstruction& ins, ScriptSlot& slot);
StepFlow run_character_command(const DecodedInstruction& ins, ScriptSlot& slot);
StepFlow run_sprite_command(const DecodedInstruction& ins, ScriptSlot& slot);
StepFlow run_sound_command(const DecodedInstruction& ins, ScriptSlot& slot);
StepFlow run_text_command(const DecodedInstruction& ins, ScriptSlot& slot);
StepFlow run_system_command(const DecodedInstruction& ins, ScriptSlot& slot);

// Sets the re-run flag and goes on: a layer change without a transition lets
// the next instruction land in the same frame.
StepFlow rerun();

// While a log is set, every operation of another part that an instruction
// calls is appended to it as "name(arg,arg)", so tests and traces can see
// what a script did. Returns the previous log.
std::vector<std::string>* set_command_log(std::vector<std::string>* log);
bool command_log_enabled();
void log_command_operation(std::string entry);

inline std::string operation_argument(const std::string& text) { return text; }
inline std::string operation_argument(const char* text) { return text; }
inline std::string operation_argument(int value) { return std::to_string(value); }

template <typename... Args>
std::string describe_operation(const char* name, const Args&... args) {
  std::string entry = std::string(name) + "(";
  bool first = true;
  ((entry += (first ? "" : ",") + operation_argument(args), first = false), ...);
  return entry + ")";
}

template <typename Fn, typename... Args>
decltype(auto) call_operation(const char* name, Fn&& fn, Args&&... args) {
  if (command_log_enabled()) log_command_operation(describe_operation(name, args...));
  return fn(std::forward<Args>(args)...);
}

// Calls an operation by its name, logged while a command log is set.
#define RUN_OPERATION(fn, ...) call_operation(#fn, fn __VA_OPT__(, ) __VA_ARGS__)
