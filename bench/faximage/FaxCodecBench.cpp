// Quorvex's Modified Huffman coder and decoder side by side with libtiff's
// Group 3 one-dimensional codec on the same four pages, in one run; prints
// libtiff time / Quorvex time for each (above 1: Quorvex is faster).
#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <cmath>
#include <cstring>
#include <iostream>
#include <map>
#include <random>

#include "faximage/BmpDither.h"
#include "faximage/FaxFont.h"
#include "faximage/T4Decoder.h"
#include "faximage/T4Encoder.h"

namespace {

using namespace qvx;
constexpr int kWidth = 1728, kRowBytes = kWidth / 8;

struct Page {
  const char* name;
  int rows;
  std::vector<uint8_t> bits;  // rows x 216 bytes, 1 = black
};

std::string randomText(std::mt19937& rng, size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s.push_back(rng() % 6 == 0 ? ' ' : char('!' + rng() % 90));
  return s;
}

Page textPage(const char* name, bool fine, int rows, int textLines) {
  Page p{name, rows, std::vector<uint8_t>(size_t(rows) * kRowBytes, 0)};
  TFaxFontGlyphs font;
  loadBuiltinFont(48, fine, font);
  std::mt19937 rng(42);
  int y = fine ? 100 : 50;
  for (int line = 0; line < textLines && y + font.rows <= rows; ++line, y += font.rows) {
    const std::string text = randomText(rng, 84);
    for (int r = 1; r <= font.rows; ++r) {
      uint8_t raster[4096] = {};
      renderTextRow(font, text, r, raster);
      // 6-pixel left shift of a 50-pixel margin, kept on whole bytes here.
      std::memcpy(&p.bits[size_t(y + r - 1) * kRowBytes + 6], raster, kRowBytes - 6);
    }
  }
  return p;
}

Page coverPage() {
  Page p = textPage("cover page (mostly white)", true, 2200, 6);
  for (int y = 600; y < 1400; ++y) {  // a frame
    uint8_t* row = &p.bits[size_t(y) * kRowBytes];
    if (y < 606 || y >= 1394) std::memset(row + 20, 0xFF, kRowBytes - 40);
    else row[20] = row[kRowBytes - 21] = 0xFF;
  }
  return p;
}

Page photoPage() {
  Page p{"dithered photo", 2200, std::vector<uint8_t>(size_t(2200) * kRowBytes, 0)};
  const TDitherMatrix& m = ditherMatrix();
  for (int y = 0; y < p.rows; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const double v = 0.5 + 0.25 * std::sin(x / 90.0) + 0.25 * std::cos(y / 130.0 + x / 400.0);
      if (int(765 * v) < 10 * m[size_t(y % 32)][size_t(x % 32)]) p.bits[size_t(y) * kRowBytes + size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
    }
  return p;
}

const std::vector<Page>& pages() {
  static const std::vector<Page> all = {textPage("dense text, fine", true, 2200, 200),
                                        textPage("text, standard", false, 1100, 200), coverPage(), photoPage()};
  return all;
}

// --- Quorvex ---

std::vector<uint8_t> quorvexEncode(const Page& p) {
  std::vector<uint8_t> stream;
  stream.reserve(size_t(p.rows) * 64);
  std::vector<uint8_t> raster(4096, 0), line(kLineBufferSize);
  const TLineCoding coding{kWidth, 0, false};
  for (int y = 0; y < p.rows; ++y) {
    std::memcpy(raster.data(), &p.bits[size_t(y) * kRowBytes], kRowBytes);
    const size_t n = codeRasterLine(raster.data(), coding, line.data());
    stream.insert(stream.end(), line.begin(), line.begin() + long(n));
  }
  uint8_t end[16];
  stream.insert(stream.end(), end, end + buildPageEndCodes(end));
  return stream;
}

size_t quorvexDecode(const std::vector<uint8_t>& stream, std::vector<uint8_t>& out) {
  size_t rows = 0;
  TT4Decoder decoder;
  decoder.decode(stream.data(), stream.size(), stream.size(), [&](const uint8_t* line, int bytes) {
    std::memcpy(&out[rows * kRowBytes], line, size_t(std::min(bytes, kRowBytes)));
    ++rows;
  });
  return rows;
}

// --- libtiff on an in-memory file ---

struct MemFile {
  std::vector<uint8_t> data;
  size_t pos = 0;
};

tmsize_t memRead(thandle_t h, void* buf, tmsize_t n) {
  auto* m = static_cast<MemFile*>(h);
  const size_t k = std::min(size_t(n), m->data.size() - std::min(m->pos, m->data.size()));
  std::memcpy(buf, m->data.data() + m->pos, k);
  m->pos += k;
  return tmsize_t(k);
}
tmsize_t memWrite(thandle_t h, void* buf, tmsize_t n) {
  auto* m = static_cast<MemFile*>(h);
  if (m->pos + size_t(n) > m->data.size()) m->data.resize(m->pos + size_t(n));
  std::memcpy(m->data.data() + m->pos, buf, size_t(n));
  m->pos += size_t(n);
  return n;
}
toff_t memSeek(thandle_t h, toff_t off, int whence) {
  auto* m = static_cast<MemFile*>(h);
  m->pos = whence == SEEK_SET ? size_t(off) : whence == SEEK_CUR ? m->pos + size_t(off) : m->data.size() + size_t(off);
  return m->pos;
}
int memClose(thandle_t) { return 0; }
toff_t memSize(thandle_t h) { return static_cast<MemFile*>(h)->data.size(); }
int memMap(thandle_t, void**, toff_t*) { return 0; }
void memUnmap(thandle_t, void*, toff_t) {}

TIFF* memOpen(MemFile& m, const char* mode) {
  m.pos = 0;
  return TIFFClientOpen("mem", mode, &m, memRead, memWrite, memSeek, memClose, memSize, memMap, memUnmap);
}

void libtiffEncode(const Page& p, MemFile& m) {
  m.data.clear();
  TIFF* tif = memOpen(m, "w");
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kWidth);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, p.rows);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX3);
  TIFFSetField(tif, TIFFTAG_GROUP3OPTIONS, GROUP3OPT_FILLBITS);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(tif, TIFFTAG_FILLORDER, FILLORDER_LSB2MSB);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, p.rows);
  TIFFWriteEncodedStrip(tif, 0, const_cast<uint8_t*>(p.bits.data()), tmsize_t(p.bits.size()));
  TIFFClose(tif);
}

