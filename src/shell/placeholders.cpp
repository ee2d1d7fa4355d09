#include "shell/placeholders.h"

void refresh_history_text_graph() {}

