// The main window over real fax log tables in a temporary data directory.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>

#include "support/LogRecords.h"
#include "support/WindowTestSupport.h"
#include "app/CommandRules.h"
#include "app/FaxLogModel.h"
#include "app/MainScreen.h"
#include "app/QuickSetupStub.h"
#include "app/RebuildIndexesForm.h"
#include "faxlog/RebuildIndexes.h"
#include "settings/IniFile.h"
#include "support/TempHome.h"

namespace qvx::test {
namespace {

// ---- the enabling rules and the guard as plain functions

struct ButtonCase {
  // 0 is the outgoing page and 1 the received one, as the rows below use them.
  const char* name;
  int page;
  // Whether the outgoing and received tables hold records, and whether receive mode is on.
  bool out, rec, receiveMode;
  TButtonStates expected;
};

// Arguments go in the order of the column headings below: new, clone, send, receive, edit, delete,
// view, outgoing grid, received grid.
TButtonStates states(bool n, bool c, bool s, bool r, bool e, bool d, bool v, bool og, bool rg) {
  return {n, c, s, r, e, d, v, og, rg};
}

// With both tables empty, only New (on the outgoing page) and Receive stay on. Send follows the
// outgoing table whatever the page, and record commands follow the records of the page shown. In
// the last row, receive mode turns off Receive alone.
TEST(CommandRules, EnablingFollowsPageRecordsAndReceiveMode) {
  const ButtonCase cases[] = {
      // name                      page out    rec    recv   new    clone  send   recv   edit   del    view   og     rg
      {"both empty, outgoing", 0, false, false, false, states(true, false, false, true, false, false, false, false, false)},
      {"both empty, received", 1, false, false, false, states(false, false, false, true, false, false, false, false, false)},
      {"outgoing only, page 0", 0, true, false, false, states(true, true, true, true, true, true, true, true, false)},
      {"outgoing only, page 1", 1, true, false, false, states(false, false, true, true, false, false, false, true, false)},
      {"received only, page 1", 1, false, true, false, states(false, false, false, true, true, true, true, false, true)},
      {"both, receive mode", 0, true, true, true, states(true, true, true, false, true, true, true, true, true)},
  };
  // The case name tags any failing row.
  for (const ButtonCase& c : cases)
    EXPECT_EQ(ComputeButtonStates(c.page, c.out, c.rec, c.receiveMode), c.expected) << c.name;
}

// Every listed command is refused in receive mode and allowed without it. Send gets its own
// refusal, and Delete is refused only on the received page. Viewing, receiving and exiting pass
// even in receive mode.
TEST(CommandRules, ReceiveModeGuard) {
  using C = TMainCommand;
  for (C refused : {C::NewFax, C::EditFax, C::CloneFax, C::CoverSheets, C::PhoneBook,
                    C::RebuildIndexes, C::Preferences, C::LogCleanup, C::VisitWebsite}) {
    EXPECT_EQ(ReceiveModeGuard(refused, 0, true), TGuard::Refused);
    EXPECT_EQ(ReceiveModeGuard(refused, 0, false), TGuard::None);
  }
  EXPECT_EQ(ReceiveModeGuard(C::SendFax, 0, true), TGuard::RefusedSend);
  EXPECT_EQ(ReceiveModeGuard(C::DeleteFax, kReceivedPage, true), TGuard::Refused);
  EXPECT_EQ(ReceiveModeGuard(C::DeleteFax, kOutgoingPage, true), TGuard::None);
  for (C allowed : {C::ViewPrint, C::ViewPrintOutgoing, C::ReceiveFaxes, C::Exit})
    EXPECT_EQ(ReceiveModeGuard(allowed, 1, true), TGuard::None);
}

// ---- the window

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { ensureApp(); }
  // Seeds one sent and one unsent outgoing fax and two received faxes with files; 2 December is
  // newer than 30 November, so the received grid lists +1 555 0199 first.
  void seed() {
    addOutgoing(home.path(), {{"SMITH", "555-0101", "Invoice 17", true, "20261201", "09:15", "SENT", 2},
                              {"Miller", "555-0102", "Quote", false, "", "", "", 0}});
    addReceived(home.path(), {{"ACME CORP", "20261130", "14:02", "FAX00001.APF", "", 3},
                              {"+1 555 0199", "20261202", "08:30", "FAX00002.APF", "call back", 1}});
    std::filesystem::create_directories(home.path() / "receive");
    writeFile(home.path() / "receive" / "FAX00001.APF", "apf");
    writeFile(home.path() / "receive" / "FAX00002.APF", "apf");
  }
  // A window whose first activation has run, the reindex question answered No.
  std::unique_ptr<TMainScreen> openWindow() {
    // Lives until the function returns, so the reindex question raised by FirstActivation gets No,
    // and the old handler comes back afterwards.
    PromptRecorder no([](const Prompt&) { return false; });
    auto w = std::make_unique<TMainScreen>();
    w->show();
    w->FirstActivation();
    return w;
  }
  TempHome home;
  QuickSetupStub quickSetup;  // a fresh directory is a first run
};

// With both tables empty, every record command and both grids are disabled on either page.
TEST_F(MainWindowTest, EmptyTablesDisableRecordCommandsOnBothPages) {
  auto w = openWindow();
  for (int page : {0, 1}) {
    w->ShowPage(page);
    for (const char* caption : {"&Edit", "&Delete", "&Send", "&View", "&Print", "Clone Fax",
                                "Delete Fax", "&Edit Fax", "Send Fax", "View/Print Fax"})
      EXPECT_FALSE(w->action(caption)->isEnabled()) << caption << " on page " << page;
    EXPECT_FALSE(w->faxGrid()->isEnabled());
    EXPECT_FALSE(w->recFaxGrid()->isEnabled());
  }
  PromptRecorder rec;
  w->DeleteButtonClick();  // a command on an empty table only beeps
  // A beep is a prompt of kind Beep, so texts() stays empty.
  EXPECT_EQ(rec.beeps(), 1);
  EXPECT_TRUE(rec.texts().empty());
}

TEST_F(MainWindowTest, GridsShowRecordsNewestFirstAndPagesSwitch) {
  seed();
  auto w = openWindow();
  ASSERT_EQ(w->faxModel()->rowCount(), 2);
  ASSERT_EQ(w->recModel()->rowCount(), 2);
  EXPECT_EQ(w->faxModel()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Sent");
  EXPECT_EQ(w->recModel()->cellText(0, 2), "+1 555 0199");  // 2 December before 30 November
  QStringList sent;
  for (int r = 0; r < 2; ++r) sent << w->faxModel()->cellText(r, 0);
  // Sent shows Yes or "No " padded to three characters.
  EXPECT_TRUE(sent.contains("Yes") && sent.contains("No "));

  EXPECT_TRUE(w->action("&Delete")->isEnabled());
  EXPECT_FALSE(w->action("&Edit")->isEnabled());  // editing outgoing faxes needs the editor
  w->tabSet()->setCurrentIndex(1);  // as a click on the "Incoming" tab
  EXPECT_EQ(w->page(), 1);
  // Edit is enabled on the received page, where it edits the notes of a received fax.
  EXPECT_TRUE(w->action("&Edit")->isEnabled());
  EXPECT_TRUE(w->action("&Delete")->isEnabled());
}

// Commands start unavailable, and once made available they still obey the page rules. New and
// Clone go off on the received page while Send Fax stays on. Receive mode turns off Receive Faxes.
TEST_F(MainWindowTest, AvailableCommandsFollowTheRulesOnTheActions) {
  seed();
  auto w = openWindow();
  EXPECT_FALSE(w->action("&New")->isEnabled());  // no fax editor yet: stays disabled
  EXPECT_FALSE(w->action("C&over Sheets")->isEnabled());
  EXPECT_EQ(w->action("Send Fax")->shortcut(), QKeySequence("Ctrl+S"));
  using C = TMainCommand;
  for (C c : {C::NewFax, C::CloneFax, C::SendFax, C::ReceiveFaxes, C::EditOutgoingFax, C::ViewPrint,
              C::ViewPrintOutgoing, C::CoverSheets})
    w->setCommandAvailable(c, true);
  EXPECT_TRUE(w->action("C&over Sheets")->isEnabled());
  for (const char* caption : {"&New", "&New Fax", "Clone Fax", "&Send", "Send Fax", "&Edit",
                              "&View", "&Print", "View/Print Fax", "Receive Faxes"})
    EXPECT_TRUE(w->action(caption)->isEnabled()) << caption;
  w->ShowPage(1);
  for (const char* caption : {"&New", "&New Fax", "Clone Fax"})
    EXPECT_FALSE(w->action(caption)->isEnabled()) << caption;
  EXPECT_TRUE(w->action("Send Fax")->isEnabled());  // the outgoing table still has records
  w->setReceiveModeOn(true);
  EXPECT_FALSE(w->action("Receive Faxes")->isEnabled());
}

// In receive mode, each of the four commands on the received page is refused with the same
// Information prompt; \r breaks its lines.
TEST_F(MainWindowTest, ReceiveModeGuardsCommandsWithItsText) {
  seed();
  auto w = openWindow();
  w->setReceiveModeOn(true);
  w->ShowPage(1);
  PromptRecorder rec;
  w->DeleteButtonClick();
  w->EditButtonClick();
  w->mnuRebuildIndexesClick();
  w->mnuFaxLogCleanupClick();
  ASSERT_EQ(rec.seen.size(), 4u);
  for (const Prompt& p : rec.seen) {
    EXPECT_EQ(p.kind, PromptKind::Information);
    EXPECT_EQ(p.caption, "Information");
    EXPECT_EQ(p.text,
              "You are in Fax Receive mode. This operation cannot be done\rwhile in Fax Receive "
              "mode. Click the Stop button to end\rFax Receive mode");
  }
  EXPECT_EQ(w->recModel()->rowCount(), 2);  // nothing was deleted
  // The send refusal uses its own text.
  EXPECT_STREQ(kReceiveModeSendText,
               "You are in Fax Receive mode. You cannot send\rwhile in Fax Receive mode. Click "
               "the Stop button to end\rFax Receive mode");

  // Delete on the outgoing page still works in receive mode.
  w->ShowPage(0);
  PromptRecorder yes;
  w->DeleteButtonClick();
  ASSERT_EQ(yes.seen.size(), 1u);
  // Delete asks with No as the default answer.
  EXPECT_EQ(yes.seen[0].kind, PromptKind::QuestionNoDefault);
  EXPECT_EQ(w->faxModel()->rowCount(), 1);
}

// Row 1 is ACME CORP because newer faxes come first. No keeps the row and the file, while Yes
// removes the row and only that record's fax file. Removing the last record disables Delete and
// the grid.
TEST_F(MainWindowTest, DeleteReceivedRemovesFileAndRow) {
  seed();
  auto w = openWindow();
  w->ShowPage(1);
  w->recFaxGrid()->setCurrentIndex(w->recModel()->index(1, 0));  // ACME CORP
  {
    PromptRecorder no([](const Prompt&) { return false; });
    w->DeleteButtonClick();
    ASSERT_EQ(no.seen.size(), 1u);
    EXPECT_EQ(no.seen[0].kind, PromptKind::QuestionNoDefault);
    EXPECT_EQ(no.seen[0].caption, "Delete");
    // The question quotes the sender on a second line.
    EXPECT_EQ(no.seen[0].text, "Delete the current fax?\r\n(from: \"ACME CORP\")");
  }
  EXPECT_EQ(w->recModel()->rowCount(), 2);
  EXPECT_TRUE(std::filesystem::exists(home.path() / "receive" / "FAX00001.APF"));

  PromptRecorder yes;
  w->DeleteButtonClick();
  EXPECT_EQ(w->recModel()->rowCount(), 1);
  EXPECT_EQ(w->recModel()->cellText(0, 2), "+1 555 0199");
  EXPECT_FALSE(std::filesystem::exists(home.path() / "receive" / "FAX00001.APF"));
  EXPECT_TRUE(std::filesystem::exists(home.path() / "receive" / "FAX00002.APF"));

  w->DeleteButtonClick();
  EXPECT_EQ(w->recModel()->rowCount(), 0);
  EXPECT_FALSE(w->action("&Delete")->isEnabled());
  EXPECT_FALSE(w->recFaxGrid()->isEnabled());
}

TEST_F(MainWindowTest, DeleteOutgoingAsksWithSubject) {
  seed();
  auto w = openWindow();
  // Picks Miller's row by its recipient column rather than relying on row order.
  const int row = w->faxModel()->cellText(0, 3) == "Miller" ? 0 : 1;
  w->faxGrid()->setCurrentIndex(w->faxModel()->index(row, 0));
  PromptRecorder yes;
  w->DeleteButtonClick();
  ASSERT_EQ(yes.seen.size(), 1u);
  // For outgoing faxes the question quotes the subject instead of the sender.
  EXPECT_EQ(yes.seen[0].text, "Delete the current fax?\r\n(subject: \"Quote\")");
  ASSERT_EQ(w->faxModel()->rowCount(), 1);
  EXPECT_EQ(w->faxModel()->cellText(0, 3), "SMITH");
}

// Accepting the notes dialog stores the note in the grid and in the file; rejecting it leaves the
// earlier note.
TEST_F(MainWindowTest, EditNotesOfReceivedFax) {
  seed();
  auto w = openWindow();
  w->ShowPage(1);
  w->recFaxGrid()->setCurrentIndex(w->recModel()->index(0, 0));  // +1 555 0199, "call back"
  QString descript, shownNotes;
  whenModal([&](QDialog* d) {
    descript = d->findChild<QLabel*>()->text();
    auto* notes = d->findChild<QLineEdit*>();
    shownNotes = notes->text();
    // The notes field takes at most 60 characters.
    EXPECT_EQ(notes->maxLength(), 60);
    notes->setText("Called back on Monday");
    d->accept();
  });
  w->EditButtonClick();
  EXPECT_EQ(descript, "From: +1 555 0199");
  EXPECT_EQ(shownNotes, "call back");
  EXPECT_EQ(w->recModel()->cellText(0, 4), "Called back on Monday");

  whenModal([](QDialog* d) {
    d->findChild<QLineEdit*>()->setText("dropped");
    d->reject();
  });
  w->EditButtonClick();
  EXPECT_EQ(w->recModel()->cellText(0, 4), "Called back on Monday");

  w->close();  // the note is in the file
  // Reopening the table after closing shows the note was written to disk.
  faxlog::FaxLogTable log(faxlog::LogTable::Received, home.path());
  ASSERT_TRUE(log.open());
  std::vector<std::string> notes;
  for (bool ok = log.table().first(); ok && !log.table().eof(); ok = log.table().next())
    notes.push_back(log.table().text("NOTES"));
  EXPECT_NE(std::find(notes.begin(), notes.end(), "Called back on Monday"), notes.end());
}

// The quick setup runs before any prompt, and returning true clears firstRun. The one REINDEX
// question then gets Yes, and the rebuild leaves nothing to reindex, so a second window asks
// nothing.
TEST_F(MainWindowTest, FirstRunAsksToReindexAndRebuildsOnYes) {
  std::vector<Prompt> asked;
  {
    PromptRecorder yes;
    // 99 makes the check fail if the runner is never called.
    std::size_t promptsBeforeQuickSetup = 99;
    // setQuickSetupRunner returns the runner it replaces, put back once the window has started.
    const auto stub = TMainScreen::setQuickSetupRunner([&](QWidget*) {
      promptsBeforeQuickSetup = yes.seen.size();
      return true;
    });
    TMainScreen w;
    EXPECT_TRUE(w.firstRun());
    w.show();
    w.FirstActivation();
    asked = yes.seen;
    EXPECT_EQ(promptsBeforeQuickSetup, 0u);  // the quick setup comes first, then the question
    EXPECT_FALSE(w.firstRun());              // cleared by OK
    TMainScreen::setQuickSetupRunner(stub);
    EXPECT_FALSE(w.firstActivationPending());
    EXPECT_FALSE(faxlog::needsReindex(*w.faxTable(), *w.recTable()));
    w.close();
  }
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].kind, PromptKind::Question);
  EXPECT_EQ(asked[0].caption, "REINDEX");
  EXPECT_EQ(asked[0].text, "The log files need to be reindexed.\rDo this now?");

