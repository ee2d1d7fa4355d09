// The sink every part of the program reports script and content errors to.
// A capture (tests, the authoring tool) receives every report; after it, the
// running engine's debug output echoes them while it is on.
#pragma once

#include <functional>
#include <string>

enum ErrorKind : int {
  ERROR_PLAIN = 0,
  ERROR_SCRIPT = 1,   // a script or content error of the running engine
  ERROR_COMPILE = 2,  // a compile error
  ERROR_DEFINE = 3,
  ERROR_PANE_3 = 4,
  ERROR_PANE_2 = 5,
};

void report_script_error(int kind, const std::string& message);

// A capture receives every report (kind and message as given); the engine
// installs none. Returns the previous capture.
using ErrorCapture = std::function<void(int kind, const std::string& message)>;
ErrorCapture set_error_capture(ErrorCapture capture);

// Where reports go after the capture; nullptr (the start) sends them nowhere.
using ErrorEcho = void (*)(int kind, const std::string& message);
void set_error_echo(ErrorEcho echo);

// Whether a report reaches anyone: a capture or an echo is installed.
bool error_reports_heard();

// The line a debugging display would show for a report: by kind, the
// message with the script's name and source line ("NAME(LINE):(COMPILE)
// message" for a compile error). The running engine shows none; the
// authoring tool prints compile errors this way.
std::string format_script_error(int kind, const std::string& script_name, int line, const std::string& message);
