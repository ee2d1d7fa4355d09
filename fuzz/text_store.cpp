// The text store file standing for the registry: every name reads as a
// stored value or its fallback, and a value written afterwards reads back.
#include <string>

#include "fuzz_support.h"
#include "platform/text_store.h"

namespace {

const std::string kKey = "Software\\Tessavorne";
const std::string kSection = "KARU";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::InputScope scope;
  fuzz::write_file("config/emaki/registry.ini", data, size);
  platform::reset_text_store();
  for (const char* name : {"NAME", "NUMBER", "EVERY", "x", ""}) {
    platform::read_store_string(kKey, kSection, name, "fallback");
    platform::read_store_integer(kKey, kSection, name, -1);
  }
  const std::string value(reinterpret_cast<const char*>(data), size < 64 ? size : 64);
  FUZZ_CHECK(platform::write_store_string(kKey, kSection, "AFTER", value));
  platform::reset_text_store();
  FUZZ_CHECK(platform::read_store_string(kKey, kSection, "AFTER", "") == value);
  return 0;
}
