#include "xvfb/x_session.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <thread>

namespace x_session {

namespace {

// A window manager runs once it owns the screen's manager selection and has
// announced itself on the root window with this property.
bool manager_announced(Display* display) {
  const std::string selection_name = "WM_S" + std::to_string(DefaultScreen(display));
  if (XGetSelectionOwner(display, XInternAtom(display, selection_name.c_str(), False)) == 0) return false;
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == 0) return false;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, AnyPropertyType,
                                        &type, &format, &count, &after, &data);
  if (data != nullptr) XFree(data);
  return status == Success && count == 1;
}

// A manager that ended may leave its announcement on the root window; it is
// taken away before the next manager starts, so that only the new one's
// counts and no window is shown while the new one is still taking over.
void forget_earlier_manager(Display* display) {
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check != 0) XDeleteProperty(display, DefaultRootWindow(display), check);
  XSync(display, False);
}

// A manager announces itself before it has finished starting, and a window
// shown in that time can be lost (the manager drops the request, and SDL
// waits for ever for the window to appear). A small window shown until the
// manager maps it, asked again each half second, proves that it has started.
bool manager_shows_windows(Display* display, std::chrono::steady_clock::time_point give_up) {
  const Window probe = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  XSelectInput(display, probe, StructureNotifyMask);
  bool mapped = false;
  for (int attempt = 0; !mapped && std::chrono::steady_clock::now() < give_up; ++attempt) {
    if (attempt % 10 == 0) XMapWindow(display, probe);
    XSync(display, False);
    XEvent event;
    while (XCheckTypedWindowEvent(display, probe, MapNotify, &event)) mapped = true;
    if (!mapped) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  XDestroyWindow(display, probe);
  XSync(display, False);
  return mapped;
}

}  // namespace

bool display_required() {
  const char* value = std::getenv("EMAKI_REQUIRE_DISPLAY");
  return value && std::strcmp(value, "1") == 0;
}

ChildProcess::ChildProcess(std::vector<std::string> arguments, const test_support::EnvironmentChanges& changes,
                           bool quiet) {
  std::vector<std::string> environment = test_support::child_environment(changes);
  std::vector<char*> argv = test_support::pointers_to(arguments);
  std::vector<char*> envp = test_support::pointers_to(environment);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (quiet) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }
  if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
}

ChildProcess::~ChildProcess() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
}

bool ChildProcess::still_running() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }

WindowManager::WindowManager(const std::string& display_name) {
  const std::unique_ptr<Display, int (*)(Display*)> connection(XOpenDisplay(display_name.c_str()), XCloseDisplay);
  if (!connection) return;
  forget_earlier_manager(connection.get());
  test_support::EnvironmentChanges changes;
  changes.set.push_back("DISPLAY=" + display_name);
  for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
    changes.set.push_back(std::string(name) + "=" + home_.path());
  process_ = std::make_unique<ChildProcess>(std::vector<std::string>{"/usr/bin/openbox", "--sm-disable"},
                                            changes, true);
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (process_->still_running() && std::chrono::steady_clock::now() < give_up) {
    if (manager_announced(connection.get())) {
      running_ = manager_shows_windows(connection.get(), give_up);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

std::optional<Window> find_window(Display* display, Window under, const char* title) {
  char* name = nullptr;
  if (XFetchName(display, under, &name) != 0 && name != nullptr) {
    const bool found = std::strcmp(name, title) == 0;
    XFree(name);
    if (found) return under;
  }
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display, under, &root, &parent, &children, &count) == 0) return std::nullopt;
  std::optional<Window> found;
  for (unsigned i = 0; i < count && !found; ++i) found = find_window(display, children[i], title);
  if (children != nullptr) XFree(children);
  return found;
}

std::optional<WindowPlace> window_place(Display* display, Window window) {
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display, window, &attributes) == 0) return std::nullopt;
  WindowPlace place;
  place.client_width = attributes.width;
  place.client_height = attributes.height;
  const Window root = DefaultRootWindow(display);
  Window child = 0;
  if (!XTranslateCoordinates(display, window, root, 0, 0, &place.client_x, &place.client_y, &child)) {
    return std::nullopt;
  }
  // The frame is the window's ancestor just below the root.
  Window top = window;
  for (;;) {
    Window parent = 0;
    Window tree_root = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, top, &tree_root, &parent, &children, &count) == 0) return std::nullopt;
    if (children != nullptr) XFree(children);
    if (parent == root || parent == 0) break;
    top = parent;
  }
  XWindowAttributes frame{};
  if (XGetWindowAttributes(display, top, &frame) == 0) return std::nullopt;
  place.frame_x = frame.x;
  place.frame_y = frame.y;
  return place;
}

std::ostream& operator<<(std::ostream& out, const WindowPlace& place) {
  return out << "client " << place.client_width << "x" << place.client_height << " at " << place.client_x << ","
             << place.client_y << ", frame at " << place.frame_x << "," << place.frame_y;
}

}  // namespace x_session
