// Quorvex's Modified Huffman coder and decoder side by side with two peers,
// libtiff's and spandsp's Group 3 one-dimensional codecs, on the same five
// pages in one run. Only the codecs are timed: each peer's container or
// context is set up once, outside the timed loop. Prints each peer's time
// over Quorvex's (above 1: Quorvex is faster).
//
// `faximage_bench --count OP/PAGE/CODEC` runs one operation once with
// callgrind's collection switched on around it alone (see callgrind.sh).
#include <benchmark/benchmark.h>
#include <spandsp.h>
#include <tiffio.h>
#include <unistd.h>
#include <valgrind/callgrind.h>

#include <cmath>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <random>

#include "faximage/BmpDither.h"
#include "faximage/FaxFont.h"
#include "faximage/T4Decoder.h"
#include "faximage/T4Encoder.h"

namespace {

using namespace qvx;
// Pixels per row and packed bytes per row: 1728 / 8 = 216, the stride of every page buffer below.
constexpr int kWidth = 1728, kRowBytes = kWidth / 8;

// One test page, built once and then only read; the codecs keep a pointer to it.
struct Page {
  const char* name;  // one word, for the command line
  int rows;
  // Pixel x of row y is bit 0x80 >> (x % 8) of byte y * 216 + x / 8, so the leftmost pixel of each
  // byte is its top bit.
  std::vector<uint8_t> bits;  // rows x 216 bytes, 1 = black
};

// Fixed for a given generator state; about one character in six is a space, and the rest lie from
// '!' to 'z'.
std::string randomText(std::mt19937& rng, size_t n) {
  std::string s;
  // A non-space character draws a second number from the generator, so each character takes one or
  // two draws.
  for (size_t i = 0; i < n; ++i) s.push_back(rng() % 6 == 0 ? ' ' : char('!' + rng() % 90));
  return s;
}

// Draws up to textLines lines of 84 random characters, one font height apart, starting at row 100
// (fine) or 50 (standard); it stops at the first line that would run past the last row.
Page textPage(const char* name, bool fine, int rows, int textLines) {
  Page p{name, rows, std::vector<uint8_t>(size_t(rows) * kRowBytes, 0)};
  TFaxFontGlyphs font;
  loadBuiltinFont(48, fine, font);
  // Fixed seed: every run, and both text pages, get the same character sequence.
  std::mt19937 rng(42);
  int y = fine ? 100 : 50;
  for (int line = 0; line < textLines && y + font.rows <= rows; ++line, y += font.rows) {
    const std::string text = randomText(rng, 84);
    // Font rows are numbered from 1, so font row r lands on page row y + r - 1.
    for (int r = 1; r <= font.rows; ++r) {
      uint8_t raster[4096] = {};
      // Only the first 210 bytes of raster are copied, at byte 6 of the page row; anything past
      // them is dropped.
      renderTextRow(font, text, r, raster);
      // 6-pixel left shift of a 50-pixel margin, kept on whole bytes here.
      std::memcpy(&p.bits[size_t(y + r - 1) * kRowBytes + 6], raster, kRowBytes - 6);
    }
  }
  return p;
}

// The fine text page with a frame drawn over rows 600 to 1399, on top of whatever text is already
// there.
Page coverPage() {
  Page p = textPage("cover", true, 2200, 6);
  for (int y = 600; y < 1400; ++y) {  // a frame
    uint8_t* row = &p.bits[size_t(y) * kRowBytes];
    // The first and last six rows of the frame are solid from byte 20 to byte 195 (176 bytes);
    // rows between them set only those two edge bytes, 8 pixels each.
    if (y < 606 || y >= 1394) std::memset(row + 20, 0xFF, kRowBytes - 40);
    else row[20] = row[kRowBytes - 21] = 0xFF;
  }
  return p;
}

// Ordered-dither gray: a smooth field v between 0 and 1, compared against the 32 x 32 dither
// matrix tiled across the page.
Page photoPage() {
  Page p{"photo", 2200, std::vector<uint8_t>(size_t(2200) * kRowBytes, 0)};
  const TDitherMatrix& m = ditherMatrix();
  for (int y = 0; y < p.rows; ++y)
    for (int x = 0; x < kWidth; ++x) {
      // Each varying term is at most 0.25 in size, so v stays within 0 to 1.
      const double v = 0.5 + 0.25 * std::sin(x / 90.0) + 0.25 * std::cos(y / 130.0 + x / 400.0);
      // Black where the scaled value is below ten times the matrix entry; for v = 0.5, int(765 *
      // 0.5) = 382, so entries of 39 or more give black.
      if (int(765 * v) < 10 * m[size_t(y % 32)][size_t(x % 32)]) p.bits[size_t(y) * kRowBytes + size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
    }
  return p;
}

// Page names in benchmark order; also the only page names that --count accepts and --list prints.
const char* const kPages[] = {"text-fine", "text-standard", "cover", "photo", "white"};

// Any name not matched here gives the all-white page, which is also how "white" itself is built.
Page makePage(const std::string& name) {
  if (name == "text-fine") return textPage("text-fine", true, 2200, 200);
  if (name == "text-standard") return textPage("text-standard", false, 1100, 200);
  if (name == "cover") return coverPage();
  if (name == "photo") return photoPage();
  return Page{"white", 2200, std::vector<uint8_t>(2200 * kRowBytes, 0)};
}

const std::vector<Page>& pages() {
  // Built on the first call and kept for the whole process; main registers lambdas that hold
  // references into this vector, so it must never change afterwards.
  static const std::vector<Page> all = [] {
    std::vector<Page> v;
    for (const char* name : kPages) v.push_back(makePage(name));
    return v;
  }();
  return all;
}

// A codec under test: prepare() does every set-up outside the timed part,
// encode() and decode() are what is timed and counted.
class Codec {
 public:
  virtual ~Codec() = default;
  virtual void prepare(const Page& page, const std::vector<uint8_t>& stream) = 0;
  virtual size_t encode() = 0;  // returns the coded size
  virtual size_t decode() = 0;  // returns the rows decoded into output()
  const std::vector<uint8_t>& output() const { return out_; }

 protected:
  // Decoded rows, 216 bytes each, sized by every prepare(); preparedCodec compares it against the
  // page.
  std::vector<uint8_t> out_;
};

// --- Quorvex ---

class QuorvexCodec : public Codec {
 public:
  // Keeps the stream for decode and sizes every buffer here, so the timed calls only reuse them.
  void prepare(const Page& page, const std::vector<uint8_t>& stream) override {
    page_ = &page;
    stream_ = stream;
    // Room for 64 coded bytes per row plus 4096; clear() in encode keeps this capacity, so
    // repeated encodes reuse the same storage.
    coded_.reserve(size_t(page.rows) * 64 + 4096);
    // Each page row is copied into the first 216 bytes of this 4096-byte line; the rest stays
    // zero.
    raster_.assign(4096, 0);
    // One spare row past the page.
    out_.assign(page.bits.size() + kRowBytes, 0);
  }
  size_t encode() override {
    coded_.clear();
    const TLineCoding coding{kWidth, 0, false};
    uint8_t line[kLineBufferSize];
    for (int y = 0; y < page_->rows; ++y) {
      // The coder reads from raster_, a zero-padded copy, not from the page buffer itself.
      std::memcpy(raster_.data(), &page_->bits[size_t(y) * kRowBytes], kRowBytes);
      // codeRasterLine writes one coded line into line and returns its byte count.
      const size_t n = codeRasterLine(raster_.data(), coding, line);
      coded_.insert(coded_.end(), line, line + n);
    }
    // buildPageEndCodes fills end and returns how many bytes it wrote; those bytes close the page.
    uint8_t end[16];
    coded_.insert(coded_.end(), end, end + buildPageEndCodes(end));
    return coded_.size();
  }
  size_t decode() override {
    size_t rows = 0;
    // The decoder is built inside each timed call, so its set-up is part of the measured decode.
    TT4Decoder decoder;
    decoder.decode(stream_.data(), stream_.size(), stream_.size(), [&](const uint8_t* line, int bytes) {
      // Each decoded line goes to the next row slot, clipped to 216 bytes; rows counts the
      // callbacks.
      std::memcpy(&out_[rows * kRowBytes], line, size_t(std::min(bytes, kRowBytes)));
      ++rows;
    });
    return rows;
  }
  // The last encode's output, which quorvexStream hands to every decoder.
  const std::vector<uint8_t>& coded() const { return coded_; }

 private:
  const Page* page_ = nullptr;
  std::vector<uint8_t> stream_, coded_, raster_;
};

// The page coded by Quorvex: the stream every decoder is given.
std::vector<uint8_t> quorvexStream(const Page& p) {
  // Prepared with an empty stream, because only encode is used here.
  QuorvexCodec q;
  q.prepare(p, {});
  q.encode();
  return q.coded();
}

// --- libtiff, on an in-memory file opened once ---

struct MemFile {
  std::vector<uint8_t> data;
  size_t pos = 0;
};

// Reads at most what is left after pos; a position past the end reads 0 bytes instead of running
// off the vector.
tmsize_t memRead(thandle_t h, void* buf, tmsize_t n) {
  auto* m = static_cast<MemFile*>(h);
  const size_t k = std::min(size_t(n), m->data.size() - std::min(m->pos, m->data.size()));
  std::memcpy(buf, m->data.data() + m->pos, k);
  m->pos += k;
  return tmsize_t(k);
}
// Grows the vector when a write runs past its end; after a seek past the end, resize fills the gap
// with zeros.
tmsize_t memWrite(thandle_t h, void* buf, tmsize_t n) {
  auto* m = static_cast<MemFile*>(h);
  if (m->pos + size_t(n) > m->data.size()) m->data.resize(m->pos + size_t(n));
  std::memcpy(m->data.data() + m->pos, buf, size_t(n));
  m->pos += size_t(n);
  return n;
}
toff_t memSeek(thandle_t h, toff_t off, int whence) {
  auto* m = static_cast<MemFile*>(h);
  // Any whence other than SEEK_SET and SEEK_CUR counts from the end of the data.
  m->pos = whence == SEEK_SET ? size_t(off) : whence == SEEK_CUR ? m->pos + size_t(off) : m->data.size() + size_t(off);
  return m->pos;
}
// The MemFile belongs to its codec, so closing has nothing to free.
int memClose(thandle_t) { return 0; }
toff_t memSize(thandle_t h) { return static_cast<MemFile*>(h)->data.size(); }
// Returning 0 reports no mapping, so libtiff reads through memRead.
int memMap(thandle_t, void**, toff_t*) { return 0; }
void memUnmap(thandle_t, void*, toff_t) {}

// The same tags go on the writer, the raw-strip file and spandsp's input file, so all three
// describe the same page format.
void setFaxFields(TIFF* tif, int rows) {
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kWidth);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, rows);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX3);
  TIFFSetField(tif, TIFFTAG_GROUP3OPTIONS, GROUP3OPT_FILLBITS);
  // MinIsWhite: a 0 bit is white, matching Page's 1 = black.
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(tif, TIFFTAG_FILLORDER, FILLORDER_LSB2MSB);
  // One strip holds the whole page, so strip 0 is the page in every libtiff call below.
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rows);
  TIFFSetField(tif, TIFFTAG_XRESOLUTION, 204.0);
  TIFFSetField(tif, TIFFTAG_YRESOLUTION, 196.0);
  TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
}

