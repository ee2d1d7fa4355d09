// The MAINTENANCE command's operation: it has no effect in the running
// engine (its authoring jobs live in emaki-make).
#pragma once

void run_maintenance(int mode);
