// Compiled script records as entries of the script and patch archives:
// finding, reading, descrambling and splitting one into a script slot.
#pragma once

#include <string>

#include "formats/script_record.h"

// Loads the script of that name (any case) into slot 0 to 3. False when no
// archive holds it or its record is refused as damaged (reported as a
// content error). The slot is untouched on failure; a load into slot 0 sets
// the line base from the entry.
[[nodiscard]] bool load_script_record(const std::string& name, int slot);
