/*
 * Keeps the single counter that charge_costly_work raises and costly_work_done reads.
 */
#include "kit/costly_work.h"

namespace kit {

namespace {

uint64_t pieces_done = 0;

}  // namespace

void charge_costly_work() { ++pieces_done; }

uint64_t costly_work_done() { return pieces_done; }

}  // namespace kit
