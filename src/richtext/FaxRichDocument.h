#pragma once
// TFaxRichDocument: the document of the rich-text control, usable without
// a window. It owns the QTextDocument an editing widget shows and offers
// what the editors, the cover sheet templates, the spell check and the
// renderer need: RTF in and out, the page layout, zoom and word wrap, the
// writing and paragraph attributes at a cursor, the page-break mark, merge
// fields, and painting one page into a monochrome bitmap.
#include <QObject>
#include <QTextCursor>
#include <memory>

#include "richtext/MergeFields.h"
#include "richtext/RichFormats.h"

class QImage;
class QTextDocument;

namespace qvx {

class TPagePainter;

class TFaxRichDocument : public QObject {
  Q_OBJECT

 public:
  explicit TFaxRichDocument(QObject* parent = nullptr);
  ~TFaxRichDocument() override;

  QTextDocument* document() const { return document_; }

  // RTF. Loading replaces the text and the page layout; a damaged text
  // raises ERtfError and leaves the document empty. A file that cannot be
  // read or written raises std::runtime_error; saving writes a new file and
  // renames it into place.
  void loadRtf(const QByteArray& rtf);
  QByteArray saveRtf() const;
  void loadFile(const QString& path);
  void saveFile(const QString& path) const;
  void clear();

  // The text: paragraphs and line breaks as "\n", merge fields as they
  // show, pictures left out.
  QString plainText() const;

  // The page in twips, the zoom in percent and the word-wrap flag, as an
  // editing widget shows them; viewChanged() tells it of a change.
  TPageLayout pageLayout() const { return page_; }
  void setPageLayout(const TPageLayout& page);
  int zoom() const { return zoom_; }
  void setZoom(int percent);
  bool wordWrap() const { return wordWrap_; }
  void setWordWrap(bool on);

  // Writing attributes at a cursor: of the character before it, or those it
  // writes with. Setting them changes the selection, or else what the
  // cursor writes next (and an empty paragraph's own format).
  TWritingAttributes writingAttributes(const QTextCursor& cursor) const;
  void setWritingAttributes(QTextCursor& cursor, const TWritingAttributes& attributes);
  void mergeCharFormat(QTextCursor& cursor, const QTextCharFormat& format);

  // Paragraph attributes of the paragraph at the cursor; setting them
  // changes every paragraph the selection touches.
  TParagraphAttributes paragraphAttributes(const QTextCursor& cursor) const;
  void setParagraphAttributes(QTextCursor& cursor, const TParagraphAttributes& attributes);
  // Sets the page-break mark of the paragraph at the cursor.
  void setPageBreak(QTextCursor& cursor, bool on = true);

  // Merge fields: inserted at a cursor, showing their names or the values
  // the provider gives by number (asked again by refreshMergeFields()).
  void insertMergeField(QTextCursor& cursor, const TMergeField& field);
  void setFieldValueProvider(TFieldValueProvider provider);
  void setShowFieldValues(bool values);
  bool showFieldValues() const { return showValues_; }
  void refreshMergeFields();

  // Paints the page beginning at `start` into `rect` of a Format_Mono page
  // bitmap at 200 dots per inch; returns where the next page begins, or 0
  // at the end (TPagePainter).
  int paintPage(QImage& page, const QRect& rect, int start);

 signals:
  void viewChanged();

 private:
  QTextDocument* document_;
  TPageLayout page_;
  int zoom_ = 100;
  bool wordWrap_ = true;
  bool showValues_ = false;
  TFieldValueProvider values_;
  std::unique_ptr<TPagePainter> painter_;
};

}  // namespace qvx
