// The kit's window, frame, clock and input side.
#pragma once

#include <ctime>

namespace kit {

// Key codes of the kit's 256-entry key table.
enum KeyCode : int {
  KEY_ESCAPE = 1,
  KEY_1 = 2,
  KEY_2 = 3,
  KEY_3 = 4,
  KEY_4 = 5,
  KEY_5 = 6,
  KEY_6 = 7,
  KEY_7 = 8,
  KEY_8 = 9,
  KEY_9 = 10,
  KEY_0 = 11,
  KEY_BACK = 14,
  KEY_TAB = 15,
  KEY_Q = 16,
  KEY_W = 17,
  KEY_E = 18,
  KEY_R = 19,
  KEY_T = 20,
  KEY_Y = 21,
  KEY_U = 22,
  KEY_I = 23,
  KEY_O = 24,
  KEY_P = 25,
  KEY_RETURN = 28,
  KEY_LCONTROL = 29,
  KEY_A = 30,
  KEY_S = 31,
  KEY_D = 32,
  KEY_F = 33,
  KEY_G = 34,
  KEY_H = 35,
  KEY_J = 36,
  KEY_K = 37,
  KEY_L = 38,
  KEY_LSHIFT = 42,
  KEY_Z = 44,
  KEY_X = 45,
  KEY_C = 46,
  KEY_V = 47,
  KEY_B = 48,
  KEY_N = 49,
  KEY_M = 50,
  KEY_RSHIFT = 54,
  KEY_SPACE = 57,
  KEY_F1 = 59,
  KEY_F2 = 60,
  KEY_F3 = 61,
  KEY_F4 = 62,
  KEY_F5 = 63,
  KEY_F6 = 64,
  KEY_F7 = 65,
  KEY_F8 = 66,
  KEY_F9 = 67,
  KEY_F10 = 68,
  KEY_F11 = 87,
  KEY_F12 = 88,
  KEY_NUMPADENTER = 156,
  KEY_RCONTROL = 157,
  KEY_HOME = 199,
  KEY_UP = 200,
  KEY_PGUP = 201,
  KEY_LEFT = 203,
  KEY_RIGHT = 205,
  KEY_END = 207,
  KEY_DOWN = 208,
  KEY_PGDN = 209,
  KEY_INSERT = 210,
  KEY_DELETE = 211,
};

// Mouse button bits as GetMouseInput reports them.
constexpr int MOUSE_INPUT_LEFT = 1;
constexpr int MOUSE_INPUT_RIGHT = 2;
constexpr int MOUSE_INPUT_MIDDLE = 4;

// Settings made before DxLib_Init.
int SetDXArchiveExtension(const char* extension);
int SetGraphMode(int width, int height, int color_bits, int refresh_rate);
int SetWindowSizeChangeEnableFlag(int enable, int fit_screen);
int SetAutoMenuDisplayFlag(int flag);
int SetWindowIconID(int id);
int SetWindowSizeExtendRate(double x_rate, double y_rate);
// 0 on success, -1 when the display refuses the change. In full screen the
// graph mode must be the desktop's size or a size the display lists, or
// SetGraphMode fails.
int ChangeWindowMode(int windowed);
// 0 a captioned window, 4 a borderless one.
int SetWindowStyleMode(int style);
int SetWindowPosition(int x, int y);
int SetMouseDispFlag(int show);
int SetAlwaysRunFlag(int flag);
int SetMainWindowText(const char* cp932_title);
int SetRestoreGraphCallback(void (*callback)());
int SetDragFileValidFlag(int flag);  // dropped files are accepted unless turned off
int SetOutApplicationLogValidFlag(int flag);
int SetDoubleStartValidFlag(int flag);
// The archive extension SetDXArchiveExtension stored, for the kit's file layer.
const char* dx_archive_extension();

// Start and end. DxLib_Init opens the window (none in headless mode) and
// sizes the back buffer to the graph mode; it returns 0 or -1.
int DxLib_Init();
int DxLib_End();

// Frame and clock. ProcessMessage returns -1 once the window is closed.
int ProcessMessage();
int ScreenFlip();
int GetNowCount();
int GetRefreshRate();  // 60 where the display does not say
int GetActiveFlag();   // 1 while the window has the focus
// The desktop and the height of its work area (without the taskbar or
// panels). Headless mode and displays that do not say give 1920 x 1080
// with a work area of 1040.
void GetDesktopSize(int* width, int* height);
int GetWorkAreaHeight();

// The local date and time. A headless run reads a fixed start date,
// 2000/01/01 00:00:00, plus its virtual clock, so its saves and the seeds
// taken from the date repeat from one run to the next.
struct DATEDATA {
  int Year;
  int Mon;   // 1-12
  int Day;   // 1-31
  int Hour;  // 0-23
  int Min;
  int Sec;
};
int GetDateTime(DATEDATA* out);
// Seconds since 1970 on the clock GetDateTime reads.
std::time_t wall_clock_seconds();

// Input.
int GetMousePoint(int* x, int* y);      // on the presented screen
int GetMouseInput();                    // held buttons; short presses latched until read
int GetMouseWheelRotVol();              // notches since the last call, positive away from the player
int GetHitKeyStateAll(char* key_state);  // 256 entries, 1 held
int CheckHitKey(int key_code);
int WaitKey();  // waits for a key press; returns at once in headless mode

// Dropped files, names converted to CP932.
int GetDragFileNum();
int GetDragFilePath(char* cp932_path_out);  // pops the newest; buffer of at least 1024 bytes
int DragFileInfoClear();

// Window scaling as the player left it (1.0 unless resized).
int GetWindowSizeExtendRate(double* x_rate, double* y_rate);

}  // namespace kit
