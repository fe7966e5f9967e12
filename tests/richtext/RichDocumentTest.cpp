// What the editors do with the document: attributes at a cursor, merge
// fields, the word walk of the spell check.
#include <gtest/gtest.h>

#include <QTextDocument>

#include "RichTextTestSupport.h"
#include "richtext/Rtf.h"
#include "richtext/WordWalk.h"

namespace qvx::test {
namespace {

// Each attribute set is applied to the paragraph holding the cursor, which is "two" after the
// inserts, and must read back exactly; the cases mix every line-height rule and alignment with
// values as small as one twip.
TEST(RichDocument, ParagraphAttributesInTwips) {
  ensureGuiApp();
  TFaxRichDocument doc;
  QTextCursor cursor(doc.document());
  cursor.insertText("one");
  cursor.insertBlock();
  cursor.insertText("two");
  const TParagraphAttributes cases[] = {
      {1440, 1440, 0, 20, 0, 0, lhAuto, Qt::AlignLeft, false},
      {720, 1440, 567, 240, 120, 300, lhAtLeast, Qt::AlignHCenter, false},
      {0, 283, 1, 1, 7, 250, lhExactly, Qt::AlignRight, true},
      {1800, 360, 0, 0, 0, 360, lhMultiple, Qt::AlignJustify, true},
  };
  for (const TParagraphAttributes& a : cases) {
    doc.setParagraphAttributes(cursor, a);
    EXPECT_EQ(doc.paragraphAttributes(cursor), a);
    // The first paragraph, "one", must keep the default attributes after every case, so setting
    // attributes touches only the cursor's own paragraph.
    EXPECT_EQ(paragraphAttributes(doc.document()->begin().blockFormat()), TParagraphAttributes{});
  }
  // The page-break command: the mark and nothing else changes.
  QTextCursor first(doc.document());
  // A cursor at position 0 lies in the first paragraph, whose attributes are still the defaults,
  // so the expected value differs from the defaults only in pageBreak.
  doc.setPageBreak(first);
  TParagraphAttributes expected;
  expected.pageBreak = true;
  EXPECT_EQ(doc.paragraphAttributes(first), expected);
}

// With no selection, setWritingAttributes sets the format that later typing takes; with a
// selection, only the selected text changes.
TEST(RichDocument, WritingAttributesApplyToSelectionOrWhatComesNext) {
  ensureGuiApp();
  TFaxRichDocument doc;
  QTextCursor cursor(doc.document());
  const TWritingAttributes defaultFont{"DejaVu Serif", 11, false, true, false};
  // Nothing is typed yet, so the attributes land in the first block's character format, and text
  // inserted next picks them up.
  doc.setWritingAttributes(cursor, defaultFont);  // an empty text: the default font
  EXPECT_EQ(writingAttributes(doc.document()->begin().charFormat()), defaultFont);
  cursor.insertText("Hello world");
  EXPECT_EQ(writingAttributes(fragments(doc.document()->begin())[0].charFormat()), defaultFont);
  // Positions 6 to 11 select "world", so the bold attributes split the paragraph into two runs.
  cursor.setPosition(6);
  cursor.setPosition(11, QTextCursor::KeepAnchor);
  const TWritingAttributes bold{"DejaVu Sans", 14, true, false, true};
  doc.setWritingAttributes(cursor, bold);
  const auto runs = fragments(doc.document()->begin());
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].text(), "Hello ");
  EXPECT_EQ(writingAttributes(runs[1].charFormat()), bold);
  QTextCursor at(doc.document());
  // Position 8 lies inside "world", so reading at a collapsed cursor gives the format of the run
  // around it.
  at.setPosition(8);
  EXPECT_EQ(doc.writingAttributes(at), bold);
}

