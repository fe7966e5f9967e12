// The main window's commands on fax records: edit the notes of a received
// fax, delete on either page, Rebuild Indexes and the fax log cleanup.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>

#include "app/DataManager.h"
#include "app/EditReceiveNotes.h"
#include "app/FaxLogModel.h"
#include "faxlog/FaxRecords.h"
#include "app/MainScreen.h"
#include "ui/Prompts.h"
#include "app/RebuildIndexesForm.h"
#include "common/ProgramDirectory.h"
#include "faxlog/FaxLogTable.h"
#include "faxlog/RebuildIndexes.h"
#include "ui/WindowPlacement.h"

namespace qvx {

// In receive mode the guard may refuse the command; otherwise only the received page has an edit
// here (its notes), and on the outgoing page the click does nothing.
void TMainScreen::EditButtonClick() {
  if (RefusedInReceiveMode(TMainCommand::EditFax)) return;
  if (page() == kReceivedPage) EditReceivedFax();
}

void TMainScreen::EditReceivedFax() {
  // An empty received log only beeps. The record number is taken before the form opens, and the
  // table is moved back to it afterwards. This way the notes go to the record that was current
  // when the form opened, even if the cursor moved while the modal form ran its event loop.
  xbase::Table& t = RecTable->table();
  if (t.isEmpty()) {
    Beep();
    return;
  }
  const uint32_t recno = t.recNo();
  TEditReceiveNotes form(this);
  CentreWindow(&form, this);
  form.Notes()->setText(QString::fromStdString(t.text("NOTES")));
  form.Descript()->setText("From: " + QString::fromStdString(t.text("FROM")));
  if (form.exec() != QDialog::Accepted) return;
  // A record number of 0 leaves the cursor where it is.
  if (recno > 0) t.go(recno);
  t.edit();
  t.setText("NOTES", form.Notes()->text().toStdString());
  t.post();
  RefreshGrids();
}

// The receive-mode guard applies only on the received page; deleting an outgoing fax is not
// checked against it.
void TMainScreen::DeleteButtonClick() {
  const bool received = page() == kReceivedPage;
  if (received && RefusedInReceiveMode(TMainCommand::DeleteFax)) return;
  faxlog::FaxLogTable& log = received ? *RecTable : *FaxTable;
  xbase::Table& t = log.table();
  if (t.isEmpty()) {
    Beep();
    return;
  }
  const QString question =
      received ? QString("Delete the current fax?\r\n(from: \"%1\")").arg(QString::fromStdString(t.text("FROM")))
               : QString("Delete the current fax?\r\n(subject: \"%1\")")
                     .arg(QString::fromStdString(t.text("SUBJECT")));
  if (AskDelete("Delete", question, this)) {
    QTableView* grid = received ? RecFaxGrid : FaxGrid;
    TFaxLogModel* model = received ? RecModel : FaxModel;
    // The grid row is read before the delete because the refresh below rebuilds the model's rows.
    const int row = grid->currentIndex().row();
    faxlog::DeleteFaxRecord(t, received, receiveDirectory());
    model->refresh();
    // The row that took the deleted one's place becomes current.
    if (model->rowCount() > 0) {
      // Example: deleting row 4 of 5 leaves 4 rows, clamp(4, 0, 3) = 3 selects the new last row;
      // deleting row 1 keeps row 1, which now holds the following record. The table cursor is
      // moved to that row's record so grid and table agree.
      const int next = std::clamp(row, 0, model->rowCount() - 1);
      grid->setCurrentIndex(model->index(next, 0));
      t.go(model->recordAt(next));
    }
  }
  // Runs whether or not the delete was confirmed.
  SetButtons();
}

void TMainScreen::mnuRebuildIndexesClick() {
  if (RefusedInReceiveMode(TMainCommand::RebuildIndexes)) return;
  // Both models stay frozen for the whole rebuild and are thawed before the grids are re-read.
  FaxModel->setFrozen(true);
  RecModel->setFrozen(true);
  faxlog::RebuildResult result;
  // The job fills result by reference and runs inside the form's exec, once the form is first
  // shown; each step text goes to the form's label.
  TRebuildInd form(
      [&](const std::function<void(const std::string&)>& step) {
        result = faxlog::rebuildIndexes(*FaxTable, *RecTable, programDirectory(), step);
      },
      this);
  CentreWindow(&form, this);
  form.exec();
  FaxModel->setFrozen(false);
  RecModel->setFrozen(false);
  for (faxlog::FaxLogTable* log : {FaxTable.get(), RecTable.get()})
    if (log->isOpen()) log->table().first();  // newest first after the rebuild
  SetButtons();
  RefreshGrids();
  // An error reported by rebuildIndexes takes precedence; otherwise the form's error, set when the
  // job threw, is shown.
  const QString error = !result.error.empty() ? QString::fromStdString(result.error) : form.error();
  if (!error.isEmpty()) Information("Rebuild Indexes did not finish:\r" + error, this);
}

void TMainScreen::mnuFaxLogCleanupClick() {
  if (RefusedInReceiveMode(TMainCommand::LogCleanup)) return;
  bool changes = false;
  {
    // The form lives only in this block, so it is gone before the grids are refreshed and before
    // any rebuild starts.
    TDMForm form(*FaxTable, *RecTable, receiveDirectory(), this);
    form.setWindowModality(Qt::WindowModal);  // its help window stays usable
    CentreWindow(&form, this);
    form.exec();
    changes = form.changesMade();
  }
  SetButtons();
  RefreshGrids();
  // A cleanup that changed anything is followed by Rebuild Indexes, which runs its own
  // receive-mode check.
  if (changes) mnuRebuildIndexesClick();
}

}  // namespace qvx
