// The fax log cleanup utility on real tables: bulk deletions, counts,
// questions, and the rebuild that follows when the window closes.
#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>

#include "support/LogRecords.h"
#include "support/WindowTestSupport.h"
#include "faxlog/CleanupExpressions.h"
#include "app/DataManager.h"
#include "app/DateSelector.h"
#include "app/DeleteConditions.h"
#include "app/FaxLogModel.h"
#include "app/MainScreen.h"
#include "app/QuickSetupStub.h"
#include "support/TempHome.h"

namespace qvx::test {
namespace {

// Each test starts from four outgoing faxes and two received faxes whose files lie in receive/.
// Two of the outgoing faxes are sent with dates, and two are unsent with empty dates. Both log
// tables then stay open for the forms under test.
class CleanupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureApp();
    // Fields follow OutgoingFax: recipient, phone, subject, sent, date, time, result, pages; the
    // mixed-case names Miller and Amir exercise the case-blind matching.
    addOutgoing(home.path(), {{"SMITH", "555-0101", "Invoice", true, "20261101", "09:15", "SENT", 2},
                              {"Miller", "555-0102", "Quote", true, "20261205", "10:00", "OK", 1},
                              {"JONES", "555-0103", "Draft", false, "", "", "", 0},
                              {"Amir", "555-0104", "Plans", false, "", "", "", 0}});
    // 20 October and 10 December lie on either side of 1 December, the cut-off of the received
    // half of the before-date test.
    addReceived(home.path(), {{"ACME", "20261020", "08:00", "FAX00001.APF", "", 1},
                              {"BETA", "20261210", "09:00", "FAX00002.APF", "", 2}});
    std::filesystem::create_directories(home.path() / "receive");
    writeFile(home.path() / "receive" / "FAX00001.APF", "apf");
    writeFile(home.path() / "receive" / "FAX00002.APF", "apf");
    outgoing = std::make_unique<faxlog::FaxLogTable>(faxlog::LogTable::Outgoing, home.path());
    received = std::make_unique<faxlog::FaxLogTable>(faxlog::LogTable::Received, home.path());
    ASSERT_TRUE(outgoing->open());
    ASSERT_TRUE(received->open());
  }
  // Lists the field of each record that first()/next() reach under the table's current query,
  // sorted so the result does not depend on index order; an empty table gives an empty list
  // because first() fails.
  std::vector<std::string> visible(faxlog::FaxLogTable& log, const char* field) {
    std::vector<std::string> v;
    xbase::Table& t = log.table();
    for (bool ok = t.first(); ok && !t.eof(); ok = t.next()) v.push_back(t.text(field));
    std::sort(v.begin(), v.end());
    return v;
  }
  TempHome home;
  QuickSetupStub quickSetup;  // a fresh directory is a first run
  std::unique_ptr<faxlog::FaxLogTable> outgoing, received;
};

// With 31 December 2026, SMITH (1 November) and Miller (5 December) go, while JONES and Amir
// survive because the expression excludes an empty DATESENT.
TEST_F(CleanupTest, BeforeDateNeverDeletesUnsentFaxes) {
  TDMForm form(*outgoing, *received, home.path() / "receive");
  form.FormActivate();
  PromptRecorder yes;
  form.DeleteBeforeDate(QDate(2026, 12, 31));
  ASSERT_EQ(yes.texts().size(), 2u);
  EXPECT_EQ(yes.seen[0].caption, "DELETE");
  EXPECT_TRUE(yes.seen[0].text.startsWith("Delete all outgoing faxes prior to "));
  EXPECT_TRUE(yes.seen[0].text.endsWith(" (action is permanent)?"));
  EXPECT_EQ(yes.seen[1].text, "2 deleted.");
  EXPECT_EQ(visible(*outgoing, "RECIPIENT"), (std::vector<std::string>{"Amir", "JONES"}));
  EXPECT_TRUE(form.changesMade());

  // Page 1 is the incoming log, so the same call now works on the received table and its DATEREC
  // field.
  form.showPage(1);
  form.DeleteBeforeDate(QDate(2026, 12, 1));
  EXPECT_EQ(yes.seen.back().text, "1 deleted.");
  EXPECT_EQ(visible(*received, "FROM"), (std::vector<std::string>{"BETA"}));
  // Deleting ACME also removes its fax file; BETA's file, dated after the cut-off, stays.
  EXPECT_FALSE(std::filesystem::exists(home.path() / "receive" / "FAX00001.APF"));
  EXPECT_TRUE(std::filesystem::exists(home.path() / "receive" / "FAX00002.APF"));
}

// " mi " matches three records only because the text is trimmed and upper-cased before the
// containment test; JONES has no MI.
TEST_F(CleanupTest, PartialMatchIgnoresCase) {
  TDMForm form(*outgoing, *received, home.path() / "receive");
  form.FormActivate();
  PromptRecorder yes;
  form.DeleteWhere(faxlog::MatchExpression("RECIPIENT", " mi ", false).toStdString());
  EXPECT_EQ(yes.texts().back(), "3 deleted.");  // SMITH, Miller, and Amir contains "MI" too
  EXPECT_EQ(visible(*outgoing, "RECIPIENT"), (std::vector<std::string>{"JONES"}));
}

