// Graph restoration: every graph of the scene and of the open screens made
// again from the soft images and names the layers keep, after the kit lost
// its graphs (the restore callback), after a screen-mode switch, and when a
// scene is reset or a saved game loaded.
#pragma once

// full = 1 (the restore callback, the screen-mode switch, the scene-reset
// commands): every layer remakes its graphs in place and the open screens
// theirs. full = 0 (start-up, a loaded game, the end of the credit roll): the
// scene layers drop their graphs and caches; the caller sets them again.
// Either way a running transition loses its captured screen.
void restore_graphics(int full);

// Handed to the kit, which calls it when it had to restore its graphics.
void restore_graphics_callback();