  PromptRecorder again;  // rebuilt indexes: no question the next time
  TMainScreen w;
  w.show();
  w.FirstActivation();
  EXPECT_TRUE(again.seen.empty());
}

// The fixture's stub counts one cancelled quick setup, so firstRun stays set and the Preferences
// wizard opens with Finish disabled and takes the flag over. In receive mode, Preferences is
// refused with the guard text.
TEST_F(MainWindowTest, PreferencesAndConfigurationInformationOpenTheirWindows) {
  auto w = openWindow();
  EXPECT_EQ(quickSetup.calls, 1);  // the fresh directory's first run; cancelled
  EXPECT_TRUE(w->firstRun());
  QString title;
  bool finishEnabled = true;
  whenModal([&](QDialog* d) {
    title = d->windowTitle();
    for (QPushButton* b : d->findChildren<QPushButton*>())
      if (b->text() == "&Finish") finishEnabled = b->isEnabled();
    d->reject();
  });
  w->action("P&references")->trigger();
  EXPECT_EQ(title, "Preferences Wizard");
  EXPECT_FALSE(finishEnabled);   // still the first run: every page is to be seen
  EXPECT_FALSE(w->firstRun());   // the wizard took the flag over

  whenModal([&](QDialog* d) {
    title = d->windowTitle();
    d->accept();
  });
  w->action("Configuration Information")->trigger();
  EXPECT_EQ(title, "Configuration Information");

  w->setReceiveModeOn(true);
  PromptRecorder rec;
  w->action("P&references")->trigger();
  EXPECT_EQ(rec.texts(), std::vector<QString>{kReceiveModeGuardText});
}

