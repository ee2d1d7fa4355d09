// Opening a web page in the player's browser: the URL is handed to xdg-open
// as one argument, without a shell, and only for http:// and https:// URLs.
#pragma once

#include <string>

namespace platform {

// True for http:// or https:// URLs (scheme in any case) without control
// characters or spaces.
bool is_openable_url(const std::string& url);
// Starts xdg-open on the URL without waiting for it; false when the URL is
// refused or nothing could be started. Callers decide whether a run may open
// anything at all.
bool open_url(const std::string& url);

}  // namespace platform
