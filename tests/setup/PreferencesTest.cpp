// The preferences wizard through its real handlers: Finish on the first run,
// Cancel, "Same as SEND", the rate table, the printer list, a bad number.
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "common/ProcessSwitches.h"
#include "setup/Preferences.h"
#include "setup/SetupTestSupport.h"

namespace qvx::test {
namespace {

// Each test starts from cleared settings and mapped ports; clearing SerialPollingSwitch here lets
// the Cancel test prove that the SM56 click alone sets it.
class PreferencesTest : public SetupFixture {
 protected:
  void SetUp() override {
    SetupFixture::SetUp();
    SerialPollingSwitch = false;
  }
  // Reads QVX.INI back as raw bytes, so a Cancel or a refused Finish can be compared against an
  // earlier snapshot byte for byte.
  std::string iniText() const { return readFile(home.path() / "QVX.INI"); }
};

TEST_F(PreferencesTest, FinishWaitsForTheLastPageOnTheFirstRun) {
  // On a first run Finish stays disabled until the last page has been reached; the loop clicks
  // Next PageCount-1 times and checks that Back is disabled only on page 0.
  TPreferences first(true, nullptr, std::vector<std::string>{});
  EXPECT_FALSE(first.firstTimeLabel()->isHidden());
  for (int page = 0; page < TPreferences::PageCount - 1; ++page) {
    EXPECT_EQ(first.page(), page);
    EXPECT_FALSE(first.finishButton()->isEnabled()) << page;
    EXPECT_EQ(first.backButton()->isEnabled(), page > 0);
    first.nextButton()->click();
  }
  EXPECT_EQ(first.pageLabel()->text(), "Advanced");
  // The page combo follows the page, so after the loop it sits on the last entry, index 8.
  EXPECT_EQ(first.pageCombo()->currentIndex(), 8);
  EXPECT_TRUE(first.finishButton()->isEnabled());
  EXPECT_FALSE(first.nextButton()->isEnabled());
  first.backButton()->click();  // once seen, Finish stays available
  EXPECT_TRUE(first.finishButton()->isEnabled());

  // Outside the first run, the first-time label is hidden and Finish is available from the start.
  TPreferences later(false, nullptr, std::vector<std::string>{});
  EXPECT_TRUE(later.firstTimeLabel()->isHidden());
  EXPECT_TRUE(later.finishButton()->isEnabled());
  later.ShowPage(5);  // as choosing a page title
  EXPECT_EQ(later.pageLabel()->text(), "Receiving Faxes - Part 1");

  bool flag = true;  // the wizard takes the program's first-run flag over
  // whenModal rejects the wizard once it is shown, so RunPreferencesWizard returns false, yet it
  // still writes false into the caller's flag.
  whenModal([](QDialog* d) { d->reject(); });
  EXPECT_FALSE(RunPreferencesWizard(nullptr, &flag));
  EXPECT_FALSE(flag);
}

TEST_F(PreferencesTest, CancelKeepsEverySettingButThePollingSwitch) {
  // Saves a known user name first, so the file snapshot has something that Cancel must leave
  // untouched.
  QvxSettings().UserName = "Before";
  SaveSettings();
  const std::string before = iniText();
  TPreferences wizard(false, nullptr, std::vector<std::string>{});
  wizard.chkSM56()->click();
  // The SM56 box sets the global switch as soon as it is clicked, before any Finish, and reject()
  // leaves it set.
  EXPECT_TRUE(SerialPollingSwitch);  // at once
  wizard.dialAttempts()->setText("9");
  wizard.modemInit()->setText("S7=120");
  // Picks the button with id 4 in the COM port group; after Cancel, ComPort keeps its default of
  // -1.
  wizard.comPort()->button(4)->click();
  wizard.reject();
  EXPECT_EQ(QvxSettings().UserName, "Before");
  EXPECT_EQ(QvxSettings().DialAttempts, 3);
  EXPECT_EQ(QvxSettings().ComPort, -1);
  EXPECT_FALSE(QvxSettings().UseMotorolaSM56Fix);
  EXPECT_EQ(iniText(), before);
  EXPECT_TRUE(SerialPollingSwitch);  // until the settings are next loaded or saved
}

TEST_F(PreferencesTest, SameAsSendCopiesControlsOnlyAndFinishSavesThem) {
  QvxSettings().FaxClass = 3;
  QvxSettings().MaximumBPS = 14400;
  QvxSettings().InitString = "S7=90";
  TPreferences wizard(false, nullptr, std::vector<std::string>{});
  // The button is found by its caption, and every button with that caption is clicked.
  for (QPushButton* b : wizard.findChildren<QPushButton*>())
    if (b->text() == "Same as SEND") b->click();
  EXPECT_EQ(wizard.faxClassReceive()->checkedId(), 3);
  EXPECT_EQ(wizard.transferRateReceive()->currentText(), "14400");
  EXPECT_EQ(wizard.modemInitReceive()->text(), "S7=90");
  // Copying touches only the receive controls, so the stored receive values keep their defaults,
  // class 1 and an empty init string, until Finish.
  EXPECT_EQ(QvxSettings().FaxClassReceive, 1);  // nothing stored yet
  EXPECT_EQ(QvxSettings().InitStringReceive, "");

  // The recorder answers Yes to the single "Save changes?" prompt, so Finish accepts the dialog
  // and writes the receive values to [Modem].
  PromptRecorder yes;
  wizard.FinishbuttonClick();
  ASSERT_EQ(yes.seen.size(), 1u);
  EXPECT_EQ(yes.seen[0].caption, "Save Preferences");
  EXPECT_EQ(yes.seen[0].text, "Save changes?");
  EXPECT_EQ(wizard.result(), QDialog::Accepted);
  const IniFile ini(home.path() / "QVX.INI");
  EXPECT_EQ(ini.readInteger("Modem", "FaxClassReceive", 0), 3);
  EXPECT_EQ(ini.readInteger("Modem", "MaximumBPSReceive", 0), 14400);
  EXPECT_EQ(ini.readString("Modem", "InitStringReceive", ""), "S7=90");
}

TEST_F(PreferencesTest, OddRateAndVanishedPrinterAreShownAndSavedAsTheListHasThem) {
  QvxSettings().MaximumBPS = 9601;
  QvxSettings().PrintOnReceiptPrinter = "Old Laser";
  // 9601 is not in the rate list, so 9600 is shown and saved; the unknown printer falls back to
  // "Default Windows Printer", which is listed first, giving 3 entries with Office and PDF.
  TPreferences wizard(false, nullptr, std::vector<std::string>{"Office", "PDF"});
  EXPECT_EQ(wizard.transferRate()->currentText(), "9600");
  EXPECT_EQ(wizard.printer()->currentText(), "Default Windows Printer");
  ASSERT_EQ(wizard.printer()->count(), 3);
  EXPECT_EQ(wizard.printer()->itemText(0), "Default Windows Printer");
  PromptRecorder yes;
  wizard.FinishbuttonClick();
  const IniFile ini(home.path() / "QVX.INI");
  EXPECT_EQ(ini.readInteger("Modem", "MaximumBPS", 0), 9600);
  EXPECT_EQ(ini.readString("Receive", "PrintOnReceiptPrinter", ""), "Default Windows Printer");

  QvxSettings().PrintOnReceiptPrinter = "PDF";  // an installed one stays
  // A stored printer that is in the installed list is selected as it is.
  TPreferences again(false, nullptr, std::vector<std::string>{"Office", "PDF"});
  EXPECT_EQ(again.printer()->currentText(), "PDF");
}

// Dial attempts that are no number keep the wizard open and change nothing,
// not even the fields that come before them.
TEST_F(PreferencesTest, NonNumberKeepsTheWizardOpenAndChangesNothing) {
  SaveSettings();
  const std::string before = iniText();
  TPreferences wizard(false, nullptr, std::vector<std::string>{});
  // The wave file and retry wait come before dial attempts; the bad number must stop even these
  // from being stored.
  wizard.waveFile()->setText("/tmp/ring.wav");
  wizard.retryWait()->setText(" 45 ");
  wizard.dialAttempts()->setText("three");
  // The wizard starts on page 7, to show that the error moves it to page 4, where the dial
  // attempts field is.
  wizard.ShowPage(7);
  PromptRecorder yes;
  wizard.FinishbuttonClick();
  // The first prompt is the save question; the second is the error message about the dial
  // attempts.
  ASSERT_EQ(yes.seen.size(), 2u);
  EXPECT_EQ(yes.seen[1].kind, PromptKind::Message);
  EXPECT_EQ(yes.seen[1].text,
            "'three' is not a valid number of dial attempts. Please enter a whole number.");
  EXPECT_EQ(wizard.page(), 4);
  EXPECT_NE(wizard.result(), QDialog::Accepted);
  EXPECT_EQ(QvxSettings().Wav, "");
  EXPECT_EQ(iniText(), before);

  // "0x0A" is read as hexadecimal, giving 10, and " 45 " is accepted with its spaces, giving 45.
  wizard.dialAttempts()->setText("0x0A");
  wizard.FinishbuttonClick();
  EXPECT_EQ(wizard.result(), QDialog::Accepted);
  EXPECT_EQ(QvxSettings().DialAttempts, 10);
  EXPECT_EQ(QvxSettings().RetryWait, 45);
  EXPECT_EQ(QvxSettings().Wav, "/tmp/ring.wav");
}

}  // namespace
}  // namespace qvx::test