// Deleting one outgoing fax and running the rebuild form walks eight steps, a pack then a reindex
// for each of four files, and leaves one record. The menu command does the same and refreshes the
// grids.
TEST_F(MainWindowTest, RebuildWindowShowsEveryStepAndPacksDeletedRecords) {
  seed();
  auto w = openWindow();
  PromptRecorder yes;
  w->DeleteButtonClick();  // marks one outgoing fax deleted
  // The job gets a callback that reports each step to the form, which lists them.
  TRebuildInd form([&](const std::function<void(const std::string&)>& step) {
    faxlog::rebuildIndexes(*w->faxTable(), *w->recTable(), home.path(), step);
  });
  EXPECT_EQ(form.windowTitle(), "Rebuild Indexes");
  EXPECT_EQ(form.exec(), QDialog::Accepted);  // closes itself when the job is done
  const QStringList steps = form.steps();
  EXPECT_EQ(steps, (QStringList{"Removing FAX file records marked for deletion",
                                "Rebuilding FAX file indexes",
                                "Removing Received FAX records marked for deletion",
                                "Rebuilding Received FAX indexes",
                                "Removing PHONE file records marked for deletion",
                                "Rebuilding PHONE file indexes",
                                "Removing COVER file records marked for deletion",
                                "Rebuilding COVER file indexes"}));
  // recCount includes deleted records, so 1 shows the deleted fax was packed away.
  EXPECT_EQ(w->faxTable()->table().recCount(), 1u);

  w->DeleteButtonClick();  // the same from the menu, with the grids following
  w->mnuRebuildIndexesClick();
  EXPECT_EQ(w->faxTable()->table().recCount(), 0u);
  EXPECT_EQ(w->faxModel()->rowCount(), 0);
  // The received log is untouched by the rebuild.
  EXPECT_EQ(w->recModel()->rowCount(), 2);
}

