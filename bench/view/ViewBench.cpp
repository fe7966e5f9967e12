// The viewer control on a 20-page fine fax, beside the bare decode of the
// same pages by the unpacker engine in the same run: opening the fax and
// showing page 1, changing pages, changing the zoom. What the control adds
// is the difference. Runs on Qt's offscreen platform; each step ends with
// the page painted.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <fstream>
#include <random>

#include "faximage/QvxFaxConverter.h"
#include "faximage/UnpackerEngine.h"
#include "view/QvxFaxViewer.h"

namespace {

using namespace qvx;
constexpr int kPages = 20;
std::string gFax;

// A 20-page fine fax of dense text, made with the converter.
std::string makeFax(const QString& dir) {
  const std::string text = (dir + "/letter.txt").toStdString();
  std::ofstream out(text);
  std::mt19937 rng(7);
  for (int page = 0; page < kPages; ++page) {
    for (int line = 0; line < 60; ++line) {
      for (int c = 0; c < 78; ++c) out << (rng() % 6 == 0 ? ' ' : char('!' + rng() % 90));
      out << "\n";
    }
    out << "\f";
  }
  out.close();
  TQvxFaxConverter converter;
  converter.InputDocumentType = idText;
  converter.Resolution = frHigh;
  converter.SetDocumentFile(text);
  converter.OutFileName = (dir + "/LETTER.APF").toStdString();
  converter.ConvertDocument();
  return converter.OutFileName;
}

// The viewer as the viewer window first shows a fine page: at 50 % in 760 x 520.
struct Shown {
  TQvxFaxViewer viewer;
  Shown() {
    viewer.resize(760, 520);
    viewer.show();
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();  // exposed: repaint paints
  }
  void load() {
    viewer.SetFileName(QString::fromStdString(gFax));
    viewer.apwViewSetScale(50, 100, 50, 100);
  }
  void paint() { viewer.viewport()->repaint(); }
};

void BM_BareDecodeOnePage(benchmark::State& state) {
  TUnpackerEngine engine;
  engine.clearFlags(ufYield);
  int page = 0;
  for (auto _ : state) {
    TMonoBitmap bitmap;
    if (engine.decodePageToImage(gFax, page % kPages + 1, true, bitmap) != 0) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(bitmap.bits.data());
    ++page;
  }
}

void BM_ViewerOpenAndShowPage1(benchmark::State& state) {
  Shown shown;
  const QString name = QString::fromStdString(gFax);
  for (auto _ : state) {
    shown.viewer.apwViewSetFile("");
    if (shown.viewer.apwViewSetFile(name) != 0) state.SkipWithError("open failed");
    shown.viewer.apwViewSetScale(50, 100, 50, 100);  // the window's first zoom
    shown.paint();
  }
}

void BM_ViewerNextPage(benchmark::State& state) {
  Shown shown;
  shown.load();
  for (auto _ : state) {
    if (shown.viewer.CurrentPage() == kPages)
      shown.viewer.ShowFirstPage();
    else
      shown.viewer.ShowNextPage();
    shown.paint();
  }
}

void BM_ViewerZoomChange(benchmark::State& state) {
  Shown shown;
  shown.load();
  const uint32_t levels[] = {25, 50, 75, 100};
  int i = 0;
  for (auto _ : state) {
    const uint32_t z = levels[i++ % 4];
    shown.viewer.apwViewSetScale(z, 100, z, 100);
    shown.paint();
  }
}

BENCHMARK(BM_BareDecodeOnePage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewerOpenAndShowPage1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewerNextPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewerZoomChange)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  QTemporaryDir dir;
  gFax = makeFax(dir.path());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
