// Makes docs/main-window.png: the main window over a few outgoing and
// received faxes in a throw-away data directory. Run it under a real X
// server: xvfb-run -a quorvex_screenshot OUT.png [received|cleanup].
#include <QApplication>
#include <QTimer>
#include <cstdio>

#include "support/LogRecords.h"
#include "support/WindowTestSupport.h"
#include "app/DataManager.h"
#include "app/MainScreen.h"
#include "app/QuickSetupStub.h"
#include "support/TempHome.h"

// With fewer than two arguments it prints usage and returns 2, which keeps a usage mistake apart
// from the 1 returned when the image cannot be saved.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUT.png [received|cleanup]\n", argv[0]);
    return 2;
  }
  qvx::test::TempHome home;
  using qvx::test::OutgoingFax;
  using qvx::test::ReceivedFax;
  // The log records are written into the throw-away directory before the window is built, so the
  // window opens over them.
  qvx::test::addOutgoing(home.path(),
                         {{"Harbour Supplies Ltd", "+44 20 7946 0958", "Order 4471 confirmation", true, "20261207", "09:12", "SENT", 3},
                          {"Dr. Anna Kowalski", "555-0142", "Referral letter", true, "20261209", "15:40", "OK", 2},
                          {"City Planning Office", "555-0187", "Permit application, 2nd copy", false, "", "", "NO CARRIER", 5},
                          {"J. Miller", "555-0110", "Signed lease", false, "", "", "", 0}});
  qvx::test::addReceived(home.path(), {{"+1 555 0199", "20261208", "11:03", "FAX00001.APF", "Invoice, paid", 2},
                                       {"ACME CORP", "20261210", "16:47", "FAX00002.APF", "", 1}});
  QApplication app(argc, argv);
  qvx::setPromptHandler([](const qvx::Prompt&) { return true; });  // build all indexes
  // A fresh directory counts as a first run, so the stub answers the quick setup with Cancel
  // instead of opening a dialog that would block the capture.
  qvx::test::QuickSetupStub quickSetup;
  qvx::TMainScreen window;
  window.resize(900, 500);
  window.show();
  window.FirstActivation();
  const QString what = argc > 2 ? argv[2] : "";
  // Page 1 holds the received faxes, and "received" shows that page.
  if (what == "received") window.ShowPage(1);
  std::unique_ptr<qvx::TDMForm> cleanup;
  if (what == "cleanup") {
    cleanup = std::make_unique<qvx::TDMForm>(*window.faxTable(), *window.recTable(),
                                             home.path() / "receive", &window);
    cleanup->show();
  }
  int result = 1;
  // The 500 ms delay lets the window and any form paint before the grab. If the timer never fires,
  // result stays 1.
  QTimer::singleShot(500, [&] {
    // When the cleanup form is open, the form is captured instead of the main window.
    QWidget* shown = cleanup ? static_cast<QWidget*>(cleanup.get()) : &window;
    result = shown->grab().save(argv[1]) ? 0 : 1;
    if (cleanup) cleanup->done(0);
    // Closing the last window ends app.exec(), so main returns the saved result.
    window.close();
  });
  app.exec();
  return result;
}
