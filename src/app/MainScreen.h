#pragma once
// The main window: the outgoing and received fax logs in two grids on two
// pages, the button bar, the File and Help menus, the enabling rules and the
// receive-mode guard. Record commands live in MainScreenRecords.cpp.
#include <QMainWindow>
#include <functional>
#include <memory>
#include <set>

#include "app/CommandRules.h"

class QAction;
class QLabel;
class QStackedWidget;
class QTabBar;
class QTableView;
class QSoundEffect;
class QToolButton;

namespace qvx {
namespace faxlog {
class FaxLogTable;
}
class TFaxLogModel;
class TQvxFaxPrinter;
class TQvxFaxPrinterStatus;

class TMainScreen : public QMainWindow {
  Q_OBJECT
 public:
  explicit TMainScreen(QWidget* parent = nullptr);
  ~TMainScreen() override;

  // ---- state read and set by receive mode
  bool receiveModeOn() const { return ReceiveModeOn; }
  bool receivingNow() const { return ReceivingNow; }
  void setReceiveModeOn(bool on);
  void setReceivingNow(bool on) { ReceivingNow = on; }

  // ---- tables and grids
  faxlog::FaxLogTable* faxTable() const { return FaxTable.get(); }
  faxlog::FaxLogTable* recTable() const { return RecTable.get(); }
  QTableView* faxGrid() const { return FaxGrid; }
  QTableView* recFaxGrid() const { return RecFaxGrid; }
  TFaxLogModel* faxModel() const { return FaxModel; }
  TFaxLogModel* recModel() const { return RecModel; }
  QTabBar* tabSet() const { return TabSet1; }
  QLabel* statusLine() const { return status; }
  // The action behind a menu entry or button, by its caption ("&New Fax",
  // "&Delete" ...); null when there is none.
  QAction* action(const QString& caption) const;
  int page() const;

  // Commands whose windows are not part of the program yet stay disabled in
  // their places; the code that brings such a window makes it available and
  // connects its action. SetButtons enables an available command by its rule.
  void setCommandAvailable(TMainCommand command, bool available);
  bool commandAvailable(TMainCommand command) const;

  // ---- operations
  void SetButtons();
  void ShowPage(int page);  // what clicking a tab does
  // Shows the guard text when the command is refused in receive mode.
  bool RefusedInReceiveMode(TMainCommand command);
  void FaxTableCloseAndOpen();
  void RecTableCloseAndOpen();
  // Re-reads both grids and keeps each table's current record selected.
  void RefreshGrids();
  // The first activation's steps, run once after the window first shows.
  void FirstActivation();
  bool firstActivationPending() const { return FirstActivationPending; }

  // ---- commands
  void EditButtonClick();
  void EditReceivedFax();
  void DeleteButtonClick();
  void mnuRebuildIndexesClick();
  void mnuFaxLogCleanupClick();
  void mnuShowHintsClick();
  void mnuAboutClick();
  // View (print false: the View button, the menu entry, a double click on a
  // row) and Print of the current fax (MainScreenView.cpp).
  void mnuViewPrintClick(bool print);
  // The current outgoing fax rendered into one APF file in the program
  // directory (the caller deletes it when done); sets the last page count.
  // Empty when it cannot be made (the user has been told why).
  QString CreateFaxFile();
  int lastPageCount() const { return LastPageCount; }
  // Asks for the print options and prints the fax file with the header line.
  void PrintFaxFile(const QString& faxFile, const QString& description);
  // The fax printer of the main window (Print, printing on receipt).
  TQvxFaxPrinter& faxPrinter() { return *qvxFaxPrinter1; }
  // Plays the Wav file of the settings when it is set and exists.
  void PlayNotificationSound();
  // Asks the window to close itself, as when a table cannot be opened.
  void PostCloseRequest();

  // ---- setting up (MainScreenSetup.cpp)
  void mnuPreferencesClick();
  void mnuConfigurationInfoClick();
  bool firstRun() const { return FirstRun; }
  // What the first activation of a first run opens (the quick setup; true
  // when it closed with OK). Tests put their own in; returns the previous.
  using TQuickSetupRunner = std::function<bool(QWidget* parent)>;
  static TQuickSetupRunner setQuickSetupRunner(TQuickSetupRunner runner);

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildMenus();
  void connectSetupCommands();
  void RunFirstRunQuickSetup();
  void buildButtonBar();
  void connectViewCommands();
  QWidget* buildPage(const QString& title, const QColor& colour, QTableView* grid);
  void setUpGrid(QTableView* grid, TFaxLogModel* model);
  void followSelection(QTableView* grid, faxlog::FaxLogTable& table);
  void selectCurrent(QTableView* grid, TFaxLogModel* model, faxlog::FaxLogTable* table);
  void applyHints(bool on);
  QAction* addAction(QMenu* menu, const QString& caption, const QString& hint,
                     const QKeySequence& shortcut = {});

  std::unique_ptr<faxlog::FaxLogTable> FaxTable;
  std::unique_ptr<faxlog::FaxLogTable> RecTable;
  TFaxLogModel* FaxModel = nullptr;
  TFaxLogModel* RecModel = nullptr;
  QTableView* FaxGrid;
  QTableView* RecFaxGrid;
  QStackedWidget* Notebook;
  QTabBar* TabSet1;
  QLabel* status;
  QSoundEffect* sound_ = nullptr;
  std::unique_ptr<TQvxFaxPrinter> qvxFaxPrinter1;
  std::unique_ptr<TQvxFaxPrinterStatus> qvxFaxPrinterStatus1;

  // Buttons and menu entries.
  QAction *Newbutton, *EditButton, *DeleteButton, *SendButton, *ReceiveButton, *ViewFaxButton,
      *Printbutton, *Exitbutton;
  QAction *mnuNew, *mnuEdit, *mnuClone, *mnuDelete, *mnuCleanup, *mnuSend, *mnuReceive,
      *mnuViewPrint, *mnuCover, *mnuPhone, *mnuRebuild, *mnuPrefs, *mnuExit;
  QAction *mnuContents, *mnuFaq, *mnuTechHelp, *mnuSupport, *mnuAbout, *mnuConfigInfo,
      *mnuWebsite, *mnuShowHints;

  std::set<TMainCommand> available_ = {TMainCommand::EditFax, TMainCommand::DeleteFax,
                                       TMainCommand::LogCleanup, TMainCommand::RebuildIndexes,
                                       TMainCommand::Exit};
  int LastPageCount = 0;  // pages of the fax file most recently built by CreateFaxFile
  bool ReceiveModeOn = false;
  bool ReceivingNow = false;
  bool FirstActivationPending = true;
  bool firstActivationRunning_ = false;  // its dialogs let events run: no second start
  bool FirstRun = false;
  bool HintsShown = true;
  bool closing_ = false;
};

}  // namespace qvx