TEST_F(CleanupTest, ExactMatchNeedsTheWholeField) {
  TDMForm form(*outgoing, *received, home.path() / "receive");
  form.FormActivate();
  PromptRecorder yes;
  // The exact form compares the whole trimmed, upper-cased field with ==, so only Miller matches.
  form.DeleteWhere(faxlog::MatchExpression("RECIPIENT", "miller", true).toStdString());
  EXPECT_EQ(yes.texts().back(), "1 deleted.");
  EXPECT_EQ(visible(*outgoing, "RECIPIENT"), (std::vector<std::string>{"Amir", "JONES", "SMITH"}));
}

TEST_F(CleanupTest, NothingMatchedReportsZeroAndStartsNoRebuild) {
  // The fixture's handles are dropped so the main window opens the log files itself.
  outgoing.reset();
  received.reset();
  PromptRecorder yes;
  TMainScreen w;
  w.FirstActivation();  // answers Yes to the reindex question
  // Counted after the start-up prompts, so exactly one new prompt means only the count report was
  // shown.
  const size_t before = yes.seen.size();
  // Queued before the menu call because the cleanup form runs modally inside that call; the timer
  // finds the form once it shows.
  whenModal([](QDialog* d) {
    auto* form = qobject_cast<TDMForm*>(d);
    ASSERT_NE(form, nullptr);
    form->DeleteWhere(faxlog::MatchExpression("RECIPIENT", "nobody", true).toStdString());
    // Nothing deleted leaves changesMade false, which is why closing starts no rebuild and asks
    // nothing more.
    EXPECT_FALSE(form->changesMade());
    form->accept();
  });
  w.mnuFaxLogCleanupClick();
  ASSERT_EQ(yes.seen.size(), before + 1);
  EXPECT_EQ(yes.seen.back().text, "0 deleted.");
  EXPECT_EQ(w.faxModel()->rowCount(), 4);
}

// Deletes the two sent faxes and every received fax, then closes the window, whose rebuild packs
// both files and empties the receive folder.
TEST_F(CleanupTest, ClosingAfterDeletionRebuildsAndRecordsLeaveTheFiles) {
  outgoing.reset();
  received.reset();
  PromptRecorder yes;
  {
    TMainScreen w;
    w.FirstActivation();
    whenModal([](QDialog* d) {
      auto* form = qobject_cast<TDMForm*>(d);
      form->DeleteSentClick();
      form->showPage(1);
      form->DeleteAllClick();
      form->accept();
    });
    w.mnuFaxLogCleanupClick();
    // The two unsent faxes remain; both tabs stay even with the received log empty.
    EXPECT_EQ(w.faxModel()->rowCount(), 2);
    EXPECT_EQ(w.recModel()->rowCount(), 0);
    EXPECT_EQ(w.tabSet()->count(), 2);
    w.close();
  }
  std::vector<QString> texts = yes.texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Delete all received faxes ? (action is permanent)"),
            texts.end());
  // recordsOnDisk counts deleted records too, so 2 and 0 show the files were packed.
  EXPECT_EQ(recordsOnDisk(home.path() / "QVX.DBF"), 2u);
  EXPECT_EQ(recordsOnDisk(home.path() / "QVXREC.DBF"), 0u);
  EXPECT_TRUE(std::filesystem::is_empty(home.path() / "receive"));
}

// The sent and not-sent actions show only on the outgoing page. Emptying the received log marks
// its tab "(none)" and disables the actions menu and the grid while that page shows. Going back to
// the outgoing page enables the menu again.
TEST_F(CleanupTest, StateFollowsPageAndEmptyTables) {
  TDMForm form(*outgoing, *received, home.path() / "receive");
  form.FormActivate();
  EXPECT_TRUE(form.deleteSentAction()->isVisible());
  form.showPage(1);
  EXPECT_FALSE(form.deleteSentAction()->isVisible());
  EXPECT_FALSE(form.deleteNotSentAction()->isVisible());
  PromptRecorder yes;
  form.DeleteAllClick();
  EXPECT_EQ(form.pages()->tabText(1), "Incoming Faxes (none)");
  EXPECT_EQ(form.pages()->tabText(0), "Outgoing Faxes");
  EXPECT_FALSE(form.actionsMenu()->isEnabled());
  EXPECT_FALSE(form.RecGrid()->isEnabled());
  form.showPage(0);
  EXPECT_TRUE(form.actionsMenu()->isEnabled());

  // Closing puts the main window's query back: deleted records stay hidden.
  form.done(QDialog::Accepted);
  EXPECT_EQ(received->table().query(), ".not. deleted()");
}

