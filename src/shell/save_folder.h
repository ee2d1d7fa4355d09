// Where this run keeps the player's files: the save folder and the glyph
// cache.
#pragma once

#include <string>

// Settles g_strings.SaveFolder and g_strings.PlayerDataFolder for the game
// in the current folder, whose registry key the settings loader has set.
// The save folder is GAME/save (made when missing, in whatever letter case
// it already has) while it can be created and written. Otherwise, for a game
// installed read-only, the save folder and the glyph cache move to
// $XDG_DATA_HOME/emaki/KEY/ (made here), and the saves already in GAME/save
// are copied there the first time, while it is still empty. Runs at start-up
// before anything opens, locks or writes the save folder; running it again
// settles the same places.
void settle_save_folder();

// The folder name of a game's player files under $XDG_DATA_HOME/emaki: its
// registry key (Shift-JIS) in UTF-8, made safe as one path component.
std::string player_data_folder_name(const std::string& registry_key);
