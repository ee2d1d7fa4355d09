#include "shell/entry.h"

#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>

#include "base/report.h"
#include "base/version.h"
#include "kit/frame.h"
#include "kit/kit_file_layer.h"
#include "kit/headless.h"
#include "kit/stop_signals.h"
#include "platform/instance_lock.h"
#include "platform/text_store.h"
#include "present/graph_restore.h"
#include "present/small_text.h"
#include "script/error_sink.h"
#include "screens/saves.h"
#include "shell/config.h"
#include "shell/game_frame.h"
#include "shell/headless_run.h"
#include "screens/screen_mode.h"
#include "shell/startup.h"
#include "shell/state.h"
#include "screens/system_menus.h"
#include "shell/save_folder_lock.h"

namespace {
const ExitHooks real_exit_hooks = {set_screen_mode, write_save};
}  // namespace

ExitHooks g_exit_hooks = real_exit_hooks;

namespace {

// The entry's own word: the instance lock of a windowed run, held from the
// start to the end.
struct EntryState {
  int instance_lock = -1;
};
EntryState g_entry;

void release_lock() {
  if (g_entry.instance_lock >= 0) platform::release_lock(g_entry.instance_lock);
  g_entry.instance_lock = -1;
}

// A test that stops mid-run must not leave the lock held for the next one.
void reset_entry() {
  release_lock();
  g_exit_hooks = real_exit_hooks;
}

const bool entry_registered = register_state_reset(reset_entry);

// Room below a window of the game's height for its frame and title bar.
constexpr int WINDOW_FRAME_ALLOWANCE = 64;

// The window starts smaller when the desktop's work area cannot hold it.
void fit_window_to_work_area() {
  g_words.WindowScaleRate = 1.0;
  const int needed = g_system.game_height + WINDOW_FRAME_ALLOWANCE;
  const int work_area_height = kit::GetWorkAreaHeight();
  if (g_config.window_resize_mode != 0 || work_area_height >= needed) return;
  g_words.WindowScaleRate = static_cast<double>(work_area_height) / needed;
  kit::SetWindowSizeExtendRate(g_words.WindowScaleRate, -1.0);
}

// The kit's settings before it starts.
void configure_kit() {
  kit::SetDXArchiveExtension("KRU");
  kit::SetGraphMode(g_system.game_width, g_system.game_height, 32, 60);
  g_system.screen_width = g_system.game_width;
  g_system.screen_height = g_system.game_height;
  // The picture is scaled to fit the window; the player may resize the
  // window unless the game forbids it.
  kit::SetWindowSizeChangeEnableFlag(g_config.window_resize_mode == 1 ? 0 : 1, 1);
  kit::SetAutoMenuDisplayFlag(0);
  kit::SetWindowIconID(112);
  fit_window_to_work_area();
  kit::ChangeWindowMode(1);
  kit::SetAlwaysRunFlag(1);
  kit::SetMainWindowText(g_strings.window_title.c_str());
}

// Full screen with a display-mode change ends back in a window, but the next
// start should open in full screen again.
void leave_full_screen() {
  if (g_words.ScreenMode != 1) return;
  g_exit_hooks.set_screen_mode(0);
  platform::write_store_integer(player_values_key(), g_strings.registry_section, "CFG_SCR", 1);
}

struct CommandLine {
  bool help = false;
  bool version = false;
  bool headless = false;
  bool debug = false;
  HeadlessRun run;
  std::string game_dir;
};

bool parse_count(const char* text, int* out) {
  const std::string_view view(text);
  int value = 0;
  const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
  if (error != std::errc() || end != view.data() + view.size() || value <= 0) return false;
  *out = value;
  return true;
}

// The command line, or the reason it is refused (naming the argument).
struct ParsedCommandLine {
  CommandLine line;
  std::string refusal;
};

ParsedCommandLine parse_command_line(int argc, char** argv) {
  ParsedCommandLine parsed;
  CommandLine& line = parsed.line;
  const auto refuse = [&](const std::string& reason) {
    parsed.refusal = reason;
    return parsed;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg(argv[i]);
    const bool has_value = i + 1 < argc;
    const bool takes_value = arg == "--frames" || arg == "--click-every" || arg == "--screenshot" || arg == "--input";
    if (takes_value && !has_value) return refuse("option '" + std::string(arg) + "' needs a value");
    if (arg == "--help" || arg == "-h") {
      line.help = true;
    } else if (arg == "--version") {
      line.version = true;
    } else if (arg == "--headless") {
      line.headless = true;
    } else if (arg == "--debug") {
      line.debug = true;
    } else if (arg == "--frames" || arg == "--click-every") {
      int& count = arg == "--frames" ? line.run.frames : line.run.click_every;
      if (!parse_count(argv[++i], &count))
        return refuse(std::string(arg) + " takes a count above 0, not '" + argv[i] + "'");
    } else if (arg == "--screenshot") {
      line.run.screenshot = argv[++i];
    } else if (arg == "--input") {
      line.run.input_name = argv[++i];
    } else if (arg.starts_with("-")) {
      return refuse("unknown option '" + std::string(arg) + "'");
    } else if (!line.game_dir.empty()) {
      return refuse("a second game folder '" + std::string(arg) + "'");
    } else {
      line.game_dir = arg;
    }
  }
  if (line.help || line.version) return parsed;
  // Frames, clicks and screenshots belong to a headless run, which needs an
  // end: without a person nothing would close the engine.
  if (!line.headless) {
    for (const auto& [given, name] : {std::pair{line.run.frames > 0, "--frames"},
                                      std::pair{line.run.click_every > 0, "--click-every"},
                                      std::pair{!line.run.screenshot.empty(), "--screenshot"},
                                      std::pair{!line.run.input_name.empty(), "--input"}})
      if (given) return refuse(std::string(name) + " needs --headless");
  } else if (line.run.frames == 0) {
    return refuse("--headless needs --frames N");
  }
  return parsed;
}

void print_usage(std::FILE* out) {
  std::fprintf(out,
               "usage: emaki [--debug] [GAME_DIR]\n"
               "       emaki --headless --frames N [--click-every K] [--input EVENTS.txt] [--screenshot out.png]"
               " [--debug] GAME_DIR\n"
               "       emaki --help | --version\n"
               "  --debug   print the game's script and content errors on stderr and write them to\n"
               "            ERR_LOG.TXT in the game folder at exit\n");
}

// Paths given on the command line are taken from the folder the program
// was started in, before it enters the game folder.
std::string from_start_folder(const std::string& path) {
  return path.empty() ? path : (std::filesystem::path(current_folder()) / path).string();
}

// Opens the input file and checks its timed events; false, with one line on
// stderr naming the file's line, when it cannot be read or a line is
// malformed. The events are read as the run reaches them.
bool open_input_file(HeadlessRun& run) {
  auto reader = std::make_shared<InputEventReader>();
  std::string error;
  if (!reader->open(std::make_unique<std::ifstream>(run.input_name, std::ios::binary), run.input_name, run.frames,
                    current_folder(), error)) {
    print_report("%s: %s", run.input_name.c_str(), error.c_str());
    return false;
  }
  run.input = std::move(reader);
  return true;
}

int run_engine(const CommandLine& line) {
  const EngineStart how = start_engine();
  if (how == EngineStart::SECOND_COPY) {
    print_report("another copy of the engine is already running");
    return 0;
  }
  if (how == EngineStart::NO_CONFIG) {
    print_report("cannot open _CONFIG.KRU in %s", current_folder().c_str());
    return 1;
  }
  if (how == EngineStart::BAD_CONFIG) return 1;  // the loader said why
  if (how == EngineStart::START_FAILED) {
    end_engine(how);
    print_report("the game could not start: %s", g_startup.failure.c_str());
    return 1;
  }
  bool finished_well = true;
  if (line.headless) {
    finished_well = run_headless_frames(line.run);
  } else if (kit::display_missing()) {
    // Without a window nothing paces the frames or ends the run.
    print_report("nothing can be shown; use --headless --frames N to run without a display");
    finished_well = false;
  } else {
    run_frame_loop();
  }
  end_engine(how);
  return finished_well ? 0 : 1;
}

}  // namespace

