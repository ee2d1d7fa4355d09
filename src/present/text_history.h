// The message history's side of the text engine: a finished page joined
// into the four history lists, and the lists kept to their limit.
#pragma once

// Appends the current page (PageLines, HistorySpeaker, HistoryVoices and the
// scene) to the history, unless its text is empty once the tags are gone.
void join_page_into_history();
// Drops the oldest pages when the lists outgrow their limit.
void trim_history();
