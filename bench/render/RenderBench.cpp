// Rendering a ten-page document into one APF file, beside the part of it
// that is not painting: converting ten ready page bitmaps of the same size
// and joining them.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QTextCursor>
#include <filesystem>

#include "faximage/QvxFaxConverter.h"
#include "render/FaxRender.h"
#include "richtext/FaxRichDocument.h"

namespace {
namespace fs = std::filesystem;
using namespace qvx;

// Pages in the test document, and the count the render must report.
constexpr int kPages = 10;

// Ten pages of a business letter: each page its own paragraphs, the next
// page after a page-break mark.
void fillDocument(TFaxRichDocument& document) {
  QTextCursor cursor(document.document());
  const TWritingAttributes font{"DejaVu Serif", 11, false, false, false};
  document.setWritingAttributes(cursor, font);
  const QString paragraph = QStringLiteral(
      "Thank you for your order of the twelfth. The goods will leave our warehouse on Monday and should "
      "reach you within the week; the invoice follows by separate post. Please check the consignment on "
      "arrival and let us know at once if anything is missing or damaged. ");
  // Eight paragraphs per page, 80 blocks in all.
  for (int page = 0; page < kPages; ++page) {
    for (int p = 0; p < 8; ++p) {
      // The first paragraph uses the document's existing first block; each later one opens a new
      // block.
      if (page || p) cursor.insertBlock();
      // Only the first paragraph of pages 2 to 10 carries a page break; every other new block is
      // given false.
      if (page || p) document.setPageBreak(cursor, page && !p);
      cursor.insertText(paragraph);
    }
  }
}

void BM_RenderTenPageDocument(benchmark::State& state) {
  // cover stays empty, so only the body is rendered.
  TFaxRichDocument cover, document;
  fillDocument(document);
  QTemporaryDir dir;
  for (auto _ : state) {
    const TRenderedFax fax = RenderFax(cover, document, dir.path().toStdString());
    // A page count other than ten marks the benchmark as failed.
    if (fax.pages != kPages) state.SkipWithError(("rendered " + std::to_string(fax.pages) + " pages").c_str());
    // Removes each iteration's output so that files do not pile up in dir.
    fs::remove(fax.file);
  }
}
BENCHMARK(BM_RenderTenPageDocument)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ConvertTenReadyBitmaps(benchmark::State& state) {
  TFaxRichDocument document;
  fillDocument(document);
  QTemporaryDir dir;
  // The painted pages, saved once as the renderer saves them.
  std::vector<std::string> bitmaps;
  int start = 0;
  for (int i = 0; i < kPages; ++i) {
    // Color table index 0 is white and 1 is black; fill(0) starts the page white.
    QImage page(1664, 2156, QImage::Format_Mono);
    page.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    page.fill(0);
    // The 1566 x 2058 area leaves 49 pixels on each side of the 1664 x 2156 bitmap; paintPage
    // returns where the next page starts.
    start = document.paintPage(page, QRect(49, 49, 1566, 2058), start);
    bitmaps.push_back(dir.filePath(QStringLiteral("page%1.bmp").arg(i)).toStdString());
    page.save(QString::fromStdString(bitmaps.back()), "BMP");
  }
  for (auto _ : state) {
    std::vector<std::string> pageFiles;
    for (int i = 0; i < kPages; ++i) {
      // A fresh converter for each page, set up inside the timed loop.
      TQvxFaxConverter converter;
      converter.InputDocumentType = idBmp;
      converter.SetOptions(coYield);
      converter.Resolution = frHigh;
      converter.SetDocumentFile(bitmaps[size_t(i)]);
      // Page files are numbered from 1, QVXAX1.APF to QVXAX10.APF.
      converter.OutFileName = dir.filePath(QStringLiteral("QVXAX%1.APF").arg(i + 1)).toStdString();
      converter.ConvertDocument();
      pageFiles.push_back(converter.OutFileName);
    }
    // The joined file is removed on every iteration.
    fs::remove(JoinPageFiles(pageFiles));
  }
}
BENCHMARK(BM_ConvertTenReadyBitmaps)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // Set before QGuiApplication is made, because the platform is chosen when the application
  // starts.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
