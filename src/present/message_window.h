// The message window. For now it holds the speaker-name image and draws the
// page's glyphs; its pictures, styles, fades and quick buttons come later.
#pragma once

// Makes the speaker-name image and ends the text page.
void load_window_graphics();
// The window block of the frame: the page's glyphs.
void draw_message_window();
