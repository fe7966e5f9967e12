/*
 * Provides one reusable help window that shows built-in HTML pages named by context number. A
 * context with no page falls back to the contents page. The resource holding the pages is
 * registered in the constructor and before each existence check. ShowHelpContext ties the pieces
 * together: it fetches or creates the window, loads the page, then shows, raises and activates it.
 */
#include "help/HelpWindow.h"

#include <QFile>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "help/HelpContexts.h"

// Resources of a static library must be registered by hand, outside any namespace.
static void initHelpResources() { Q_INIT_RESOURCE(help); }

namespace qvx {

namespace {
// Example: context 1022 gives ":/help/1022.html".
QString pagePath(int context) { return QString(":/help/%1.html").arg(context); }
}  // namespace

bool hasHelpPage(int context) {
  initHelpResources();
  return QFile::exists(pagePath(context));
}

QUrl helpPageUrl(int context) {
  if (!hasHelpPage(context)) context = kHelpContents;
  // Prefixing "qrc" turns ":/help/…" into a "qrc:/help/…" URL, which the browser loads from the
  // resources.
  return QUrl("qrc" + pagePath(context));
}

THelpWindow::THelpWindow() : QWidget(nullptr, Qt::Window), browser_(new QTextBrowser(this)) {
  initHelpResources();
  setWindowTitle("Quorvex Help");
  // Closing only hides the window, so instance() keeps returning the same one with its history.
  setAttribute(Qt::WA_DeleteOnClose, false);
  browser_->setOpenExternalLinks(true);
  // Lets relative links inside the pages resolve within ":/help".
  browser_->setSearchPaths({":/help"});

  auto* back = new QPushButton("&Back", this);
  auto* contents = new QPushButton("&Contents", this);
  auto* close = new QPushButton("Close", this);
  // Back stays disabled until the browser reports history through backwardAvailable.
  back->setEnabled(false);
  connect(browser_, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
  connect(back, &QPushButton::clicked, browser_, &QTextBrowser::backward);
  connect(contents, &QPushButton::clicked, this, [this] { showContext(kHelpContents); });
  connect(close, &QPushButton::clicked, this, &QWidget::close);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(contents);
  buttons->addWidget(back);
  buttons->addStretch();
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(buttons);
  layout->addWidget(browser_);
  resize(640, 560);
}

THelpWindow* THelpWindow::instance() {
  // QPointer becomes null if the window is ever deleted, so the next call builds a new one instead
  // of returning a dangling pointer.
  static QPointer<THelpWindow> window;
  if (!window) window = new THelpWindow;
  return window;
}

void THelpWindow::showContext(int context) { browser_->setSource(helpPageUrl(context)); }

void ShowHelpContext(int context) {
  THelpWindow* window = THelpWindow::instance();
  window->showContext(context);
  window->show();
  window->raise();
  window->activateWindow();
}

}  // namespace qvx
