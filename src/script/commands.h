// The command instructions: the opcodes that act on the scene, the text,
// the sound and the screens. The interpreter decodes the record and hands
// it here; each handler says how the step ends.
#pragma once

#include "script/instruction_decoder.h"
#include "script/operation_log.h"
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
