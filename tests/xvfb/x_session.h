// What the real-window tests need of an X display: programs they start and
// end themselves (a virtual server, the engine), a small window manager that
// frames windows as a player's desktop does, and the place of a window and
// of its frame as the X server has them.
#pragma once

// Xlib after the test framework: its macros None and Bool would break it.
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef None
#undef Bool
#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/game_builder.h"
#include "support/program_runner.h"

namespace x_session {

// True when the tests must not skip for want of a display.
bool display_required();

// A program started without a shell, ended (SIGTERM) by the destructor.
class ChildProcess {
 public:
  // It sees this process's environment with the changes; quiet sends its
  // output to /dev/null.
  ChildProcess(std::vector<std::string> arguments, const test_support::EnvironmentChanges& changes,
               bool quiet = false);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0; }
  bool still_running() const;

 private:
  pid_t pid_ = -1;
};

// The window manager on a display, running from the constructor until the
// destructor; its own files go to a private folder.
class WindowManager {
 public:
  explicit WindowManager(const std::string& display_name);
  // True once the manager announced itself on the display's root window.
  bool running() const { return running_; }

 private:
  test_support::TempFolder home_;
  std::unique_ptr<ChildProcess> process_;
  bool running_ = false;
};

// The top-level window of that title, searched depth-first.
std::optional<Window> find_window(Display* display, Window under, const char* title);

// Where a window lies on the screen: its inside (client) and the outer
// corner of the frame the window manager put around it (the client itself
// without one).
struct WindowPlace {
  int client_x = 0;
  int client_y = 0;
  int client_width = 0;
  int client_height = 0;
  int frame_x = 0;
  int frame_y = 0;
  bool operator==(const WindowPlace&) const = default;
};
std::optional<WindowPlace> window_place(Display* display, Window window);
std::ostream& operator<<(std::ostream& out, const WindowPlace& place);

}  // namespace x_session
