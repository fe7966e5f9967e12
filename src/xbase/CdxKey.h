#pragma once
// Index keys as the compound index stores them: fixed-length byte strings
// compared bytewise. Character keys are the text padded with blanks;
// numbers and dates (as Julian day numbers) are 8-byte big-endian doubles
// with the sign bit flipped (negative numbers: all bits inverted) so that
// byte order is numeric order; logical keys are "T" or "F".
#include <cstdint>
#include <string>

#include "xbase/Value.h"

namespace qvx::xbase {

// Longest key a tag may have.
inline constexpr size_t kMaxKeyLength = 240;

// The key length of a tag whose expression gives values like sample.
size_t keyLengthFor(const Value& sample);
// The byte that fills the unused end of a key: blank for character and
// logical keys, 0 for numbers and dates.
char keyPadByte(ValueType type);
// The key of v in a tag with keys of keyLength bytes.
std::string encodeKey(const Value& v, size_t keyLength);
std::string encodeNumberKey(double number);

}  // namespace qvx::xbase
