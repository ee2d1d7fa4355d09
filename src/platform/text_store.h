// The text store that stands for the registry: one file,
// $XDG_CONFIG_HOME/emaki/registry.ini (default ~/.config), holding key,
// section, name and value as text. Values are byte strings (Shift-JIS
// round-trips byte for byte). Every copy of the engine shares the file, so a
// write holds an flock on "registry.ini.lock" beside it, reads the file again,
// changes only its own value and replaces the file atomically.
#pragma once

#include <string>

namespace platform {

// Key as the engine names it, for example "Software\\Tessavorne".
std::string read_store_string(const std::string& key, const std::string& section, const std::string& name,
                              const std::string& fallback);
// A missing value or one that is not a number reads as the fallback.
int read_store_integer(const std::string& key, const std::string& section, const std::string& name,
                       int fallback);
bool write_store_string(const std::string& key, const std::string& section, const std::string& name,
                        const std::string& value);
bool write_store_integer(const std::string& key, const std::string& section, const std::string& name,
                         int value);

// Forgets what was read, so a test that points XDG_CONFIG_HOME elsewhere
// starts afresh.
void reset_text_store();

}  // namespace platform
