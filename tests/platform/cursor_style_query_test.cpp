/*
 * Checks that terminal replies about the cursor style are separated from typed keys, however the
 * bytes are split. Each table case feeds its pieces to one CursorStyleReplies, reads finished,
 * then calls give_up before looking at the style and the remaining input. In the table, finished
 * is expected exactly where a complete device attributes reply arrives, with or without a style
 * before it. The last test sends such replies to KeyDecoder instead.
 */
#include "platform/terminal/cursor_style_query.h"

#include "platform/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform;

namespace {

TEST(CursorStyleReplies, AnswersAreTakenOutAndKeysKept) {
  struct Case {
    const char* what;
    std::vector<std::string> pieces;  // as they arrive
    bool finished;
    // -1 means no usable style was reported, while 0 is what an answer without a number gives.
    int kind;
    // Bytes that belong to no complete answer, in arrival order. With keys around the answers, the
    // attributes end at the first c, so the second c stays as a key.
    std::string typed;
  };
  const std::vector<Case> cases = {
      {"a steady block", {"\x1bP1$r2 q\x1b\\\x1b[?62;22c"}, true, 2, ""},
      {"a bar, in pieces", {"\x1bP1$", "r6 q\x1b", "\\\x1b[?6", "c"}, true, 6, ""},
      {"no number is the default", {"\x1bP1$r q\x1b\\\x1b[?1;2c"}, true, 0, ""},
      {"not understood", {"\x1bP0$r\x1b\\\x1b[?1;2c"}, true, -1, ""},
      {"only the device attributes", {"\x1b[?1;2c"}, true, -1, ""},
      {"garbage in the answer", {"\x1bP1$rx9 q\x1b\\\x1b[?1;2c"}, true, -1, ""},
      {"an unknown kind", {"\x1bP1$r9 q\x1b\\\x1b[?1;2c"}, true, -1, ""},
      {"keys around the answers", {"a\x1b[A", "\x1bP1$r4 q\x1b\\b", "\x1b[?1;2cc"}, true, 4, "a\x1b[Abc"},
      {"no answer at all", {}, false, -1, ""},
      {"keys only, an Esc last", {"x\x1b"}, false, -1, "x\x1b"},
      {"an answer cut off", {"\x1bP1$r2"}, false, -1, "\x1bP1$r2"},
      {"a key sequence with a question mark is no answer", {"\x1b[?x"}, false, -1, "\x1b[?x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CursorStyleReplies r;
    for (const std::string& piece : c.pieces)
      r.feed(reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size());
    EXPECT_EQ(r.finished(), c.finished);
    // An unfinished tail, such as a last Esc or a cut-off answer, is expected among the typed
    // bytes once this has been called.
    r.give_up();
    EXPECT_EQ(r.cursor_kind(), c.kind);
    EXPECT_EQ(r.typed(), c.typed);
  }
}

TEST(CursorStyleReplies, ALongStringIsNoAnswer) {
  CursorStyleReplies r;
  std::string junk = "\x1bP" + std::string(100, 'z');
  r.feed(reinterpret_cast<const std::uint8_t*>(junk.data()), junk.size());
  // Read without give_up, so feed itself must have released all 102 bytes.
  EXPECT_EQ(r.typed(), junk) << "held no longer than an answer could be";
}

}  // namespace

namespace {

// An answer that comes after the wait reaches the key decoder, which makes
// no key of it; the keys around it still come through.
TEST(CursorStyleReplies, ALateAnswerGivesNoKeys) {
  const std::string late[] = {"\x1bP1$r2 q\x1b\\", "\x1bP0$r\x1b\\", "\x1b[?62;22c", "\x1b[?1;2c"};
  for (const std::string& answer : late) {
    SCOPED_TRACE(answer.substr(1));
    KeyDecoder decoder;
    key_decoder_reset(decoder);
    std::vector<DecodedInput> out;
    std::string bytes = "a" + answer + "b";
    key_decoder_feed(decoder, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), out);
    // No timeout is run, so both keys must come from the one feed; b arriving shows that the
    // answer before it was closed.
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].key_word & 0xFF, 'a');
    EXPECT_EQ(out[1].key_word & 0xFF, 'b');
  }
}

}  // namespace
