// Operations of parts of the engine that have not been built yet. Each does
// nothing and gives the neutral result its callers expect. When a part lands,
// its operations move to their own files and leave this list; keeping them
// all here means none can be forgotten.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Presentation.
// Layers and screens the compositor draws by name, and their parts of the
// scene image (into a soft image of the game size).
void refresh_history_text_graph();

// System screens.
// Layers and transitions.
// System screens.
