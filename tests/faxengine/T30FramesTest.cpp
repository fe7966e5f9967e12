// Frame layouts and identifier fields.
#include <gtest/gtest.h>

#include "faxengine/T30Frames.h"

namespace qvx {
namespace {

std::string bytes(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s += char(b);
  return s;
}

TEST(T30Frames, FrameLayout) {
  EXPECT_EQ(buildFrame(fcfMPS | kXBit, true), bytes({0xFF, 0x13, 0x4F, 0x10, 0x03}));
  // Information bytes equal to DLE go out as they are.
  EXPECT_EQ(buildFrame(fcfDCS | kXBit, true, bytes({0x00, 0x10, 0x88, 0x00})),
            bytes({0xFF, 0x13, 0x83, 0x00, 0x10, 0x88, 0x00, 0x10, 0x03}));
  EXPECT_EQ(buildFrame(fcfCSI, false, "x").substr(0, 3), bytes({0xFF, 0x03, 0x40}));
}

TEST(T30Frames, IdentifierFieldIsPaddedAndReversed) {
  EXPECT_EQ(identifierField("+1 555 0100"), std::string(9, ' ') + "0010 555 1+");
  EXPECT_EQ(identifierField("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), "TSRQPONMLKJIHGFEDCBA");
  EXPECT_EQ(identifierField(""), std::string(20, ' '));
  // A received identifier keeps its blanks and all 20 characters; bytes
  // after the field (the check sequence) are not part of it.
  EXPECT_EQ(identifierFromField(identifierField("SPANDSP PEER") + "\x56\x7a"), "SPANDSP PEER        ");
}

TEST(T30Frames, SplitFrameFindsAddressAndUndoesDoubling) {
  const ReceivedFrame f = splitFrame(bytes({0x0D, 0x0A, 0xFF, 0x13, 0x80, 0x00, 0x10, 0x10, 0xF9, 0x10, 0x03}));
  ASSERT_TRUE(f.valid);
  EXPECT_TRUE(f.final);
  EXPECT_EQ(f.code(), fcfDIS);
  EXPECT_EQ(f.fif, bytes({0x00, 0x10, 0xF9}));
  const ReceivedFrame tsi = splitFrame(bytes({0xFF, 0x03, 0x43, 0x20, 0x10, 0x03}));
  EXPECT_FALSE(tsi.final);
  EXPECT_EQ(tsi.code(), fcfTSI);
  EXPECT_EQ(tsi.fcf, 0x43);
  EXPECT_FALSE(splitFrame("OK").valid);
  EXPECT_FALSE(splitFrame(bytes({0xFF, 0x13})).valid);
}

}  // namespace
}  // namespace qvx
