// The kit's text input: typed UTF-8 kept as CP932 within the byte limit,
// editing keys, input-method composition, Enter and Esc.
#include <gtest/gtest.h>

#include "base/state_reset.h"
#include "kit/frame.h"
#include "kit/headless.h"
#include "kit/text_input.h"
#include "platform/sjis.h"

namespace {

// Resets the engine's state before and after each test, so the inputs and active input that one
// test makes do not carry into the next.
class TextInputTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_engine_state(); }
  void TearDown() override { reset_engine_state(); }
  // A key down followed by a key up counts as one keystroke.
  static void press(int key) {
    kit::inject_key(key, true);
    kit::inject_key(key, false);
  }
  // The input holds CP932 bytes, so they are turned back into UTF-8 and the expectations can be
  // written as plain literals; the limits used here are well under the 64-byte buffer.
  static std::string text_of(int handle) {
    char text[64] = {};
    kit::GetKeyInputString(text, handle);
    return platform::cp932_to_utf8(text);
  }
};

TEST_F(TextInputTest, CharactersThatDoNotFitOrConvertAreRefusedWhole) {
  const int input = kit::MakeKeyInput(6, 1, 0, 0, 0);
  kit::SetActiveKeyInput(input);
  // The emoji has no CP932 form, so only it is dropped and the characters around it still go in.
  kit::inject_text("a\xF0\x9F\x98\x80あb");  // the emoji has no CP932 form
  EXPECT_EQ(text_of(input), "aあb");
  // With a 6-byte limit, 'aあb' uses 1+2+1 = 4 bytes and 'い' brings it to 6; 'う' would make 8, so
  // it is refused whole rather than split.
  kit::inject_text("いう");
  EXPECT_EQ(text_of(input), "aあbい");
  // Backspace removes 'い'; two lefts put the cursor between 'a' and 'あ', and Delete removes 'あ',
  // so 'え' then lands after 'a'.
  press(kit::KEY_BACK);
  press(kit::KEY_LEFT);
  press(kit::KEY_LEFT);
  press(kit::KEY_DELETE);
  EXPECT_EQ(text_of(input), "ab");
  kit::inject_text("え");
  EXPECT_EQ(text_of(input), "aえb");
  // Typing alone does not end the input; it stays at 0.
  EXPECT_EQ(kit::CheckKeyInput(input), 0);
}

TEST_F(TextInputTest, EnterAndEscapeEndTheInputExceptWhileComposing) {
  const int input = kit::MakeKeyInput(12, 1, 0, 0, 0);
  kit::SetActiveKeyInput(input);
  // While a composition is open, Enter goes to the input method; the committed text arrives
  // afterwards as ordinary text.
  kit::inject_composition("か");
  press(kit::KEY_RETURN);
  EXPECT_EQ(kit::CheckKeyInput(input), 0);  // the input method takes it
  kit::inject_text("花");
  press(kit::KEY_RETURN);
  EXPECT_EQ(kit::CheckKeyInput(input), 1);
  EXPECT_EQ(text_of(input), "花");

  // The second argument decides whether Esc may cancel: with 0 Esc does nothing, with 1 it ends
  // the input with result 2.
  const int no_cancel = kit::MakeKeyInput(12, 0, 0, 0, 0);
  kit::SetActiveKeyInput(no_cancel);
  press(kit::KEY_ESCAPE);
  EXPECT_EQ(kit::CheckKeyInput(no_cancel), 0);
  const int cancel = kit::MakeKeyInput(12, 1, 0, 0, 0);
  kit::SetActiveKeyInput(cancel);
  press(kit::KEY_ESCAPE);
  EXPECT_EQ(kit::CheckKeyInput(cancel), 2);

  kit::DeleteKeyInput(input);
  EXPECT_EQ(kit::CheckKeyInput(input), -1);
  // InitKeyInput removes every input, including 'cancel'.
  kit::InitKeyInput();
  EXPECT_EQ(kit::CheckKeyInput(cancel), -1);
  EXPECT_NE(kit::MakeKeyInput(12, 1, 0, 0, 0), cancel);  // handles are never reused
}

TEST_F(TextInputTest, LimitsByKindOfCharacter) {
  // The fourth argument limits the input to digits and the fifth to wide characters; characters of
  // the wrong kind are dropped one by one while the rest go in.
  const int digits = kit::MakeKeyInput(8, 0, 0, 1, 0);
  kit::SetActiveKeyInput(digits);
  kit::inject_text("1a2あ3");
  EXPECT_EQ(text_of(digits), "123");
  const int wide = kit::MakeKeyInput(8, 0, 0, 0, 1);
  kit::SetActiveKeyInput(wide);
  kit::inject_text("xあy");
  EXPECT_EQ(text_of(wide), "あ");
  // With -1 no input is active, so typed text goes nowhere.
  kit::SetActiveKeyInput(-1);
  kit::inject_text("い");
  EXPECT_EQ(text_of(wide), "あ");  // no input has the keyboard
}

}  // namespace