// While a fax is being received, No keeps the window open; Yes closes it and turns receive mode
// off.
TEST_F(MainWindowTest, ClosingWhileReceivingAsksFirst) {
  auto w = openWindow();
  w->setReceivingNow(true);
  {
    PromptRecorder no([](const Prompt&) { return false; });
    EXPECT_FALSE(w->close());
    ASSERT_EQ(no.seen.size(), 1u);
    EXPECT_EQ(no.seen[0].caption, "Exit");
    EXPECT_EQ(no.seen[0].text, "You are receiving a fax. Exit the program?");
  }
  PromptRecorder yes;
  EXPECT_TRUE(w->close());
  EXPECT_FALSE(w->receiveModeOn());
}

// A file that is not a table makes the window show a message and hide itself. Events are pumped
// for up to 20 rounds for that, and the file is left as found.
TEST_F(MainWindowTest, UnreadableTableClosesTheWindow) {
  writeFile(home.path() / "QVX.DBF", "this is not a table");
  PromptRecorder rec;
  TMainScreen w;
  w.show();
  for (int i = 0; i < 20 && w.isVisible(); ++i) QApplication::processEvents();
  ASSERT_FALSE(rec.seen.empty());
  EXPECT_EQ(rec.seen[0].kind, PromptKind::Message);
  EXPECT_EQ(rec.seen[0].text, "Unable to open/create the FAX datafile - closing program");
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(readFile(home.path() / "QVX.DBF"), "this is not a table");  // left as it was
}

// Unticking Show Hints writes false to Hints/On in QVX.INI; reading with a default of true shows a
// value was written.
TEST_F(MainWindowTest, ShowHintsIsStoredInTheSettings) {
  auto w = openWindow();
  QAction* hints = w->action("Show Hints");
  ASSERT_TRUE(hints->isChecked());
  hints->trigger();
  EXPECT_FALSE(hints->isChecked());
  EXPECT_FALSE(IniFile(home.path() / "QVX.INI").readBool("Hints", "On", true));
}

}  // namespace
}  // namespace qvx::test