// libtiff's CCITT Group 3 codec, driven through two in-memory files that stay open between calls.
class LibtiffCodec : public Codec {
 public:
  // Each open handle is closed here; the MemFiles they point at are members and outlive them.
  ~LibtiffCodec() override {
    if (writer_) TIFFClose(writer_);
    if (reader_) TIFFClose(reader_);
  }
  void prepare(const Page& page, const std::vector<uint8_t>& stream) override {
    page_ = &page;
    work_ = page.bits;  // libtiff's encoder may scribble on its input
    out_.assign(page.bits.size(), 0);
    // The writer's file is written_; its fields are set once, and every encode rewrites strip 0.
    writer_ = TIFFClientOpen("w", "w", &written_, memRead, memWrite, memSeek, memClose, memSize, memMap, memUnmap);
    setFaxFields(writer_, page.rows);
    // The reader gets the same coded data as the other decoders.
    MemFile file;
    // A throw-away file, opened for writing, that takes the shared stream as raw strip 0.
    TIFF* tif = TIFFClientOpen("r", "w", &file, memRead, memWrite, memSeek, memClose, memSize, memMap, memUnmap);
    setFaxFields(tif, page.rows);
    TIFFWriteRawStrip(tif, 0, const_cast<uint8_t*>(stream.data()), tmsize_t(stream.size()));
    // Closing writes out the directory, so the file is a complete TIFF before it is moved.
    TIFFClose(tif);
    // Moved into read_ only after tif is closed; reader_ then keeps a pointer to read_, which
    // stays at one address as a member.
    read_ = std::move(file);
    // The write left pos at the end; reading has to start from the header.
    read_.pos = 0;
    reader_ = TIFFClientOpen("r", "r", &read_, memRead, memWrite, memSeek, memClose, memSize, memMap, memUnmap);
    stream_ = stream;
  }
  // The strip is written again in place each time: the container is not reopened.
  size_t encode() override {
    // Restores the untouched page before every encode.
    std::memcpy(work_.data(), page_->bits.data(), work_.size());
    return size_t(TIFFWriteEncodedStrip(writer_, 0, work_.data(), tmsize_t(work_.size())));
  }
  // Decoding from a buffer: libtiff's codec without the file's strip reading.
  size_t decode() override {
    // Decodes the given bytes as strip 0 into out_, without reading the file's own strip; a
    // failure counts as 0 rows.
    if (!TIFFReadFromUserBuffer(reader_, 0, stream_.data(), tmsize_t(stream_.size()), out_.data(), tmsize_t(out_.size())))
      return 0;
    // On success the whole page is counted, not a figure taken from libtiff.
    return size_t(page_->rows);
  }

