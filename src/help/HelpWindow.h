#pragma once
// The help window: one shared, non-modal browser over the built-in help pages.
#include <QString>
#include <QUrl>
#include <QWidget>

class QTextBrowser;

namespace qvx {

// The resource URL of a context's page; an unknown context gives the
// contents page.
QUrl helpPageUrl(int context);
// True when a page exists for the context.
bool hasHelpPage(int context);

class THelpWindow : public QWidget {
  Q_OBJECT
 public:
  // The one help window of the process, created on first use.
  static THelpWindow* instance();
  void showContext(int context);
  QTextBrowser* browser() const { return browser_; }

 private:
  THelpWindow();
  QTextBrowser* browser_;
};

// Opens the help window at a context and brings it to the front.
void ShowHelpContext(int context);

}  // namespace qvx
