/*
 * Defines run_maintenance with an empty body that ignores its mode.
 */
#include "script/maintenance.h"

void run_maintenance(int) {}
