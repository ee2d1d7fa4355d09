/*
 * Maps each field index of the layout tables to a reference to the engine word holding its value.
 * config_fields.def is expanded twice. The first expansion keeps only the numeric entries, as
 * lambdas in numeric_words. The second keeps only the text entries, in text_words. Index f in each
 * array therefore follows the .def order of that kind of entry.
 */
#include "shell/config_words.h"

#include <array>

#include "formats/config_layout.h"
#include "shell/config.h"
#include "shell/state.h"

namespace {

// These overloads let one lambda body serve single words and arrays; a single word ignores the
// index.
int32_t& element(int32_t& word, int) { return word; }
template <size_t N>
int32_t& element(std::array<int32_t, N>& words, int index) {
  return words[index];
}
template <size_t N>
std::string& element(std::array<std::string, N>& texts, int index) {
  return texts[index];
}
std::string& element(std::string& text, int) { return text; }

using NumericWord = int32_t& (*)(int index);
using TextWord = std::string& (*)(int index);

// The word of each field, in the order of the layout's tables: the word of
// g_config named like the field, or a word kept with the system or layout
// words.
#define ENTRY(word) [](int i) -> decltype(auto) { return element(word, i); },
#define WORD(name, offset, width) ENTRY(g_config.name)
#define WORDS(name, offset, width, count, stride) ENTRY(g_config.name)
#define PLACED(name, offset, width, owner) ENTRY(g_##owner.name)
// In this pass a text entry expands to nothing, so it leaves no slot in numeric_words.
#define TEXT(name, offset, width, count, stride, nul_optional, texts)

const NumericWord numeric_words[] = {
#include "formats/config_fields.def"
};

#undef WORD
#undef WORDS
#undef PLACED
#undef TEXT
#define WORD(name, offset, width)
#define WORDS(name, offset, width, count, stride)
#define PLACED(name, offset, width, owner)
#define TEXT(name, offset, width, count, stride, nul_optional, texts) ENTRY(g_strings.texts)

const TextWord text_words[] = {
#include "formats/config_fields.def"
};

#undef WORD
#undef WORDS
#undef PLACED
#undef TEXT
#undef ENTRY

}  // namespace

// The word itself is returned, so callers write the field's value straight into it.
int32_t& numeric_field_word(size_t field, int index) { return numeric_words[field](index); }

std::string& text_field_word(size_t field, int index) { return text_words[field](index); }
