// Makes docs/viewer-100.png and docs/viewer-50.png: the fax viewer window on
// a fine two-page letter at the zoom levels captioned 100 % and 50 %. Run it
// under a real X server: xvfb-run -a viewer_screenshot DOCS-FOLDER.
#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <fstream>

#include "faximage/QvxFaxConverter.h"
#include "ui/Prompts.h"
#include "view/FaxViewerWindow.h"

namespace {

// Two pages of plain text; the form feed marks where the second page starts.
const char* kLetter =
    "HARBOUR SUPPLIES LTD                                  Fax +44 20 7946 0958\n"
    "14 Quay Street, Bristol BS1 4DJ\n\n"
    "To:      City Planning Office, attn. Dr. Anna Kowalski\n"
    "From:    J. Miller, Purchasing\n"
    "Date:    13 December 2026\n"
    "Pages:   2 (including this one)\n"
    "Subject: Order 4471 - confirmation and delivery schedule\n\n"
    "Dear Dr. Kowalski,\n\n"
    "Thank you for your order of 9 December. We confirm the items below at the\n"
    "prices quoted on 2 December; delivery is planned for the week of 4 January.\n\n"
    "  Item  Description                         Qty    Unit price     Amount\n"
    "  ----  ----------------------------------  ---  ------------  ---------\n"
    "  A-17  Steel shelving unit, 180 x 90 cm     12        84.50     1014.00\n"
    "  B-03  Archive boxes, acid free (pack 25)   40        19.90      796.00\n"
    "  C-22  Fire-rated document cabinet           2       412.00      824.00\n"
    "  D-08  Label holders, magnetic (pack 50)     6        11.25       67.50\n"
    "                                                          Total  2701.50\n\n"
    "Please check the quantities and reply by fax or call 555-0142 if anything\n"
    "needs to change before 20 December.\n\n"
    "Kind regards,\n\n"
    "J. Miller\n\f"
    "Delivery schedule (page 2)\n\n"
    "  4 Jan   A-17 shelving, 6 units     morning, loading bay 2\n"
    "  5 Jan   A-17 shelving, 6 units     morning, loading bay 2\n"
    "  6 Jan   B-03, C-22, D-08            afternoon, main entrance\n";

}  // namespace

int main(int argc, char** argv) {
  // Without a folder for the images the tool stops with code 2 before creating the application.
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s DOCS-FOLDER\n", argv[0]);
    return 2;
  }
  QApplication app(argc, argv);
  // Every prompt is answered yes, so no dialog stops the unattended run.
  qvx::setPromptHandler([](const qvx::Prompt&) { return true; });
  QTemporaryDir dir;
  const std::string text = (dir.path() + "/letter.txt").toStdString();
  // The temporary stream is flushed and closed at the end of the statement, before the converter
  // reads the file.
  std::ofstream(text) << kLetter;
  qvx::TQvxFaxConverter converter;
  converter.InputDocumentType = qvx::idText;
  converter.Resolution = qvx::frHigh;
  converter.SetDocumentFile(text);
  converter.OutFileName = (dir.path() + "/LETTER.APF").toStdString();
  converter.ConvertDocument();

  qvx::TFaxViewer viewer;
  viewer.resize(900, 700);
  viewer.FileToShow = QString::fromStdString(converter.OutFileName);
  viewer.show();
  const QString docs = argv[1];
  int result = 0;
  // The nested single-shot timers give the window 400 ms to load the fax, then 300 ms after each
  // zoom so the grab catches the repainted view. Zoom level 50 is the one captioned 100 %, and 25
  // the one captioned 50 %. The lambdas capture locals by reference, which holds because they all
  // run inside app.exec().
  QTimer::singleShot(400, [&] {
    viewer.Zoom(50);  // "100%"
    QTimer::singleShot(300, [&] {
      // result becomes 1 when any image fails to save.
      result |= viewer.grab().save(docs + "/viewer-100.png") ? 0 : 1;
      viewer.Zoom(25);  // "50%"
      QTimer::singleShot(300, [&] {
        result |= viewer.grab().save(docs + "/viewer-50.png") ? 0 : 1;
        viewer.close();
        app.quit();
      });
    });
  });
  // Returns when the last timer calls quit, after both grabs.
  app.exec();
  return result;
}
