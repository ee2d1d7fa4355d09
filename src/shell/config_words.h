// The engine's words that hold the values of the fields of "_CONFIG.KRU",
// by the field's index in numeric_fields() or text_fields().
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

int32_t& numeric_field_word(size_t field, int index);
std::string& text_field_word(size_t field, int index);
