#pragma once
// A read-only table model over one open fax log table: one row per visible
// record in the table's current order, one column per grid column. The
// rows are the record numbers found at the last refresh(); texts are read
// on demand, leaving the table's current record where it was.
#include <QAbstractTableModel>

class QTableView;
#include <vector>

#include "faxlog/LogColumns.h"

namespace qvx::faxlog {
class FaxLogTable;
}

namespace qvx {

class TFaxLogModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  TFaxLogModel(faxlog::FaxLogTable& table, std::vector<faxlog::TGridColumn> columns,
               QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // Walks the visible records again (after edits, deletions, a reopen).
  void refresh();
  // While frozen, refresh() does nothing (grid updates stopped).
  void setFrozen(bool frozen) { frozen_ = frozen; }

  uint32_t recordAt(int row) const;
  // The row showing a record, -1 when it is not shown.
  int rowOf(uint32_t recno) const;
  const std::vector<faxlog::TGridColumn>& columns() const { return columns_; }
  // The display width of a column, in characters.
  int widthChars(int column) const;
  // True when the column shows a date field.
  bool isDateColumn(int column) const;
  // The display text of one cell (dates in the system's short format).
  QString cellText(int row, int column) const;

 private:
  faxlog::FaxLogTable& table_;
  std::vector<faxlog::TGridColumn> columns_;
  std::vector<uint32_t> rows_;
  bool frozen_ = false;
};

// Sets each column of a grid to its display width in the grid's font.
void SizeGridColumns(QTableView* grid, TFaxLogModel* model);

}  // namespace qvx