bool enter_game_folder(const std::string& dir) {
  if (chdir(dir.c_str()) == 0) {
    g_config.game_folder_given = true;
    return true;
  }
  print_report("cannot enter the game folder %s", dir.c_str());
  return false;
}

EngineStart start_engine() {
  // One window for every game, as the player knows it; a headless run opens
  // none and is kept apart from other runs by its save folder's lock alone.
  // A run that asked for a window counts as one even where the display is
  // then missing.
  if (!kit::is_headless()) {
    g_entry.instance_lock = platform::acquire_instance_lock(INSTANCE_LOCK_NAME);
    if (g_entry.instance_lock < 0) return EngineStart::SECOND_COPY;
  }
  kit::GetDesktopSize(&g_system.desktop_width, &g_system.desktop_height);
  const int settings = load_settings();
  if (settings != SETTINGS_LOADED) {
    release_lock();
    return settings == SETTINGS_NO_FILE ? EngineStart::NO_CONFIG : EngineStart::BAD_CONFIG;
  }
  // A game as wide or as tall as the desktop plays borderless over it.
  if (g_system.desktop_width == g_system.game_width || g_system.desktop_height == g_system.game_height) {
    g_words.ScreenMode = 2;
  }
  configure_kit();
  build_window_menu(1);
  start_up_engine();
  // The kit's start clears the callback, so it is set only now.
  kit::SetRestoreGraphCallback(restore_graphics_callback);
  return g_words.QuitFlag == 0 ? EngineStart::RUNNING : EngineStart::START_FAILED;
}

