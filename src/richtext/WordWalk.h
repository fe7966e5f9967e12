#pragma once
// The word walk of the spell check: from the start of a document, word by
// word, with the current word selectable and replaceable. Merge fields and
// words holding digits are passed over.
#include <QString>
#include <QTextCursor>

class QTextDocument;

namespace qvx {

class TWordWalk {
 public:
  // Begins at the start of the document.
  explicit TWordWalk(QTextDocument& document);

  // The next word; empty when the text is finished.
  QString nextWord();
  // A cursor selecting the current word (no selection before the first
  // word and after the end).
  QTextCursor selection() const;
  // Replaces the current word; the walk goes on after the new text.
  void replace(const QString& text);
  // Ends the walk: no word is current any more.
  void end();

 private:
  QTextDocument& document_;
  int position_ = 0;  // where the search for the next word starts
  int start_ = -1;    // the current word, [start_, end_)
  int end_ = -1;
};

}  // namespace qvx