TEST(RichDocument, MergeFieldsShowNamesOrValuesAndKeepThemInRtf) {
  ensureGuiApp();
  TFaxRichDocument doc;
  // Only fields 1 and 4 have values, so the provider returns nullopt for field 3.
  std::map<int, QString> values = {{1, "Jane Doe"}, {4, "2024-05-06"}};
  doc.setFieldValueProvider([&](int number) -> std::optional<QString> {
    auto it = values.find(number);
    return it == values.end() ? std::nullopt : std::optional(it->second);
  });
  QTextCursor cursor(doc.document());
  cursor.insertText("To: ");
  doc.insertMergeField(cursor, {1, "[RECIPIENT]"});
  // Two adjacent fields with the same number and name stay apart, which is why the name and later
  // the value appear twice.
  doc.insertMergeField(cursor, {1, "[RECIPIENT]"});  // side by side: still two fields
  cursor.insertText(" on ");
  doc.insertMergeField(cursor, {4, "[DATE]"});
  cursor.insertText(", ");
  doc.insertMergeField(cursor, {3, "[SUBJECT]"});  // the program gives no value for it
  EXPECT_EQ(doc.plainText(), "To: [RECIPIENT][RECIPIENT] on [DATE], [SUBJECT]");
  // The cursor's format after a field carries no merge-field mark, so text typed next does not
  // join the field.
  EXPECT_FALSE(mergeField(cursor.charFormat())) << "typing after a field is no part of it";

  doc.setShowFieldValues(true);
  // Field 3 has no value, so it keeps showing its name even with values shown.
  EXPECT_EQ(doc.plainText(), "To: Jane DoeJane Doe on 2024-05-06, [SUBJECT]");
  values[1] = QString(150, QLatin1Char('x'));
  doc.refreshMergeFields();
  // Two values of 150 characters each show as 200 characters in all, not 300, so a long value is
  // shortened when shown.
  EXPECT_EQ(doc.plainText(), "To: " + QString(200, QLatin1Char('x')) + " on 2024-05-06, [SUBJECT]");
  values[1] = "";
  doc.refreshMergeFields();
  // An empty value shows as nothing rather than as the name, which leaves two spaces between "To:"
  // and "on".
  EXPECT_EQ(doc.plainText(), "To:  on 2024-05-06, [SUBJECT]");
  // The new value is not shown until refreshMergeFields runs, so the saved RTF and the text loaded
  // from it still have empty results for field 1.
  values[1] = "John";

  // In RTF: instruction with number and name, result with the value shown.
  const QByteArray rtf = doc.saveRtf();
  // The instruction keeps the field's number and quoted name, and the result group holds the text
  // shown at save time.
  EXPECT_NE(rtf.indexOf(R"({\field{\*\fldinst QVXMERGE 4 "[DATE]"}{\fldrslt {)"), -1) << rtf.constData();
  EXPECT_NE(rtf.indexOf("2024-05-06}}}"), -1) << rtf.constData();
  auto loaded = rtfDocument(rtf);
  EXPECT_EQ(loaded->plainText(), "To:  on 2024-05-06, [SUBJECT]");
  EXPECT_FALSE(loaded->document()->isUndoAvailable()) << "loading is no edit to undo";
  // The provider maps n to n times 11, so fields 1, 1, 4 and 3 show "11", "11", "44" and "33",
  // giving "To: 1111 on 44, 33".
  loaded->setFieldValueProvider([](int number) { return QString::number(number * 11); });
  loaded->setShowFieldValues(true);
  EXPECT_EQ(loaded->plainText(), "To: 1111 on 44, 33");
  loaded->setShowFieldValues(false);
  // With values hidden, the names come back from the loaded instructions, even though only the
  // results were shown after loading.
  EXPECT_EQ(loaded->plainText(), "To: [RECIPIENT][RECIPIENT] on [DATE], [SUBJECT]");
}

TEST(WordWalk, WalksWordsSelectsAndReplaces) {
  auto doc = rtfDocument(
      R"({\rtf1\ansi {\b Teh} dog's 2024 b2b caf\u233?, {\field{\*\fldinst QVXMERGE 1 "[RECIPIENT]"}{\fldrslt Jnae}})"
      R"(\par l\u8217?\u233?t\u233? x\par})");
  TWordWalk walk(*doc->document());
  // The walk selects each word it returns, starting with the bold "Teh" of the first run.
  EXPECT_EQ(walk.nextWord(), "Teh");
  EXPECT_EQ(walk.selection().selectedText(), "Teh");
  walk.replace("The");
  // "dog's" keeps its inner apostrophe, while "2024" and "b2b" contain digits and are passed over.
  EXPECT_EQ(walk.nextWord(), "dog's");
  EXPECT_EQ(walk.nextWord(), u"café");
  walk.replace(QString::fromUtf16(u"Café"));
  // The merge field's result "Jnae" is never offered; the walk moves on to the next paragraph,
  // where the typographic apostrophe stays inside the word.
  EXPECT_EQ(walk.nextWord(), u"l’été");
  EXPECT_EQ(walk.nextWord(), "x");
  // At the end of the text the walk returns an empty string and leaves no selection.
  EXPECT_EQ(walk.nextWord(), "");
  EXPECT_FALSE(walk.selection().hasSelection());
  walk.end();
  EXPECT_EQ(doc->plainText(), u"The dog's 2024 b2b Café, Jnae\nl’été x");
  const QTextCharFormat replaced = fragments(doc->document()->begin())[0].charFormat();
  EXPECT_EQ(fragments(doc->document()->begin())[0].text(), "The");
  // The replacement "The" keeps the bold of the run it replaced.
  EXPECT_TRUE(writingAttributes(replaced).bold);
  // After end() the next call starts again from the first word, which now reads "The".
  EXPECT_EQ(walk.nextWord(), "The") << "after end() a walk begins again";
}

}  // namespace
}  // namespace qvx::test