 private:
  const Page* page_ = nullptr;
  std::vector<uint8_t> work_, stream_;
  // Backing stores for writer_ and reader_.
  MemFile written_, read_;
  TIFF* writer_ = nullptr;
  TIFF* reader_ = nullptr;
};

// --- spandsp: its T.4 transmit and receive contexts, made once ---

class SpandspCodec : public Codec {
 public:
  // Frees both contexts, then deletes every temporary file that tempName handed out.
  ~SpandspCodec() override {
    if (tx_) t4_tx_free(tx_);
    if (rx_) t4_rx_free(rx_);
    for (const std::string& f : files_) unlink(f.c_str());
  }
  void prepare(const Page& page, const std::vector<uint8_t>& stream) override {
    page_ = &page;
    stream_ = stream;
    out_.assign(page.bits.size() + kRowBytes, 0);
    // encode takes the coded page with a single t4_tx_get_chunk call into this buffer, so its size
    // caps what one encode can return.
    coded_.resize(page.bits.size() * 2 + 65536);
    // The transmit context takes the page's format from a TIFF file; rows come
    // from the read handler.
    const std::string tiff = tempName("tx");
    // The page goes once through libtiff's encoder, outside the timing, so that t4_tx_init can
    // read the page format from a file.
    TIFF* tif = TIFFOpen(tiff.c_str(), "w");
    setFaxFields(tif, page.rows);
    // TIFFWriteEncodedStrip takes a writable buffer, and the page itself is const.
    std::vector<uint8_t> copy = page.bits;
    TIFFWriteEncodedStrip(tif, 0, copy.data(), tmsize_t(copy.size()));
    TIFFClose(tif);
    tx_ = t4_tx_init(nullptr, tiff.c_str(), -1, -1);
    t4_tx_set_tx_encoding(tx_, T4_COMPRESSION_ITU_T4_1D);
    t4_tx_set_min_bits_per_row(tx_, 0);
    // The rows to encode come from readRow, out of the page in memory, not from the file.
    t4_tx_set_row_read_handler(tx_, readRow, this);
    // The receive file's name is recorded too, so the destructor removes it.
    rx_ = t4_rx_init(nullptr, tempName("rx").c_str(), T4_COMPRESSION_ITU_T4_1D);
    t4_rx_set_rx_encoding(rx_, T4_COMPRESSION_ITU_T4_1D);
    t4_rx_set_image_width(rx_, kWidth);
    // Decoded rows come back through writeRow into out_.
    t4_rx_set_row_write_handler(rx_, writeRow, this);
  }
  size_t encode() override {
    // readRow starts again from the first row on every encode.
    row_ = 0;
    t4_tx_start_page(tx_);
    // Returns the byte count that the transmit context put into coded_.
    const int n = t4_tx_get_chunk(tx_, coded_.data(), int(coded_.size()));
    t4_tx_end_page(tx_);
    return size_t(n);
  }
  size_t decode() override {
    // writeRow counts from zero, so row_ after the page is the number of rows it stored.
    row_ = 0;
    t4_rx_start_page(rx_);
    // The whole stream is fed in one chunk.
    t4_rx_put_chunk(rx_, stream_.data(), int(stream_.size()));
    t4_rx_end_page(rx_);
    return size_t(row_);
  }

