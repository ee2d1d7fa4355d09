/*
 * Parses a description line by line into a zeroed buffer of CONFIG_FILE_SIZE bytes. Each
 * assignment is looked up by name among config_items, then numeric_fields, then text_fields, and
 * its values are written at that field's offset. Errors are collected as "LINE: message" and do
 * not stop the reading, so one pass reports them all; when any occurs, the result carries no
 * bytes. Each element may be claimed by only one line. Whether texts are converted from UTF-8 to
 * CP932 is decided once, for the whole description.
 */
#include "authoring/config_writer.h"

#include <charconv>
#include <map>
#include <optional>

#include "formats/config_layout.h"
#include "platform/sjis.h"

namespace authoring {

namespace {

// One `name = value` or `name[index] = value` line, values still as text.
struct Assignment {
  std::string name;
  // Set only for the `name[index]` form, and then only from 0 to 255.
  std::optional<int> index;
  // A view into the description text, valid only while that text is being read.
  std::string_view value;
};

// Strips spaces, tabs and carriage returns, so CRLF lines read the same as LF lines; an all-blank
// text gives an empty view.
std::string_view trim(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// Accepts an optional '-', then decimal or 0x hexadecimal, so "-0x10" gives -16. "0x" alone is
// taken as decimal and fails at the 'x'. "--5", an empty text and trailing characters all give
// nullopt, as does a value beyond the range of int64_t, which from_chars reports as an error.
std::optional<int64_t> parse_number(std::string_view text) {
  text = trim(text);
  bool negative = false;
  if (!text.empty() && text.front() == '-') {
    negative = true;
    text.remove_prefix(1);
  }
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (text.empty() || text.front() == '-' || error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

class DescriptionReader {
 public:
  explicit DescriptionReader(std::string_view description)
      : bytes_(CONFIG_FILE_SIZE, 0), texts_are_utf8_(platform::is_valid_utf8(description)) {
    int line_number = 0;
    size_t start = 0;
    // The `<=` reads a last line that has no newline. A trailing newline yields one more empty
    // line, which is skipped.
    while (start <= description.size()) {
      size_t end = description.find('\n', start);
      if (end == std::string_view::npos) end = description.size();
      read_line(++line_number, description.substr(start, end - start));
      start = end + 1;
    }
  }

  // Rvalue-qualified because it moves the buffer out; build_config_file calls it on a temporary.
  ConfigBuild result() && {
    if (!errors_.empty()) bytes_.clear();
    return {std::move(bytes_), std::move(errors_)};
  }

 private:
  void fail(const std::string& message) { errors_.push_back(std::to_string(line_) + ": " + message); }

  void read_line(int line_number, std::string_view line) {
    line_ = line_number;
    line = trim(line);
    if (line.empty() || line.front() == '#') return;
    // Splits at the first '=', so a text containing '=' keeps it in its value.
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) return fail("expected 'name = value'");
    std::optional<Assignment> assignment = split_name(trim(line.substr(0, equals)));
    // split_name has already reported the failure.
    if (!assignment) return;
    assignment->value = trim(line.substr(equals + 1));
    // A '#' after numbers starts a comment; texts are taken whole.
    if (!assignment->value.starts_with('"'))
      assignment->value = trim(assignment->value.substr(0, assignment->value.find('#')));
    // An empty value fails here, including a value that was only a comment.
    if (assignment->value.empty()) return fail("'" + assignment->name + "' has no value");
    assign(*assignment);
  }

  // "default_names[1]" gives the name default_names with index 1. Spaces inside the brackets are
  // allowed because parse_number trims. A name without '[' is kept whole.
  std::optional<Assignment> split_name(std::string_view target) {
    Assignment assignment;
    const size_t bracket = target.find('[');
    if (bracket == std::string_view::npos) {
      assignment.name = std::string(target);
      return assignment;
    }
    assignment.name = std::string(trim(target.substr(0, bracket)));
    const std::optional<int64_t> index =
        target.back() == ']' ? parse_number(target.substr(bracket + 1, target.size() - bracket - 2)) : std::nullopt;
    if (!index || *index < 0 || *index > 255) {
      fail("bad index in '" + std::string(target) + "'");
      return std::nullopt;
    }
    assignment.index = static_cast<int>(*index);
    return assignment;
  }

  void assign(const Assignment& assignment) {
    // config_items is matched before the field tables.
    if (assignment.name == "config_items") return assign_config_item(assignment);
    for (const NumericField& field : numeric_fields()) {
      if (field.name == assignment.name) return assign_numbers(field, assignment);
    }
    for (const TextField& field : text_fields()) {
      if (field.name == assignment.name) return assign_text(field, assignment);
    }
    fail("unknown entry '" + assignment.name + "'");
  }

  // Each element may be set once; a second setting is a mistake in the description.
  bool claim(const std::string& name, int index) {
    // The key is "name[index]", and its value is the line that set it. A plain `x = 5` claims
    // x[0], so a later `x[0] = 6` is reported against the first line.
    const auto [place, fresh] = claimed_.try_emplace(name + "[" + std::to_string(index) + "]", line_);
    if (!fresh)
      fail("'" + name + "' element " + std::to_string(index) + " already set on line " + std::to_string(place->second));
    return fresh;
  }

  std::optional<std::vector<int64_t>> numbers(std::string_view value, const std::string& name) {
    std::vector<int64_t> values;
    size_t start = 0;
    // The `<=` makes a trailing comma yield an empty piece, so "1, 2," fails on ''.
    while (start <= value.size()) {
      size_t comma = value.find(',', start);
      if (comma == std::string_view::npos) comma = value.size();
      const std::optional<int64_t> number = parse_number(value.substr(start, comma - start));
      if (!number) {
        fail("'" + name + "' needs numbers, not '" + std::string(trim(value.substr(start, comma - start))) + "'");
        return std::nullopt;
      }
      values.push_back(*number);
      start = comma + 1;
    }
    return values;
  }

  bool in_range(int64_t value, FieldWidth width, const std::string& name) {
    if (value >= field_min(width) && value <= field_max(width)) return true;
    fail("'" + name + "' value " + std::to_string(value) + " is outside " + std::to_string(field_min(width)) + " to " +
         std::to_string(field_max(width)));
    return false;
  }

  void assign_numbers(const NumericField& field, const Assignment& assignment) {
    const std::optional<std::vector<int64_t>> values = numbers(assignment.value, assignment.name);
    if (!values) return;
    const int first = assignment.index.value_or(0);
    // Without an index, a list may fill up to count elements from 0; with one, only a single value
    // is allowed. For a count of 3, both "x = 1, 2, 3, 4" and "x[3] = 1" fail.
    const int limit = assignment.index ? 1 : field.count;
    if (first >= field.count || static_cast<int>(values->size()) > limit) {
      return fail("'" + assignment.name + "' holds " + std::to_string(field.count) + " value(s)");
    }
    for (size_t i = 0; i < values->size(); ++i) {
      const int element = first + static_cast<int>(i);
      // Stops at the first element that is out of range or already claimed. Elements written
      // before it do no harm, since any error empties the result.
      if (!in_range((*values)[i], field.width, assignment.name) || !claim(assignment.name, element)) return;
      write_field(bytes_.data(), field.offset + element * field.stride, field.width, (*values)[i]);
    }
  }

  void assign_config_item(const Assignment& assignment) {
    // A bare config_items with no index fails, as does an index that find_config_item_run places
    // in no run.
    const ConfigItemRun* run = assignment.index ? find_config_item_run(*assignment.index) : nullptr;
    if (run == nullptr)
      return fail("'config_items' needs an item number from 0 to " + std::to_string(LAST_CONFIG_ITEM_IN_FILE));
    const std::optional<std::vector<int64_t>> values = numbers(assignment.value, assignment.name);
    if (!values) return;
    if (values->size() != CONFIG_ITEM_COORDS) return fail("a configuration item needs x1, y1, x2, y2");
    for (int64_t value : *values) {
      if (!in_range(value, FieldWidth::I16, assignment.name)) return;
    }
    // The item is claimed only after all its coordinates pass, so a rejected line leaves it free.
    if (!claim(assignment.name, *assignment.index)) return;
    // For a run that starts at item 70 with stride 8, item 72 lands 16 bytes past the run's
    // offset; its four coordinates then take 2 bytes each.
    const int offset = run->offset + (*assignment.index - run->first) * run->stride;
    for (int k = 0; k < CONFIG_ITEM_COORDS; ++k)
      write_field(bytes_.data(), offset + 2 * k, FieldWidth::I16, (*values)[k]);
  }

  // Texts in double quotes separated by commas, as "Yu", "Mina".
  std::optional<std::vector<std::string>> quoted_texts(std::string_view value, const std::string& name) {
    std::vector<std::string> texts;
    size_t pos = 0;
    while (true) {
      if (pos >= value.size() || value[pos] != '"') break;
      std::string text;
      size_t end = pos + 1;
      for (; end < value.size() && value[end] != '"'; ++end) {
        if (value[end] == '\\' && end + 1 < value.size()) ++end;
        text += value[end];
      }
      if (end >= value.size()) break;  // no closing quote
      const std::optional<std::string> converted = converted_text(text, name);
      if (!converted) return std::nullopt;
      texts.push_back(*converted);
      // After a closing quote, only blanks, a comma and another quoted text may follow. A trailing
      // comma leaves nothing to read, and the loop then fails.
      pos = value.find_first_not_of(" \t", end + 1);
      if (pos == std::string_view::npos) return texts;
      if (value[pos] != ',') break;
      pos = value.find_first_not_of(" \t", pos + 1);
    }
    fail("'" + name + "' needs a text in double quotes (or a list of them, separated by commas)");
    return std::nullopt;
  }

  std::optional<std::string> converted_text(const std::string& text, const std::string& name) {
    // A description that is not valid UTF-8 keeps its text bytes unchanged, taken as Shift-JIS.
    if (!texts_are_utf8_) return text;
    std::string cp932;
    size_t bad_offset = 0;
    // Fails on any character that CP932 cannot hold.
    if (!platform::utf8_to_cp932_exact(text, cp932, bad_offset)) {
      fail("'" + name + "' has characters that Shift-JIS cannot hold");
      return std::nullopt;
    }
    return cp932;
  }

  // One text, or a list that fills the entries from 0 (or from the index).
  void assign_text(const TextField& field, const Assignment& assignment) {
    const int first = assignment.index.value_or(0);
    // Checked before the texts are parsed, so an index past the end fails even when the value is
    // malformed.
    if (first >= field.count) return fail("'" + assignment.name + "' has " + std::to_string(field.count) + " entries");
    const std::optional<std::vector<std::string>> texts = quoted_texts(assignment.value, assignment.name);
    if (!texts) return;
    if (first + texts->size() > size_t(field.count) || (assignment.index && texts->size() > 1))
      return fail("'" + assignment.name + "' holds " + std::to_string(field.count) + " text(s)");
    // A field whose NUL is optional may fill its whole width; any other field keeps its last byte
    // free, so a width of 16 holds 15 bytes.
    const size_t room = field.nul_optional ? field.width : field.width - 1;
    for (size_t i = 0; i < texts->size(); ++i) {
      const std::string& text = (*texts)[i];
      if (text.size() > room) {
        return fail("'" + assignment.name + "' is " + std::to_string(text.size()) + " bytes in Shift-JIS; it holds " +
                    std::to_string(room));
      }
      const int index = first + int(i);
      if (!claim(assignment.name, index)) return;
      // Copies only the text's bytes. The rest of the field stays zero from the buffer, and that
      // zero is its terminator.
      std::copy(text.begin(), text.end(), bytes_.begin() + field.offset + index * field.stride);
    }
  }

  std::vector<uint8_t> bytes_;
  std::vector<std::string> errors_;
  std::map<std::string, int> claimed_;  // element -> line that set it
  bool texts_are_utf8_;
  // The line being read, used to tag errors and claims.
  int line_ = 0;
};

}  // namespace

ConfigBuild build_config_file(std::string_view description) { return DescriptionReader(description).result(); }

}  // namespace authoring
