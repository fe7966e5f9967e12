#pragma once
// Telling an input document's type from its first bytes, for callers that
// are not told the type (qvxfax convert without --type).
#include <cstddef>
#include <cstdint>
#include <string>

#include "faximage/ConverterEngine.h"

namespace qvx {

// The type the bytes look like: TIFF, PCX, DCX, BMP, PDF, an image Qt reads
// (PNG, JPEG, GIF, PBM/PGM/PPM, ...) or plain text; idNone when none fits
// (binary data of another kind, or an APF file).
TFaxInputDocumentType detectInputType(const uint8_t* head, size_t size);
// The same for a file's first bytes; idNone when it cannot be read.
TFaxInputDocumentType detectInputTypeOfFile(const std::string& fileName);

}  // namespace qvx
