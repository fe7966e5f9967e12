#pragma once
// Our RTF reader and writer. The reader takes what common word processors
// write: fonts with their character sets, text in the document's code page
// and as Unicode, colours, sizes, bold, italic, underline, alignment,
// indents, spacing, line height, tabs, page breaks, PNG and JPEG pictures
// and fields. Everything else is skipped by the RTF rules. The writer writes
// all the reader reads, so loading and saving again changes nothing.
#include <QByteArray>
#include <stdexcept>

#include "richtext/RichFormats.h"

class QTextDocument;

namespace qvx {

// A damaged RTF text: the message says what and at which byte.
class ERtfError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Limits that keep a damaged or hostile file from exhausting the reader.
inline constexpr int kRtfMaxGroupDepth = 256;
inline constexpr qsizetype kRtfMaxSize = 256 * 1024 * 1024;

// Replaces the content of `document` with the RTF text; `page`, when given,
// takes the page size and margins the text sets. Raises ERtfError.
void readRtf(const QByteArray& rtf, QTextDocument& document, TPageLayout* page = nullptr);

// The document as RTF, with the page layout.
QByteArray writeRtf(const QTextDocument& document, const TPageLayout& page);

// The instruction word of a merge field's \field group; the instruction
// carries the field's number and its name in quotes, and the field's
// result the text it shows.
inline constexpr char kMergeFieldInstruction[] = "QVXMERGE";

// The name under which pictures are kept among the document's resources.
inline constexpr char kPictureScheme[] = "qvx-picture";

}  // namespace qvx
