// Script records: the first byte picks a scrambled or a plain script
// archive, the rest is the record. A record that loads has its code and
// labels inside the slot's limits, every label and the pc inside its code;
// its lines and labels are then searched.
#include "fuzz_support.h"
#include "script/script_loader.h"
#include "script/slot.h"
#include "shell/archives.h"
#include "shell/script_entry.h"
#include "support/game_builder_archives.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const fuzz::InputScope scope;
  allocate_script_slots();
  const auto kind = data[0] & 1 ? authoring::PackKind::PlainScript : authoring::PackKind::Script;
  fuzz::pack("kr_scr.kru", kind, {test_support::pack_entry("R", fuzz::Bytes(data + 1, data + size))});
  fuzz::pack("kr_gra.kru", authoring::PackKind::Graphic, {});
  if (!mount_archives() || !load_script_record("R", 0)) return 0;
  const ScriptSlot& slot = g_script.slots[0];
  FUZZ_CHECK(slot.code_size >= 0 && slot.code_size <= SCRIPT_CODE_CAPACITY);
  FUZZ_CHECK(slot.labels.size() <= size_t(SCRIPT_LABEL_CAPACITY));
  FUZZ_CHECK(slot.pc >= 0 && slot.pc <= slot.code_size);
  for (size_t label = 0; label < slot.labels.size(); ++label) {
    FUZZ_CHECK(slot.label_offsets[label] >= 0 && slot.label_offsets[label] <= slot.code_size);
    FUZZ_CHECK(find_label(0, slot.labels[label]) >= 0);
  }
  seek_to_line(size > 1 ? data[1] : 0);
  return 0;
}
