// The demo game the build makes, for the tests that play or read it.
#pragma once

#include <string>

inline const std::string DEMO_GAME = std::string(EMAKI_BINARY_DIR) + "/demo-game";
