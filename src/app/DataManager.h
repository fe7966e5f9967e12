#pragma once
// "Fax Log Cleanup Utility": deletes outgoing or received faxes one at a
// time or in bulk by a condition. Works on the main window's open tables;
// the caller runs Rebuild Indexes afterwards when changesMade() is true.
#include <QDate>
#include <QDialog>
#include <filesystem>
#include <string>

class QAction;
class QMenu;
class QTabWidget;
class QTableView;

namespace qvx {
namespace faxlog {
class FaxLogTable;
}
class TFaxLogModel;

class TDMForm : public QDialog {
  Q_OBJECT
 public:
  TDMForm(faxlog::FaxLogTable& outgoing, faxlog::FaxLogTable& received,
          std::filesystem::path receiveDirectory, QWidget* parent = nullptr);
  ~TDMForm() override;

  bool changesMade() const { return changesMade_; }
  bool onOutgoingPage() const;
  void showPage(int page);  // 0 outgoing, 1 incoming

  QTabWidget* pages() const { return pages_; }
  QTableView* SendGrid() const { return sendGrid_; }
  QTableView* RecGrid() const { return recGrid_; }
  QMenu* actionsMenu() const { return actions_; }
  QAction* deleteSentAction() const { return deleteSent_; }
  QAction* deleteNotSentAction() const { return deleteNotSent_; }

  // The first activation: the tables' queries are saved and removed.
  void FormActivate();
  // Puts the saved queries back (closing).
  void restoreQueries();
  void done(int result) override;
  // The state update after a page change or a deletion.
  void UpdateState();

  // ---- the "Actions" menu
  void DeleteCurrentClick();
  void DeleteBeforeDateClick();
  void DeleteSentClick();
  void DeleteNotSentClick();
  void DeleteConditionsClick();
  void DeleteAllClick();
  // Everything of "Delete All Before A Particular Date" after the date is chosen.
  void DeleteBeforeDate(const QDate& date);
  // Deletes every record of the shown page's table for which the expression
  // holds, then reports the count.
  void DeleteWhere(const std::string& expression);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  faxlog::FaxLogTable& currentLog() const;
  QTableView* currentGrid() const;
  TFaxLogModel* currentModel() const;
  void askAndDeleteWhere(const std::string& expression, const QString& question);
  void refreshGrid(QTableView* grid, TFaxLogModel* model, faxlog::FaxLogTable& log);

  faxlog::FaxLogTable& outgoing_;
  faxlog::FaxLogTable& received_;
  std::filesystem::path receiveDirectory_;
  QTabWidget* pages_;
  QTableView* sendGrid_;
  QTableView* recGrid_;
  TFaxLogModel* sendModel_ = nullptr;
  TFaxLogModel* recModel_ = nullptr;
  QMenu* actions_;
  QMenu* popup_;
  QAction* deleteSent_;
  QAction* deleteNotSent_;
  std::string savedOutgoingQuery_;
  std::string savedReceivedQuery_;
  bool activated_ = false;
  bool queriesRemoved_ = false;
  bool changesMade_ = false;
};

}  // namespace qvx