 private:
  std::string tempName(const char* what) {
    // The process id keeps concurrent runs from sharing file names; every name is kept for the
    // destructor.
    files_.push_back("/tmp/qvx-bench-" + std::to_string(getpid()) + "-" + what + ".tif");
    return files_.back();
  }
  // Supplies the next page row, at most 216 bytes of it; returning 0 after the last row ends the
  // page.
  static int readRow(void* user, uint8_t buf[], size_t len) {
    auto* s = static_cast<SpandspCodec*>(user);
    if (s->row_ >= s->page_->rows) return 0;
    std::memcpy(buf, &s->page_->bits[size_t(s->row_++) * kRowBytes], std::min<size_t>(len, kRowBytes));
    // Returns len even when only 216 bytes were copied.
    return int(len);
  }
  static int writeRow(void* user, const uint8_t buf[], size_t len) {
    auto* s = static_cast<SpandspCodec*>(user);
    // Empty rows are ignored; a write at index page rows lands in out_'s spare row, and any later
    // row is dropped.
    if (len == 0 || s->row_ > s->page_->rows) return 0;
    std::memcpy(&s->out_[size_t(s->row_++) * kRowBytes], buf, std::min<size_t>(len, kRowBytes));
    return 0;
  }

  const Page* page_ = nullptr;
  std::vector<uint8_t> stream_, coded_;
  std::vector<std::string> files_;
  t4_tx_state_t* tx_ = nullptr;
  t4_rx_state_t* rx_ = nullptr;
  // Row cursor shared by readRow and writeRow; encode and decode each reset it.
  int row_ = 0;
};

