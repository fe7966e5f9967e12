#pragma once
// The T.4 one-dimensional (Modified Huffman) code tables, and the same codes
// brought into the stored bit order (first code bit in bit 0) once at start,
// so coding a run is two table lookups and shifts.
#include <cstdint>
#include <vector>

namespace qvx {

enum TRunColour { rcWhite = 0, rcBlack = 1 };

struct T4Code {
  int run;           // run length; -1 for the EOL code
  const char* bits;  // the code as written in T.4, first bit first
};

// Every code of one colour: terminating codes 0-63, make-up codes 64-1728,
// the shared extended make-up codes 1792-2560, and EOL.
const std::vector<T4Code>& t4Codes(TRunColour colour);

// A code ready to be written: its bits reversed so the first code bit is
// bit 0 of `bits`.
struct TStoredCode {
  uint16_t bits;
  uint8_t length;
};

struct TStoredCodeTables {
  TStoredCode terminating[2][64];  // [colour][run]
  TStoredCode makeUp[2][41];       // [colour][run / 64], 1..40 (64 ... 2560)
};

// Built once at program start (static initialisation).
const TStoredCodeTables& storedCodes();

}  // namespace qvx
