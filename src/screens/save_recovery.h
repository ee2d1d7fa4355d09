// Tidies the save folder after a run that ended in the middle of a save: the
// newest quick or auto save left only under its ".new" name comes back into
// its slot, half-written temporary files go, and a save parked by a move
// that never finished gets a slot of its own.
#pragma once

// Runs once at start-up, before the system data file is read, and only while
// this run holds the lock that keeps other runs out of the save folder.
void recover_interrupted_saves();
