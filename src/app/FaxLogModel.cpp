/*
 * Backs the fax log grids. refresh() walks the open table in its current order and keeps only the
 * record numbers; each cell is then read by record number when the view asks, so painting needs no
 * cursor movement. Date fields, stored as yyyyMMdd text, are shown in the locale's short date
 * format. SizeGridColumns turns the character widths, taken from the column list or the table
 * layout, into pixel widths.
 */
#include "app/FaxLogModel.h"

#include <QDate>
#include <QHeaderView>
#include <QLocale>
#include <QTableView>
#include <algorithm>

#include "faxlog/FaxLogTable.h"
#include "xbase/Table.h"

namespace qvx {

namespace {

QString dateText(const std::string& yyyymmdd) {
  const QDate date = QDate::fromString(QString::fromStdString(yyyymmdd), "yyyyMMdd");
  // A blank or malformed stored date gives an empty cell rather than an invalid date's text.
  return date.isValid() ? QLocale().toString(date, QLocale::ShortFormat) : QString();
}

}  // namespace

TFaxLogModel::TFaxLogModel(faxlog::FaxLogTable& table, std::vector<faxlog::TGridColumn> columns,
                           QObject* parent)
    : QAbstractTableModel(parent), table_(table), columns_(std::move(columns)) {
  refresh();
}

int TFaxLogModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(rows_.size());
}

int TFaxLogModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(columns_.size());
}

void TFaxLogModel::refresh() {
  // A frozen model keeps its old row list and does not even signal a reset.
  if (frozen_) return;
  beginResetModel();
  rows_.clear();
  if (table_.isOpen()) {
    xbase::Table& t = table_.table();
    // The walk moves the cursor, so the record that was current (0 when none) is restored
    // afterwards; a failed restore is ignored.
    const uint32_t current = t.recNo();
    for (bool ok = t.first(); ok && !t.eof(); ok = t.next()) rows_.push_back(t.recNo());
    try {
      if (current > 0) t.go(current);
    } catch (const std::exception&) {
    }
  }
  endResetModel();
}

uint32_t TFaxLogModel::recordAt(int row) const {
  // 0 stands for "no record" and is returned for any row outside the list.
  return row >= 0 && row < int(rows_.size()) ? rows_[size_t(row)] : 0;
}

int TFaxLogModel::rowOf(uint32_t recno) const {
  auto it = std::find(rows_.begin(), rows_.end(), recno);
  return it == rows_.end() ? -1 : int(it - rows_.begin());
}

int TFaxLogModel::widthChars(int column) const {
  const faxlog::TGridColumn& c = columns_[size_t(column)];
  if (c.width > 0) return c.width;
  // From the table's definition, so a table that failed to open still has a grid.
  for (const xbase::FieldDef& f : table_.layout().fields)
    if (f.name == c.field) return f.type == xbase::FieldType::Date ? 10 : f.width;
  return 10;
}

bool TFaxLogModel::isDateColumn(int column) const {
  const faxlog::TGridColumn& c = columns_[size_t(column)];
  for (const xbase::FieldDef& f : table_.layout().fields)
    if (f.name == c.field) return f.type == xbase::FieldType::Date;
  return false;
}

QString TFaxLogModel::cellText(int row, int column) const {
  const uint32_t recno = recordAt(row);
  if (recno == 0 || !table_.isOpen()) return {};
  const xbase::Table& t = table_.table();
  const faxlog::TGridColumn& c = columns_[size_t(column)];
  // Painting a row never moves the table's current record.
  try {
    // Calculated fields have no stored column, so they always go through displayText; stored date
    // fields are read raw and reformatted here, a yyyyMMdd value becoming the short locale form.
    if (!table_.isCalculated(c.field) && t.field(c.field).type == xbase::FieldType::Date)
      return dateText(t.text(recno, c.field));
    return QString::fromStdString(table_.displayText(recno, c.field));
  } catch (const std::exception&) {
    return {};
  }
}

QVariant TFaxLogModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  if (role == Qt::DisplayRole)
    return cellText(index.row(), index.column());
  if (role == Qt::TextAlignmentRole && std::string_view(columns_[size_t(index.column())].field) == "PAGES")
    return int(Qt::AlignRight | Qt::AlignVCenter);
  return {};
}

QVariant TFaxLogModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Horizontal) return QString::fromUtf8(columns_[size_t(section)].title);
  return {};
}

void SizeGridColumns(QTableView* grid, TFaxLogModel* model) {
  const QFontMetrics fm = grid->fontMetrics();
  const QString longestDate = QLocale().toString(QDate(2026, 12, 28), QLocale::ShortFormat);
  for (int c = 0; c < model->columnCount(); ++c) {
    int width = std::max(model->widthChars(c) * fm.averageCharWidth(),
                         fm.horizontalAdvance(QString::fromUtf8(model->columns()[size_t(c)].title)));
    // The widest short date is measured from a date with a two-digit day and month, so such dates
    // fit.
    if (model->isDateColumn(c)) width = std::max(width, fm.horizontalAdvance(longestDate));
    // Adds a fixed 16-pixel margin to each computed width.
    grid->setColumnWidth(c, width + 16);
  }
}

}  // namespace qvx
