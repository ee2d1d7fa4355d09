/*
 * Tests the helpers that read parameter texts and report script errors. It covers splitting a text
 * into fields, three integer parsers that differ in what they accept, a CRC-32 update without the
 * usual inversions, folder path normalisation, and the error formatter with its capture hook. Each
 * test is a table of inputs and expected outputs checked one row at a time.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "script/error_sink.h"
#include "formats/params.h"

namespace {

// One field query: field is what get_param returns, and field_eol is what get_param_eol returns.
// The two differ only when field n does not exist, where get_param_eol returns "_EOL_" and
// get_param returns "".
struct FieldCase {
  const char* text;
  int n;
  const char* field;
  const char* field_eol;
};

// Commas and colons both end a field, so in "a:b,c" field 2 is "c". Leading blanks are skipped
// only before field 0, so "A, B" gives " B" for field 1. A trailing comma still makes an empty
// field that exists, which is why "A,B," gives "" for field 2, not "_EOL_".
TEST(Params, FieldsOfParameterTexts) {
  const FieldCase cases[] = {
      {"A, B", 0, "A", "A"},
      {"A, B", 1, " B", " B"},
      {"A,B,", 2, "", ""},
      {":x", 0, "", ""},
      {":x", 1, "x", "x"},
      {"a:b,c", 2, "c", "c"},
      {"a", 1, "", "_EOL_"},
      {"", 0, "", "_EOL_"},
      {" \t ", 0, "", "_EOL_"},  // blanks alone hold no field
      {"  lead,x", 0, "lead", "lead"},
      {"a,b", 5, "", "_EOL_"},
  };
  for (const FieldCase& c : cases) {
    // Names the text and field number in any failure, since all rows share the same two checks.
    SCOPED_TRACE(std::string("text '") + c.text + "' field " + std::to_string(c.n));
    EXPECT_EQ(get_param(c.text, c.n), c.field);
    EXPECT_EQ(get_param_eol(c.text, c.n), c.field_eol);
  }
}

// parse_integer reads a leading number and stops at the first other character ("12px" gives 12).
// It skips leading blanks and tabs, and accepts a '-' before a '$' but not after it. Text with no
// number gives 0. Values wrap at 32 bits: 4294967297 is 2^32 + 1, so it reads as 1.
TEST(Params, Integers) {
  const std::pair<const char*, int32_t> cases[] = {
      {"12px", 12},  {"-$1F", -31}, {"$ff", 255},       {"x5", 0},         {"  42", 42},
      {"-7", -7},    {"$-1", 0},    {"", 0},            {"-", 0},          {"$", 0},
      {"\t9", 9},    {"$7FFFFFFF", 0x7FFFFFFF},          {"4294967297", 1}, {"--3", 0},
  };
  for (auto [text, value] : cases) EXPECT_EQ(parse_integer(text), value) << "text '" << text << "'";
  // get_param_number parses field n, so field 1 "-$10" gives -16. A missing or blank field gives
  // 0.
  EXPECT_EQ(get_param_number("1,-$10,zz", 1), -16);
  EXPECT_EQ(get_param_number("1,2", 4), 0);
  EXPECT_EQ(get_param_number(" \t", 0), 0);
}

// parse_integer_strict needs the whole text to be one number, so a trailing blank ("1 ") is
// refused while leading blanks are not. Decimal must fit int32. Hex may use all 32 bits and reads
// as signed ("$FFFFFFFF" gives -1), but a ninth hex digit is refused.
TEST(Params, StrictIntegers) {
  const std::pair<const char*, int32_t> numbers[] = {
      {"9", 9}, {" -12", -12}, {"$1F", 31}, {"-$10", -16}, {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN}, {"$FFFFFFFF", -1},
  };
  for (auto [text, value] : numbers) EXPECT_EQ(parse_integer_strict(text), value) << "text '" << text << "'";
  // "+7" is no number: parse_integer reads it as 0.
  for (const char* text : {"", "9x", "x", "-", "$", "1 ", "2147483648", "$100000000", "--1", "$G", "+7"}) {
    EXPECT_EQ(parse_integer_strict(text), std::nullopt) << "text '" << text << "'";
  }
}

// The run-time readers of definition scripts read a '+' as the library's
// conversion does.
TEST(Params, LibraryIntegers) {
  // string_to_integer takes one '+' before digits or '$', but not doubled, mixed with '-', or
  // followed by a blank. "+2147483648" is refused as out of int32 range.
  const std::pair<const char*, int32_t> numbers[] = {{"+7", 7}, {" +100", 100}, {"+$10", 16}, {"-7", -7}, {"12", 12}};
  for (auto [text, value] : numbers) EXPECT_EQ(string_to_integer(text), value) << "text '" << text << "'";
  for (const char* text : {"+", "++1", "+-1", "-+1", "+ 5", "+x", "+2147483648"}) {
    EXPECT_EQ(string_to_integer(text), std::nullopt) << "text '" << text << "'";
  }
}

TEST(Params, ChecksumWithoutInversions) {
  const uint8_t abc[] = {'a', 'b', 'c'};
  // Starting from 0 with no final inversion gives a value unlike the usual CRC-32 of "abc".
  EXPECT_EQ(crc32_update(abc, 3, 0), 0xCA6598D0u);
  // The usual CRC-32 is the same update framed by inversions.
  EXPECT_EQ(crc32_update(abc, 3, 0xFFFFFFFFu) ^ 0xFFFFFFFFu, 0x352441C2u);
  // Updating in two steps gives the same value as in one go.
  EXPECT_EQ(crc32_update(abc + 1, 2, crc32_update(abc, 1, 0)), 0xCA6598D0u);
}

// A trailing separator is kept if present and never added. The text ends at an embedded NUL, so
// the 11-byte "/games\0junk" becomes "/games".
TEST(Params, FolderPathsKeepTheirSeparator) {
  EXPECT_EQ(normalize_dir_path("/games/demo/"), "/games/demo/");
  EXPECT_EQ(normalize_dir_path("/games/demo"), "/games/demo");
  EXPECT_EQ(normalize_dir_path(std::string("/games\0junk", 11)), "/games");
  EXPECT_EQ(normalize_dir_path(""), "");
}

// Only ERROR_SCRIPT adds ".S" after the script name. COMPILE and DEFINE add a tag after the line
// number. Both pane kinds give the bare "name(line): msg" form, and ERROR_PLAIN gives the message
// alone.
TEST(ErrorSink, LinesByKind) {
  const std::pair<int, const char*> cases[] = {
      {ERROR_PLAIN, "msg"},
      {ERROR_SCRIPT, "MAIN.S(12): msg"},
      {ERROR_COMPILE, "MAIN(12):(COMPILE) msg"},
      {ERROR_DEFINE, "MAIN(12):(DEFINE) msg"},
      {ERROR_PANE_3, "MAIN(12): msg"},
      {ERROR_PANE_2, "MAIN(12): msg"},
  };
  for (auto [kind, line] : cases) EXPECT_EQ(format_script_error(kind, "MAIN", 12, "msg"), line);
  // Reports go nowhere unless a capture is installed.
  report_script_error(ERROR_SCRIPT, "unseen");
  std::string seen;
  set_error_capture([&](int, const std::string& m) { seen = m; });
  report_script_error(ERROR_SCRIPT, "seen");
  // Removes the capture again, so later reports no longer write into seen once this test's locals
  // are gone.
  set_error_capture(nullptr);
  EXPECT_EQ(seen, "seen");
}

}  // namespace