// Codec names in report order; the first is the base of every ratio.
const char* const kCodecs[] = {"quorvex", "libtiff", "spandsp"};

std::unique_ptr<Codec> makeCodec(const std::string& name) {
  if (name == "quorvex") return std::make_unique<QuorvexCodec>();
  if (name == "libtiff") return std::make_unique<LibtiffCodec>();
  if (name == "spandsp") return std::make_unique<SpandspCodec>();
  // An unknown name gives null, which count uses to reject an operation.
  return nullptr;
}

// A codec prepared for one page, its decoder's output checked once.
std::unique_ptr<Codec> preparedCodec(const std::string& name, const Page& p, std::string& error) {
  // Expects a known name: the null from makeCodec is not checked here.
  auto codec = makeCodec(name);
  // Every decoder gets the same stream, the page as coded by Quorvex.
  codec->prepare(p, quorvexStream(p));
  // One untimed decode checks the output before anything is measured.
  const size_t rows = codec->decode();
  size_t row = 0;
  // Stops at the first row that differs, or at the page's row count when every row matches.
  while (row < size_t(p.rows) && std::memcmp(&codec->output()[row * kRowBytes], &p.bits[row * kRowBytes], kRowBytes) == 0)
    ++row;
  // For example, 2200 rows decoded with row 5 wrong gives "decoded 2200 rows, not the page (row 5
  // differs)".
  if (rows != size_t(p.rows) || row < size_t(p.rows))
    error = name + " decoded " + std::to_string(rows) + " rows, not the page (row " + std::to_string(row) + " differs)";
  return codec;
}

