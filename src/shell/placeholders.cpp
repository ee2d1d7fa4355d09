#include "shell/placeholders.h"

void draw_gallery() {}
void refresh_history_text_graph() {}

void load_gallery_unlock_list() {}
void rebuild_gallery_graphs() {}

void return_to_gallery() {}
void open_gallery(int) {}
void close_gallery() {}
void gallery_input(int) {}
void end_gallery_drag() {}
void gallery_hit_test() {}
void gallery_wheel() {}
void mark_cg_seen(const std::string&) {}
