#include "present/message_window.h"

#include "kit/picture.h"
#include "present/glyph_atlas.h"
#include "present/text_engine.h"
#include "shell/config.h"

void load_window_graphics() {
  if (g_speaker_plate.image != -1) kit::DeleteSoftImage(g_speaker_plate.image);
  g_speaker_plate.image = kit::MakeARGB8ColorSoftImage(g_config.name_width, g_config.name_height);
  end_text_page();
}

void draw_message_window() { draw_text_glyphs(); }
