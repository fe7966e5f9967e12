#pragma once
// The converter's image readers, one per file kind, and what they share.
// The text readers are made by the text engines (TextReader.h).
#include <memory>
#include <string>
#include <vector>

#include "faximage/ConverterEngine.h"

namespace qvx {

std::unique_ptr<TInputReader> makeTiffReader();
std::unique_ptr<TInputReader> makePcxReader();
std::unique_ptr<TInputReader> makeDcxReader();
std::unique_ptr<TInputReader> makeBmpReader();
std::unique_ptr<TInputReader> makeImageReader();  // formats Qt reads (PNG, JPEG, PNM, ...)
std::unique_ptr<TInputReader> makePdfReader();

// Reads a whole input file (readers work on it in memory); negated I/O code
// on failure.
int loadInputFile(const std::string& fileName, std::vector<uint8_t>& bytes);

// Widest image a reader takes (pixels); the raster buffer holds 32768.
constexpr int64_t kMaxImageWidth = 65535;

}  // namespace qvx
