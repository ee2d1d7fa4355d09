// Commands on the background, overlay and face pictures, the rule mask,
// transitions, the shake and movies.
#include <algorithm>

#include "kit/movie.h"
#include "kit/picture.h"
#include "present/background.h"
#include "present/characters.h"
#include "present/compositor.h"
#include "present/overlay_face.h"
#include "present/graph_restore.h"
#include "present/picture_scroll.h"
#include "present/transitions.h"
#include "present/text_engine.h"
#include "screens/credit_roll.h"
#include "script/banks.h"
#include "script/commands.h"
#include "script/error_sink.h"
#include "formats/opcodes.h"
#include "script/state_words.h"
#include "shell/media_files.h"
#include "present/sound.h"
#include "shell/return_to_play.h"
#include "shell/state.h"

namespace {

constexpr int TRANSITION_NONE_SHOWN = 4;

bool skipping_effects() { return SettingsBlock()[SKIP_EFFECTS] != 0; }

void clear_name_plate() {
  g_text.SpeakerState = 0;
  g_strings.SpeakerName.clear();
}

StepFlow run_background(const DecodedInstruction& ins, ScriptSlot& slot) {
  const std::string& picture = slot_string(slot, ins[1]);
  if (g_words.GameMode == GAME_CREDIT_ROLL) {
    RUN_OPERATION(show_credit_picture, picture);
    return StepFlow::end;
  }
  clear_name_plate();
  int transition = ins[0];
  // With skip effects on, only a transition a click cannot cut is shown.
  if (skipping_effects() && transition != 0 && GameState()[UNCUT_TRANSITION] == 0) transition = TRANSITION_NONE_SHOWN;
  if (ins.opcode == OP_BG && g_characters.count > 0) RUN_OPERATION(clear_characters, 0);
  RUN_OPERATION(load_background, picture, transition);
  return transition == 0 ? StepFlow::go : StepFlow::end;
}

StepFlow run_shake(const DecodedInstruction& ins) {
  g_shake.mode = ins[0] + 1;
  g_shake.amplitude = ins[1] != 0 ? ins[1] : 10;
  const int time = ins[2] != 0 ? ins[2] : 80;
  int steps = time / 10;
  if (g_words.SkipFlag) steps /= 2;
  // A negative time would leave a shake that never counts down, and the
  // script waiting on it for good: it takes the two steps of a time too
  // short for one.
  if (steps <= 0) steps = 2;
  g_shake.total_steps = steps;
  g_shake.steps_left = steps;
  g_words.BlockingEffect = 1;
  return StepFlow::go;
}

StepFlow run_mask(const DecodedInstruction& ins, ScriptSlot& slot) {
  if (ins[0] < 0) {
    RUN_OPERATION(drop_rule_mask_picture);
  } else {
    RUN_OPERATION(load_rule_mask_picture, slot_string(slot, ins[0]));
  }
  return StepFlow::end;
}

// Movies play into a graph; one that cannot be made leaves the script going.
StepFlow run_movie(const DecodedInstruction& ins, ScriptSlot& slot) {
  RUN_OPERATION(stop_voice);
  RUN_OPERATION(stop_se);
  std::string name = slot_string(slot, ins[0]);
  if (name.empty()) return StepFlow::end;
  if (name.front() == '#') name.erase(0, 1);
  const std::string path = RUN_OPERATION(extract_media_file, name, MEDIA_MOVIE);
  const int graph = path.empty() ? -1 : kit::LoadGraph(path.c_str());
  // Named by its entry and the line that asked: the path is a temporary copy's.
  if (graph == -1 && !path.empty() && !kit::last_graph_load_problem().empty())
    report_script_problem("ANIM: ", name, " cannot be played (" + kit::last_graph_load_problem() + ")");
  g_compositor.movie_graph = graph;
  if (graph != -1) {
    // The two volumes are settings words a script may write: their product
    // is taken in 64 bits and kept to the kit's range.
    const auto& settings = SettingsBlock();
    const int64_t volume = std::clamp<int64_t>(int64_t{settings[MASTER_VOLUME]} * settings[LOOP_SE_VOLUME] / 6, 0, 10000);
    kit::SetMovieVolumeToGraph(static_cast<int>(volume), graph);
    kit::PlayMovieToGraph(graph, 1, 0);
    g_words.BlockingEffect = 1;
  }
  return StepFlow::end;
}

}  // namespace

StepFlow run_scene_command(const DecodedInstruction& ins, ScriptSlot& slot) {
  switch (ins.opcode) {
    case OP_BG:
    case OP_BGKEEP:
      return run_background(ins, slot);
    case OP_SHAKE:
      return run_shake(ins);
    case OP_MASK:
      return run_mask(ins, slot);
    case OP_OVR:
      RUN_OPERATION(load_overlay_picture, slot_string(slot, ins[1]), ins[0]);
      return StepFlow::go;
    case OP_ANIM:
      return run_movie(ins, slot);
    case OP_MAKE_MASK:
      RUN_OPERATION(generate_rule_mask, ins[0]);
      return StepFlow::go;
    case OP_FACE:
      RUN_OPERATION(load_face, slot_string(slot, ins[1]), ins[0]);
      return ins[0] == 0 ? rerun() : StepFlow::go;
    case OP_SCROLL:
      RUN_OPERATION(scroll_picture, slot_string(slot, ins[0]), ins[1], ins[2]);
      return StepFlow::go;
    case OP_UPDATE:
      RUN_OPERATION(start_transition, ins[0]);
      return StepFlow::end;
    case OP_MFADE:
      if (g_words.SkipFlag) return StepFlow::go;
      RUN_OPERATION(load_rule_transition, ins[0], slot_string(slot, ins[1]));
      return StepFlow::end;
    case OP_MEMCLR:
      RUN_OPERATION(reset_scene_resources, 0);
      RUN_OPERATION(restore_graphics, 1);
      return StepFlow::go;
    case OP_BGZOOM:
      RUN_OPERATION(set_background_zoom, ins[0], ins[1], ins[2], ins[3]);
      return ins[1] == 0 ? rerun() : StepFlow::go;
    default:
      return StepFlow::go;
  }
}
