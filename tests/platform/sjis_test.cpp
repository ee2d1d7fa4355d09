#include <gtest/gtest.h>

#include "platform/sjis.h"

namespace {

using platform::cp932_to_utf32;
using platform::cp932_to_utf8;
using platform::utf8_to_cp932;

TEST(Sjis, LeadBytesAndCharacterLength) {
  for (int byte : {0x81, 0x9F, 0xE0, 0xFC}) EXPECT_TRUE(platform::is_sjis_lead_byte(byte)) << byte;
  for (int byte : {0x00, 0x41, 0x80, 0xA0, 0xDF, 0xFD}) EXPECT_FALSE(platform::is_sjis_lead_byte(byte)) << byte;
  EXPECT_EQ(platform::sjis_char_length("\x82\xA0" "a", 0), 2u);
  EXPECT_EQ(platform::sjis_char_length("\x82\xA0" "a", 2), 1u);
  EXPECT_EQ(platform::sjis_char_length("a\x82", 1), 1u);  // a lead byte at the very end
}

TEST(Sjis, UpperFoldsOnlySingleByteLetters) {
  // 0x83 0x61 is a katakana whose trail byte is 'a'; 0x82 0x81 is full-width 'ａ'.
  EXPECT_EQ(platform::sjis_upper("kr_scr\x83\x61z\x82\x81"), "KR_SCR\x83\x61Z\x82\x81");
  EXPECT_TRUE(platform::sjis_equal_nocase("Save\x83\x61", "SAVE\x83\x61"));
  EXPECT_FALSE(platform::sjis_equal_nocase("\x83\x61", "\x83\x41"));
  EXPECT_FALSE(platform::sjis_equal_nocase("ab", "abc"));
}

TEST(Sjis, JapaneseTextRoundTrips) {
  const std::string utf8 = "セーブ「あいう」漢字テスト①ＡＢＣ abc ｶﾅ";
  std::string cp932 = utf8_to_cp932(utf8);
  EXPECT_EQ(cp932.substr(0, 6), "\x83\x5A\x81\x5B\x83\x75");  // セーブ
  EXPECT_EQ(cp932_to_utf8(cp932), utf8);
  EXPECT_EQ(cp932_to_utf32("A\x82\xA0"), U"Aあ");
}

TEST(Sjis, UnconvertibleCharactersBecomeQuestionMarks) {
  struct Case {
    std::string input;
    std::string expected;
  };
  const Case to_utf8[] = {
      {"a\x80" "b", "a?b"},
      {"a\x82", "a?"},          // lead byte cut off at the end
      {"\x81\x20x", "? x"},     // a lead byte before a byte that cannot trail keeps that byte
  };
  for (const Case& c : to_utf8) EXPECT_EQ(cp932_to_utf8(c.input), c.expected) << c.input;
  const Case to_cp932[] = {
      {"a\xFF" "b", "a?b"},
      {"x\xF0\x9F\x98\x80y", "x?y"},  // an emoji has no CP932 form
      {"\xE3\x81" "b", "?b"},         // a cut-off sequence keeps the next character
  };
  for (const Case& c : to_cp932) EXPECT_EQ(utf8_to_cp932(c.input), c.expected) << c.input;
  EXPECT_EQ(cp932_to_utf32("\x80" "A"), U"?A");
}

}  // namespace
