/*
 * Turns values into the fixed-length byte keys a tag compares bytewise, and picks a tag's key
 * length and pad byte from a sample value.
 */
#include "xbase/CdxKey.h"

#include <cstring>

namespace qvx::xbase {

size_t keyLengthFor(const Value& sample) {
  switch (sample.type) {
    case ValueType::Character: return std::min(std::max<size_t>(sample.text.size(), 1), kMaxKeyLength);
    case ValueType::Number:
    case ValueType::Date: return 8;
    case ValueType::Logical: return 1;
  }
  return 1;
}

char keyPadByte(ValueType type) {
  return type == ValueType::Number || type == ValueType::Date ? '\0' : ' ';
}

std::string encodeNumberKey(double number) {
  if (number == 0) number = 0;  // -0 sorts as 0
  uint64_t bits = 0;
  std::memcpy(&bits, &number, sizeof bits);
  // Example: 1.0 has bits 3FF0000000000000 and becomes BFF0000000000000, while -1.0 has
  // BFF0000000000000 and becomes 400FFFFFFFFFFFFF, so -1 sorts first.
  bits = (bits & (uint64_t{1} << 63)) ? ~bits : bits | (uint64_t{1} << 63);
  std::string out(8, '\0');
  for (int i = 0; i < 8; ++i) out[static_cast<size_t>(i)] = static_cast<char>(bits >> (56 - 8 * i));
  return out;
}

std::string encodeKey(const Value& v, size_t keyLength) {
  std::string key;
  switch (v.type) {
    case ValueType::Character: key = v.text; break;
    case ValueType::Number: key = encodeNumberKey(v.number); break;
    case ValueType::Date: key = encodeNumberKey(v.julian); break;
    case ValueType::Logical: key.assign(1, v.logical ? 'T' : 'F'); break;
  }
  // Pads short keys and cuts longer text, so every key has exactly keyLength bytes.
  key.resize(keyLength, keyPadByte(v.type));
  return key;
}

}  // namespace qvx::xbase