// Answering No changes nothing; answering Yes deletes the selected fax, leaving three rows.
TEST_F(CleanupTest, DeleteCurrentAsksAndMovesToTheNextRecord) {
  TDMForm form(*outgoing, *received, home.path() / "receive");
  form.FormActivate();
  form.SendGrid()->setCurrentIndex(form.SendGrid()->model()->index(0, 0));
  {
    PromptRecorder no([](const Prompt&) { return false; });
    form.DeleteCurrentClick();
    ASSERT_EQ(no.seen.size(), 1u);
    EXPECT_EQ(no.seen[0].caption, "DELETE");
    EXPECT_EQ(no.seen[0].text, "Delete this fax? (action is permanent)");
    EXPECT_FALSE(form.changesMade());
  }
  PromptRecorder yes;
  form.DeleteCurrentClick();
  EXPECT_TRUE(form.changesMade());
  EXPECT_EQ(form.SendGrid()->model()->rowCount(), 3);
}

// ---- the two dialogs of the cleanup

TEST(CleanupDialogs, ConditionsDialogFillsFromRecordAndRefusesBlank) {
  ensureApp();
  TDeleteForConditions received;
  // The padded name is trimmed; From is checked and the outgoing-only recipient and phone controls
  // are disabled.
  received.prepareReceived("  ACME CORP  ");
  EXPECT_TRUE(received.fromButton()->isChecked());
  EXPECT_FALSE(received.FaxRECIPIENT()->isEnabled());
  EXPECT_FALSE(received.phoneButton()->isEnabled());
  EXPECT_EQ(received.FaxFROM()->text(), "ACME CORP");
  // Exact match is the default: the trimmed, upper-cased field must equal the text.
  EXPECT_EQ(received.expression(), "ALLTRIM(UPPER(FROM))==\"ACME CORP\"");
  received.ExactMatch()->setChecked(false);
  // Unchecking Exact swaps to the $ containment test, with the text on the left.
  EXPECT_EQ(received.expression(), "\"ACME CORP\"$ALLTRIM(UPPER(FROM))");

  TDeleteForConditions outgoing;
  outgoing.prepareOutgoing("Miller", "555-0102");
  EXPECT_FALSE(outgoing.FaxFROM()->isEnabled());
  outgoing.phoneButton()->setChecked(true);
  EXPECT_EQ(outgoing.expression(), "ALLTRIM(UPPER(PHONE))==\"555-0102\"");

  // Text of blanks only counts as empty: one prompt, and the result is Rejected.
  outgoing.FaxPHONE()->setText("   ");
  PromptRecorder yes;
  outgoing.OkButtonClick();
  ASSERT_EQ(yes.seen.size(), 1u);
  EXPECT_EQ(yes.seen[0].text, "Please enter a value");
  EXPECT_EQ(outgoing.result(), QDialog::Rejected);

  outgoing.FaxPHONE()->setText("555");
  outgoing.OkButtonClick();
  EXPECT_EQ(yes.seen.back().caption, "VERIFY DELETE");
  EXPECT_EQ(yes.seen.back().text, "Are you sure you wish to delete all faxes matching this criteria?");
  EXPECT_EQ(outgoing.result(), QDialog::Accepted);
}

TEST(CleanupDialogs, BeforeDateExpressionAndDateSelector) {
  ensureApp();
  // The date is written month/day/year for CTOD, true picks DATESENT and false DATEREC, and the
  // EMPTY clause keeps undated records out.
  EXPECT_EQ(faxlog::BeforeDateExpression(QDate(2026, 3, 7), true),
            "(DATESENT<CTOD(\"03/07/2026\")) .and. (.not. EMPTY(DATESENT))");
  EXPECT_EQ(faxlog::BeforeDateExpression(QDate(2026, 3, 7), false),
            "(DATEREC<CTOD(\"03/07/2026\")) .and. (.not. EMPTY(DATEREC))");
  // A double quote in the typed text cannot end the xBase string early.
  EXPECT_EQ(faxlog::MatchExpression("FROM", "a\"b", true), "ALLTRIM(UPPER(FROM))==\"AB\"");

  TDateSelector selector;
  EXPECT_EQ(selector.calendar()->firstDayOfWeek(), Qt::Sunday);
  // 29 February 2024 plus a year clamps to 28 February 2025, and a month back from there keeps day
  // 28.
  selector.setDate(QDate(2024, 2, 29));
  selector.YearPlusClick();
  EXPECT_EQ(selector.date(), QDate(2025, 2, 28));
  selector.MonthMinusClick();
  EXPECT_EQ(selector.date(), QDate(2025, 1, 28));
  EXPECT_EQ(selector.panelText(), QLocale().toString(QDate(2025, 1, 28), "dddd, MMMM d, yyyy"));
  selector.TodayClick();
  EXPECT_EQ(selector.date(), QDate::currentDate());
}

}  // namespace
}  // namespace qvx::test
