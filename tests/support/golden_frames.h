// Whole frames against the pictures kept under tests/golden. With
// EMAKI_UPDATE_GOLDEN=1 in the environment the pictures are written anew.
#pragma once

#include <string>

#include "support/engine_driver.h"

namespace test_support {

// Expects the engine's last composed frame to match tests/golden/<name>
// pixel for pixel (alpha aside).
void expect_golden_frame(const EngineDriver& engine, const std::string& name);

}  // namespace test_support
