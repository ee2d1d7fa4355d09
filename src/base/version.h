// The version both programs report with --version.
#pragma once

inline constexpr const char* EMAKI_VERSION = "0.1.0";
