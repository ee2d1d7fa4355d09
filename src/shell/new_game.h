// The start of a new game: clears what belongs to one play-through, keeps
// what persists, and seeds the game-state words from the configuration.
#pragma once

void reset_game_variables();
