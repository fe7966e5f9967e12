/*
 * Steps through a document one word at a time, skipping merge fields, pictures and any word that
 * contains a digit. nextWord() scans forward from position_ and records the span of the word it
 * found in start_ and end_. selection() and replace() act on that span, and do nothing when the
 * last nextWord() found no word. replace() moves position_ past the inserted text, so the walk
 * continues after it, and end() restarts from the beginning.
 */
#include "richtext/WordWalk.h"

#include <QTextBlock>
#include <QTextDocument>

#include "richtext/MergeFields.h"

namespace qvx {
namespace {

bool isApostrophe(QChar c) { return c == QLatin1Char('\'') || c == QChar(0x2019); }
bool isWordChar(QChar c) { return c.isLetterOrNumber() || c.isMark(); }

// The block's text with merge fields and pictures blanked out.
QString wordText(const QTextBlock& block) {
  QString text = block.text();
  for (auto it = block.begin(); !it.atEnd(); ++it) {
    const QTextFragment fragment = it.fragment();
    const QTextCharFormat format = fragment.charFormat();
    if (mergeFieldId(format) || format.isImageFormat())
      text.replace(fragment.position() - block.position(), fragment.length(), QString(fragment.length(), QLatin1Char(' ')));
  }
  return text;
}

}  // namespace

TWordWalk::TWordWalk(QTextDocument& document) : document_(document) {}

QString TWordWalk::nextWord() {
  // Clearing the span first makes selection() and replace() inert if no word is found.
  start_ = end_ = -1;
  for (QTextBlock block = document_.findBlock(position_); block.isValid(); block = block.next()) {
    const QString text = wordText(block);
    // Only the first block can start mid-way. Each later block's position equals position_, so
    // scanning starts at 0.
    qsizetype i = std::max(0, position_ - block.position());
    while (i < text.size()) {
      if (!isWordChar(text[i])) {
        ++i;
        continue;
      }
      const qsizetype begin = i;
      bool digits = false;
      while (i < text.size() &&
             (isWordChar(text[i]) || (isApostrophe(text[i]) && i + 1 < text.size() && isWordChar(text[i + 1])))) {
        digits = digits || text[i].isDigit();
        ++i;
      }
      // "abc1" is skipped whole, and the scan goes on after it.
      if (digits) continue;
      start_ = block.position() + int(begin);
      end_ = block.position() + int(i);
      position_ = end_;
      return text.mid(begin, i - begin);
    }
    position_ = block.position() + block.length();
  }
  position_ = document_.characterCount();
  return {};
}

QTextCursor TWordWalk::selection() const {
  QTextCursor cursor(&document_);
  if (start_ < 0) return cursor;
  cursor.setPosition(start_);
  cursor.setPosition(end_, QTextCursor::KeepAnchor);
  return cursor;
}

void TWordWalk::replace(const QString& text) {
  if (start_ < 0) return;
  QTextCursor cursor(&document_);
  // A cursor's char format is that of the character before its position, so start_+1 reads the
  // word's first letter.
  cursor.setPosition(start_ + 1);
  const QTextCharFormat format = cursor.charFormat();  // the word's first letter
  cursor = selection();
  cursor.insertText(text, format);
  // position_ follows the new text, so a replacement of a different length is not rescanned.
  position_ = end_ = start_ + int(text.size());
}

void TWordWalk::end() {
  start_ = end_ = -1;
  position_ = 0;
}

}  // namespace qvx
