#pragma once
// The date selector of the fax log cleanup: a calendar with year and month
// buttons, "Today", and the chosen date written out in a panel on top.
#include <QDate>
#include <QDialog>

class QCalendarWidget;
class QLabel;

namespace qvx {

class TDateSelector : public QDialog {
  Q_OBJECT
 public:
  explicit TDateSelector(QWidget* parent = nullptr);

  QDate date() const;
  void setDate(const QDate& date);
  QCalendarWidget* calendar() const { return calendar_; }
  // The panel's text, "dddd, mmmm d, yyyy".
  QString panelText() const;

  void YearMinusClick();
  void MonthMinusClick();
  void TodayClick();
  void MonthPlusClick();
  void YearPlusClick();

 private:
  void updatePanel();

  QLabel* panel_;
  QCalendarWidget* calendar_;
};

}  // namespace qvx