void end_engine(EngineStart how) {
  // A failed start-up either never read the system data (the kit did not
  // start) or ran no frame that could change it: writing it then could only
  // overwrite the stored file with state that was never loaded.
  if (how == EngineStart::RUNNING) {
    leave_full_screen();
    g_exit_hooks.write_save(0);
  }
  // The taskbar that the borderless mode hides elsewhere has no counterpart
  // here, so there is nothing to show again.
  save_error_log();
  kit::DxLib_End();
  unlock_save_folder();
  release_lock();
}

int engine_main(int argc, char** argv) {
  ParsedCommandLine parsed = parse_command_line(argc, argv);
  if (!parsed.refusal.empty()) {
    print_report("%s", parsed.refusal.c_str());
    print_usage(stderr);
    return 2;
  }
  CommandLine* line = &parsed.line;
  if (line->help) {
    print_usage(stdout);
    return 0;
  }
  if (line->version) {
    std::printf("emaki %s\n", EMAKI_VERSION);
    return 0;
  }
  set_debug_output(line->debug);
  kit::set_file_log(line->debug);
  kit::catch_stop_signals();
  if (!line->run.input_name.empty() && !open_input_file(line->run)) return 1;
  line->run.screenshot = from_start_folder(line->run.screenshot);
  if (line->headless) kit::set_headless(true);
  if (!line->game_dir.empty() && !enter_game_folder(line->game_dir)) return 1;
  try {
    const int status = run_engine(*line);
    // A run stopped by a signal still ended through the exit sequence; its
    // status says how it was stopped, as the shell's convention has it.
    return kit::stop_signal() != 0 ? 128 + kit::stop_signal() : status;
  } catch (const std::exception& error) {
    print_report("%s", error.what());
  } catch (...) {
    print_report("unexpected error");
  }
  return 1;
}
