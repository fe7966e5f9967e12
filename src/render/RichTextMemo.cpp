/*
 * Moves rich text between a table's memo field and a TFaxRichDocument by way of a temporary RTF
 * file, and decides whether a document counts as empty. Loading writes the memo to the file, reads
 * the file into the document and deletes it afterwards. Saving writes the document to the same
 * file and has the table read it into the memo.
 */
#include "render/RichTextMemo.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <system_error>

#include "richtext/FaxRichDocument.h"
#include "xbase/Table.h"

namespace qvx {
namespace fs = std::filesystem;

namespace {

bool holdsPicture(const QTextDocument& document) {
  // Visits every fragment of every block and stops at the first one formatted as an image.
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
    for (auto it = block.begin(); !it.atEnd(); ++it)
      if (it.fragment().charFormat().isImageFormat()) return true;
  return false;
}

}  // namespace

bool LoadRichText(TFaxRichDocument& document, const xbase::Table& table, std::string_view memoField,
                  const fs::path& directory) {
  // Clearing first means every early return leaves an empty document.
  document.clear();
  const fs::path file = directory / kRichTextTempFile;
  try {
    table.memoToFile(memoField, file);
  } catch (const std::exception&) {
    std::error_code ec;
    fs::remove(file, ec);
    return false;
  }
  struct RemoveAfterwards {
    fs::path file;
    ~RemoveAfterwards() {
      std::error_code ec;
      fs::remove(file, ec);
    }
  } remove{file};
  // An empty memo is an empty text, not a damaged one.
  std::error_code ec;
  // A size that cannot be read is treated like an empty memo.
  if (fs::file_size(file, ec) == 0 || ec) return true;
  // A load error propagates, and the guard above still deletes the file.
  document.loadFile(QString::fromStdString(file.string()));
  return true;
}

void SaveRichText(const TFaxRichDocument& document, xbase::Table& table, std::string_view memoField,
                  const fs::path& directory) {
  const fs::path file = directory / kRichTextTempFile;
  document.saveFile(QString::fromStdString(file.string()));
  table.fileToMemo(memoField, file);
}

bool RichTextIsEmpty(const TFaxRichDocument& document) {
  if (document.document()->isEmpty()) return true;
  if (holdsPicture(*document.document())) return false;
  const QString text = document.plainText();
  // A text over 255 characters counts as content without trimming. A shorter one counts as empty
  // only if it is all whitespace, such as three blank lines.
  if (text.size() > 255) return false;
  // Every line is looked at: text below many blank lines is still text.
  return text.trimmed().isEmpty();
}

}  // namespace qvx
