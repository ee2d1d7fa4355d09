// Throwing the current scene away and handing control back to the script of
// slot 0: used by loading a save, a dropped script file, the confirmations
// for the title and the end of a recollection, and the game-cleared command.
#pragma once

// Closes the open overlay screen and the choice, title-specific or gallery
// mode, clears every layer and sound and resets the text page. Game mode 1
// follows unless the game was stopped (0) or the credit roll runs (7).
void return_to_script_mode();
// The same with the music left playing: the end of a recollection, after
// which the gallery keeps the music it plays already or replaces it.
void return_to_script_mode_keeping_music();

// Empties the picture cache, so every picture is read again when next asked
// for. Every caller passes mode 0.
void reset_scene_resources(int mode);