// The codec is made and checked again in every call of the benchmark function, outside its timed
// loop.
void run(benchmark::State& state, const Page* p, const std::string& codecName, bool encode) {
  std::string error;
  auto codec = preparedCodec(codecName, *p, error);
  // Google Benchmark does not enter the timed loop once SkipWithError has been called before it.
  if (!error.empty()) state.SkipWithError(error.c_str());
  for (auto _ : state) benchmark::DoNotOptimize(encode ? codec->encode() : codec->decode());
  // Rows per iteration, so the items rate is page rows per second.
  state.SetItemsProcessed(int64_t(state.iterations()) * p->rows);
}

// One operation under callgrind, collected alone.
int count(const std::string& what) {
  // a is the first slash and b the last; for "encode/photo/quorvex", a = 6, b = 12, and the page
  // is what lies between them.
  const size_t a = what.find('/'), b = what.rfind('/');
  // Fewer than two slashes is a usage error, exit code 2.
  if (a == std::string::npos || a == b) return 2;
  const std::string op = what.substr(0, a), page = what.substr(a + 1, b - a - 1), codecName = what.substr(b + 1);
  for (const char* name : kPages) {
    // Even when the page name matches, an unknown codec or operation falls through to the "unknown
    // operation" exit.
    if (page != name || !makeCodec(codecName) || (op != "encode" && op != "decode")) continue;
    // Only the requested page is built, not all five.
    const Page p = makePage(name);
    std::string error;
    auto codec = preparedCodec(codecName, p, error);
    if (!error.empty()) {
      std::cerr << error << "\n";
      return 1;
    }
    // Drops the counts from preparation and the check decode; collection is then toggled on for
    // the single call and off after it.
    CALLGRIND_ZERO_STATS;
    CALLGRIND_TOGGLE_COLLECT;
    const size_t n = op == "encode" ? codec->encode() : codec->decode();
    CALLGRIND_TOGGLE_COLLECT;
    // Keeps the result alive so the call is not optimized away.
    benchmark::DoNotOptimize(n);
    return 0;
  }
  // Exit code 2 for an unknown page, codec or operation; 1 is used only for a decoder that fails
  // its check.
  std::cerr << "unknown operation " << what << "\n";
  return 2;
}

// Collects each run's time per iteration (the median with repetitions) to
// print the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      // Aggregates other than the median are skipped; the plain iteration runs are still stored.
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median") continue;
      // A later report under the same name overwrites an earlier one.
      times[r.run_name.str()] = r.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // Time per iteration by benchmark name, in each run's own time unit.
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  // Handled before benchmark::Initialize, so these arguments never reach the library.
  if (argc == 3 && std::strcmp(argv[1], "--count") == 0) return count(argv[2]);
  if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
    for (const char* op : {"encode", "decode"})
      for (const char* page : kPages)
        for (const char* c : kCodecs) std::cout << op << "/" << page << "/" << c << "\n";
    return 0;
  }
  // Every combination of operation, page and codec; the name op/page/codec is rebuilt below to
  // look up the times.
  for (const char* op : {"encode", "decode"})
    for (const Page& p : pages())
      for (const char* c : kCodecs) {
        const bool enc = std::strcmp(op, "encode") == 0;
        const std::string name = std::string(op) + "/" + p.name + "/" + c;
        // Captures a reference into the static page vector and a pointer to a string literal, both
        // valid until the program ends.
        benchmark::RegisterBenchmark(name.c_str(), [&p, c, enc](benchmark::State& s) { run(s, &p, c, enc); });
      }
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::cout << "\npeer time / Quorvex time (above 1: Quorvex faster)\n";
  std::printf("  %-6s %-14s %8s %8s\n", "", "page", "libtiff", "spandsp");
  for (const char* op : {"encode", "decode"})
    for (const Page& p : pages()) {
      const std::string base = std::string(op) + "/" + p.name + "/";
      // A missing name reads as 0 through operator[], for example when a filter left Quorvex out;
      // that row is then skipped.
      const double q = reporter.times[base + "quorvex"];
      if (q <= 0) continue;
      // A missing peer shows as 0.00.
      std::printf("  %-6s %-14s %8.2f %8.2f\n", op, p.name, reporter.times[base + "libtiff"] / q,
                  reporter.times[base + "spandsp"] / q);
    }
  return 0;
}
