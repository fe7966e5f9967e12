#pragma once
// Rich text between a memo field of the current record and a document,
// through the temporary file "Eraseme.rtf" in the given directory (the
// program directory), and the emptiness test of a rich text.
#include <filesystem>
#include <string_view>

namespace qvx {

class TFaxRichDocument;
namespace xbase {
class Table;
}

inline constexpr const char* kRichTextTempFile = "Eraseme.rtf";

// Clears the document, then loads the memo's RTF into it (LoadRichText). A
// memo the table cannot write out leaves the document empty and returns
// false; damaged RTF raises ERtfError (the document stays empty) so that a
// caller never mistakes a damaged text for an empty one.
bool LoadRichText(TFaxRichDocument& document, const xbase::Table& table, std::string_view memoField,
                  const std::filesystem::path& directory);

// Stores the document's RTF into the memo of the current record, which must
// be in edit or insert state; the caller posts it (SaveRichText). Errors of
// the file or the table raise.
void SaveRichText(const TFaxRichDocument& document, xbase::Table& table, std::string_view memoField,
                  const std::filesystem::path& directory);

// True when the document has no text; false when its text is longer than
// 255 characters or it holds a picture; otherwise true exactly when each of
// its lines is blank.
bool RichTextIsEmpty(const TFaxRichDocument& document);

}  // namespace qvx