void libtiffDecode(MemFile& m, std::vector<uint8_t>& out) {
  TIFF* tif = memOpen(m, "r");
  TIFFReadEncodedStrip(tif, 0, out.data(), tmsize_t(out.size()));
  TIFFClose(tif);
}

void encodeQuorvex(benchmark::State& state, const Page* p) {
  for (auto _ : state) benchmark::DoNotOptimize(quorvexEncode(*p));
  state.SetItemsProcessed(int64_t(state.iterations()) * p->rows);
}
void encodeLibtiff(benchmark::State& state, const Page* p) {
  MemFile m;
  for (auto _ : state) {
    libtiffEncode(*p, m);
    benchmark::DoNotOptimize(m.data.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * p->rows);
}
void decodeQuorvex(benchmark::State& state, const Page* p) {
  const auto stream = quorvexEncode(*p);
  std::vector<uint8_t> out(p->bits.size() + kRowBytes);
  if (quorvexDecode(stream, out) != size_t(p->rows) || std::memcmp(out.data(), p->bits.data(), p->bits.size()))
    state.SkipWithError("Quorvex decoded a different page");
  for (auto _ : state) benchmark::DoNotOptimize(quorvexDecode(stream, out));
  state.SetItemsProcessed(int64_t(state.iterations()) * p->rows);
}
void decodeLibtiff(benchmark::State& state, const Page* p) {
  MemFile m;
  libtiffEncode(*p, m);
  std::vector<uint8_t> out(p->bits.size());
  libtiffDecode(m, out);
  if (out != p->bits) state.SkipWithError("libtiff decoded a different page");
  for (auto _ : state) {
    libtiffDecode(m, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * p->rows);
}

// Collects each run's time per iteration to print the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) times[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  for (const Page& p : pages()) {
    for (const char* op : {"encode", "decode"}) {
      const std::string base = std::string(op) + "/" + p.name;
      const bool enc = std::strcmp(op, "encode") == 0;
      benchmark::RegisterBenchmark((base + "/quorvex").c_str(), enc ? encodeQuorvex : decodeQuorvex, &p);
      benchmark::RegisterBenchmark((base + "/libtiff").c_str(), enc ? encodeLibtiff : decodeLibtiff, &p);
    }
  }
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::cout << "\nlibtiff time / Quorvex time (above 1: Quorvex faster)\n";
  for (const Page& p : pages())
    for (const char* op : {"encode", "decode"}) {
      const std::string base = std::string(op) + "/" + p.name;
      const double q = reporter.times[base + "/quorvex"], l = reporter.times[base + "/libtiff"];
      if (q > 0 && l > 0) std::printf("  %-6s %-28s %5.2f\n", op, p.name, l / q);
    }
  return 0;
}
