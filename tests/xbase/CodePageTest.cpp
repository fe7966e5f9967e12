// Text in the table's code page: UTF-8 at the API and cp1252 in the files,
// accented letters alike in UPPER, $ and ==, characters the code page lacks
// replaced visibly and reported, and UTF-8 an earlier version stored in an
// unmarked table read as such and rewritten by pack.
#include <gtest/gtest.h>

#include "XbaseTestUtil.h"
#include "support/TempHome.h"
#include "xbase/Table.h"

namespace qvx::xbase {
namespace {
namespace fs = std::filesystem;

class CodePageTest : public testing::Test {
 protected:
  test::TempHome home;
  fs::path dbf = home.path() / "QVX.DBF";
  fs::path fpt = home.path() / "QVX.FPT";

  std::unique_ptr<Table> tableWith(std::initializer_list<const char*> recipients) {
    Table::create(dbf, test::faxFields());
    auto t = Table::open(dbf);
    for (const char* r : recipients) {
      t->append();
      t->setText("RECIPIENT", r);
      t->post();
    }
    return t;
  }

  static bool holds(const std::string& bytes, const std::string& part) { return bytes.find(part) != std::string::npos; }
};

TEST_F(CodePageTest, NewTablesStoreCp1252AndReportWhatTheyCannotHold) {
  auto t = tableWith({});
  t->append();
  StoredText plain = t->setText("RECIPIENT", "Müller, Jérôme");
  StoredText snowman = t->setText("SUBJECT", "Grüße ☃ 東京");
  StoredText cut = t->setText("TIMESENT", "éèêëàâ");  // six letters in a field of five
  StoredText memo = t->setMemo("RTFDOC", "{\\rtf1 Straße ☃}");
  t->post();
  EXPECT_FALSE(plain.replaced || plain.cut);
  EXPECT_TRUE(snowman.replaced);
  EXPECT_FALSE(snowman.cut);
  EXPECT_TRUE(cut.cut);
  EXPECT_FALSE(cut.replaced);
  EXPECT_TRUE(memo.replaced);
  t->close();

  std::string table = test::readFile(dbf);
  EXPECT_EQ(table[29], '\x03');  // marked cp1252 (Windows ANSI)
  EXPECT_TRUE(holds(table, "M\xFCller, J\xE9r\xF4me"));
  EXPECT_TRUE(holds(table, "Gr\xFC\xDF" "e ? ??"));
  EXPECT_TRUE(holds(test::readFile(fpt), "Stra\xDF" "e ?}"));
  t = Table::open(dbf);
  t->go(1);
  EXPECT_EQ(t->text("RECIPIENT"), "Müller, Jérôme");
  EXPECT_EQ(t->text("SUBJECT"), "Grüße ? ??");
  EXPECT_EQ(t->text("TIMESENT"), "éèêëà");  // cut after the fifth letter, not inside one
  EXPECT_EQ(t->memo("RTFDOC"), "{\\rtf1 Straße ?}");
  EXPECT_EQ(t->value("RECIPIENT").text, "Müller, Jérôme" + std::string(21, ' '));
}

// The cleanup builds these expressions from text in capitals (Unicode rules).
TEST_F(CodePageTest, UpperDollarAndEqualityAgreeForAccentedLetters) {
  auto t = tableWith({"müller", "Müller GmbH", "MÜLLER", "Mueller", "  müller  ", "Jérôme Lefèvre", "JÉRÔME LEFÈVRE", "Zoë"});
  struct Case {
    const char* expression;
    std::vector<uint32_t> matches;
  };
  const Case cases[] = {
      {"ALLTRIM(UPPER(RECIPIENT))==\"MÜLLER\"", {1, 3, 5}},
      {"\"MÜLLER\"$ALLTRIM(UPPER(RECIPIENT))", {1, 2, 3, 5}},
      {"ALLTRIM(UPPER(RECIPIENT))==\"JÉRÔME LEFÈVRE\"", {6, 7}},
      {"\"LEFÈVRE\"$ALLTRIM(UPPER(RECIPIENT))", {6, 7}},
      {"\"ZOË\"$UPPER(RECIPIENT)", {8}},
      {"LOWER(RECIPIENT)=\"jérôme\"", {6, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    t->setQuery(c.expression);
    EXPECT_EQ(t->visibleRecords(), c.matches);
  }
  t->setQuery("");
  t->go(7);
  EXPECT_EQ(t->evaluate("LOWER(RECIPIENT)").text, "jérôme lefèvre" + std::string(21, ' '));
  // An index on UPPER() puts both spellings under one key.
  t->indexTag("RECIPIENT", "UPPER(RECIPIENT)", false, "");
  ASSERT_TRUE(t->seek("MÜLLER"));
  EXPECT_EQ(t->recNo(), 1u);
  // Blanks first, then by code page bytes (U before Ü), equal keys by record number.
  EXPECT_EQ(test::walk(*t), (std::vector<uint32_t>{5, 6, 7, 4, 1, 3, 2, 8}));
  EXPECT_TRUE(t->check().empty());
}

TEST_F(CodePageTest, UnmarkedTablesKeepTheirHeaderAndUtf8FromAnEarlierVersionIsReadAndRewritten) {
  {
    auto t = tableWith({"XXXXXXX"});
    t->go(1);
    t->setMemo("RTFDOC", "{\\rtf1 YYYYYYYY}");
    t->post();
    t->indexTag("RECIPIENT", "UPPER(RECIPIENT)", false, ".not. deleted()");
  }
  // What an earlier version wrote: no code page mark, UTF-8 text.
  std::string table = test::readFile(dbf), memos = test::readFile(fpt);
  table[29] = '\0';
  table.replace(table.find("XXXXXXX"), 7, "Müller");
  memos.replace(memos.find("YYYYYYYY"), 8, "Grüße!");
  test::writeFile(dbf, table);
  test::writeFile(fpt, memos);

  auto t = Table::open(dbf);
  t->go(1);
  EXPECT_EQ(t->text("RECIPIENT"), "Müller");
  EXPECT_EQ(t->memo("RTFDOC"), "{\\rtf1 Grüße!}");
  t->append();
  t->setText("RECIPIENT", "Jérôme");  // stored in the code page, cp1252
  t->post();
  EXPECT_EQ(t->text("RECIPIENT"), "Jérôme");
  t->close();
  EXPECT_EQ(test::readFile(dbf)[29], '\0');  // another program's table keeps its header
  EXPECT_TRUE(holds(test::readFile(dbf), "J\xE9r\xF4me"));

  t = Table::open(dbf);
  t->pack();  // rewrites the old UTF-8 in the code page
  t->close();
  table = test::readFile(dbf);
  EXPECT_EQ(table[29], '\0');
  EXPECT_TRUE(holds(table, "M\xFCller "));
  EXPECT_TRUE(holds(test::readFile(fpt), "{\\rtf1 Gr\xFC\xDF" "e!}"));
  t = Table::open(dbf);
  t->go(1);
  EXPECT_EQ(t->text("RECIPIENT"), "Müller");
  EXPECT_EQ(t->memo("RTFDOC"), "{\\rtf1 Grüße!}");
  t->setQuery("\"MÜLLER\"$UPPER(RECIPIENT)");
  EXPECT_EQ(t->visibleRecords(), std::vector<uint32_t>{1});
  EXPECT_TRUE(t->check().empty());
}

}  // namespace
}  // namespace qvx::xbase
