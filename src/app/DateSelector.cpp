/*
 * A modal date picker in which the calendar holds the selected date. Every change of it, by
 * clicking or through the year, month and Today buttons (all of which go through setDate),
 * rewrites the bold panel above in the locale's long form. Double-clicking a day or pressing Ok
 * accepts the dialog, and the caller then reads date().
 */
#include "app/DateSelector.h"

#include <QCalendarWidget>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace qvx {

TDateSelector::TDateSelector(QWidget* parent)
    : QDialog(parent), panel_(new QLabel(this)), calendar_(new QCalendarWidget(this)) {
  // Fixed size with only a title bar, so the dialog ends through Ok, Cancel, a double click or
  // Esc.
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                 Qt::WindowTitleHint);
  setWindowTitle("Select a date");

  panel_->setAlignment(Qt::AlignCenter);
  panel_->setFrameShape(QFrame::Panel);
  panel_->setFrameShadow(QFrame::Sunken);
  QFont bold = panel_->font();
  bold.setBold(true);
  panel_->setFont(bold);
  panel_->setMinimumHeight(28);

  calendar_->setFirstDayOfWeek(Qt::Sunday);
  calendar_->setGridVisible(true);
  calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  calendar_->setSelectedDate(QDate::currentDate());
  // Connected after the initial date is set, so the updatePanel call at the end of the constructor
  // fills the panel the first time.
  connect(calendar_, &QCalendarWidget::selectionChanged, this, &TDateSelector::updatePanel);
  connect(calendar_, &QCalendarWidget::activated, this, &QDialog::accept);  // double click = Ok

  auto button = [this](const QString& text, const QString& hint, void (TDateSelector::*slot)()) {
    auto* b = new QPushButton(text, this);
    b->setToolTip(hint);
    // Off, so Enter pressed after clicking a move button still goes to the default Ok button
    // instead of repeating the move.
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, slot);
    return b;
  };
  auto* moves = new QHBoxLayout;
  moves->addWidget(button("Year-", "Show the previous year", &TDateSelector::YearMinusClick));
  moves->addWidget(button("Month-", "Show the previous month", &TDateSelector::MonthMinusClick));
  moves->addWidget(button("Today", "Show today's date", &TDateSelector::TodayClick));
  moves->addWidget(button("Month +", "Show the next month", &TDateSelector::MonthPlusClick));
  moves->addWidget(button("Year+", "Show the next year", &TDateSelector::YearPlusClick));

  auto* ok = new QPushButton("Ok", this);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  auto* cancel = new QPushButton("Cancel", this);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* answers = new QHBoxLayout;
  answers->addStretch();
  answers->addWidget(ok);
  answers->addWidget(cancel);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(panel_);
  layout->addWidget(calendar_);
  layout->addLayout(moves);
  layout->addLayout(answers);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  updatePanel();
}

QDate TDateSelector::date() const { return calendar_->selectedDate(); }

void TDateSelector::setDate(const QDate& date) {
  calendar_->setSelectedDate(date);
  // Turns the calendar to the month of the new date, so each year or month step shows at once.
  calendar_->setCurrentPage(date.year(), date.month());
}

QString TDateSelector::panelText() const { return panel_->text(); }

void TDateSelector::updatePanel() {
  // QLocale() is the default locale, so weekday and month names come in its language: full
  // weekday, full month name, unpadded day and four-digit year.
  panel_->setText(QLocale().toString(date(), "dddd, MMMM d, yyyy"));
}

void TDateSelector::YearMinusClick() { setDate(date().addYears(-1)); }
// QDate clamps to the month's last day, so stepping back one month from March 31 gives the last
// day of February; addYears likewise turns February 29 into February 28.
void TDateSelector::MonthMinusClick() { setDate(date().addMonths(-1)); }
void TDateSelector::TodayClick() { setDate(QDate::currentDate()); }
void TDateSelector::MonthPlusClick() { setDate(date().addMonths(1)); }
void TDateSelector::YearPlusClick() { setDate(date().addYears(1)); }

}  // namespace qvx
