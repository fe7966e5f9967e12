/*
 * Decodes one APF page at a time: TApfReader loads its bytes and TT4Decoder turns them into lines.
 * Each line goes through blank-line compression and emitLine (inversion, double height, half
 * width) into the `outputLine_` callback. Building an image swaps in a callback that feeds a
 * TPageImageBuilder, then stretches the bitmap if the scaling factors ask for it. The write
 * functions name the output with imageFileName, refuse the input itself as output, and pass
 * bitmaps to single-image writers or to a TFaxDocumentWriter for multi-page files. `damage_` and
 * `badCodes_` describe only the last page decoded.
 */
#include "faximage/UnpackerEngine.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "common/ErrorTexts.h"
#include "faximage/ApfReader.h"
#include "faximage/FaxErrors.h"
#include "faximage/ImageWriters.h"
#include "faximage/OpenError.h"
#include "faximage/PageImageBuilder.h"
#include "faximage/T4Decoder.h"

namespace qvx {

TUnpackerEngine::TUnpackerEngine(TUnpackStatusFn status) : status_(std::move(status)) {}

void TUnpackerEngine::setFlags(uint32_t bits) {
  const uint32_t scale = ufDoubleHeight | ufHalfWidth;
  // Asking for both scale bits at once drops both from `bits`, and `flags_` keeps whatever it had.
  if ((bits & scale) == scale) bits &= ~scale;  // both at once: ignored
  // Setting one scale bit clears the other, so setFlags never leaves both set. Example: with
  // ufDoubleHeight set, setFlags(ufHalfWidth) leaves only ufHalfWidth.
  if (bits & ufDoubleHeight) flags_ &= ~ufHalfWidth;
  if (bits & ufHalfWidth) flags_ &= ~ufDoubleHeight;
  flags_ |= bits;
}

void TUnpackerEngine::clearFlags(uint32_t bits) { flags_ &= ~bits; }

int TUnpackerEngine::setWhitespace(uint32_t from, uint32_t to) {
  // `from` must be at least `to`, and `from` 0 is allowed only with `to` 0. Example: (5, 1) is
  // accepted, while (1, 5) and (0, 3) are refused.
  if (from < to || (from == 0 && to != 0)) return ecBadArgument;
  wsFrom_ = from;
  wsTo_ = to;
  return 0;
}

void TUnpackerEngine::setScaling(uint32_t hMult, uint32_t hDiv, uint32_t vMult, uint32_t vDiv) {
  hMult_ = hMult;
  hDiv_ = hDiv;
  vMult_ = vMult;
  vDiv_ = vDiv;
}

int TUnpackerEngine::readFaxHeader(const std::string& fileName, TApfFileHeader& header) {
  return qvx::readFaxHeader(fileName, header);
}

int TUnpackerEngine::readPageHeader(const std::string& fileName, int page, TApfPageHeader& header) {
  return qvx::readPageHeader(fileName, page, header);
}

void TUnpackerEngine::emitLine(const uint8_t* line, int len, bool invert, bool highRes, int page) {
  uint8_t buffer[kDecodeLineBytes];
  // The length is clamped to 0..kDecodeLineBytes, so the copy stays within `buffer`.
  len = std::clamp(len, 0, kDecodeLineBytes);
  std::copy(line, line + len, buffer);
  if (invert)
    for (int i = 0; i < len; ++i) buffer[i] = uint8_t(~buffer[i]);
  int repeat = 1;
  // Only standard-resolution lines are doubled or halved; high-resolution lines pass through
  // unchanged.
  if (!highRes && (flags_ & ufDoubleHeight)) repeat = 2;
  if (!highRes && (flags_ & ufHalfWidth) && len > 0) {
    // Output pixel k is the OR of input pixels 2k and 2k + 1.
    const int half = len / 2;
    for (int k = 0; k < half; ++k) {
      uint8_t out = 0;
      for (int part = 0; part < 2; ++part) {
        const uint8_t b = buffer[2 * k + part];
        for (int p = 0; p < 4; ++p)
          if (b & (0xC0 >> (2 * p))) out |= uint8_t(0x80 >> (4 * part + p));
      }
      // Writing `buffer[k]` in place is sound because the bytes at 2k and 2k+1 have just been
      // read, and later reads all lie above k.
      buffer[k] = out;
    }
    len = half;
  }
  for (int i = 0; i < repeat; ++i)
    if (outputLine_) outputLine_(false, false, buffer, len, page);
}

std::vector<std::string> TPageDamage::texts(int page) const {
  std::vector<std::string> out;
  const std::string prefix = "page " + std::to_string(page) + ": ";
  // "byte" when exactly one byte is missing, else "bytes".
  if (missingBytes > 0)
    out.push_back(prefix + "image length runs past the end of the file by " + std::to_string(missingBytes) +
                  (missingBytes == 1 ? " byte" : " bytes"));
  if (lineLimit > 0) out.push_back(prefix + "longer than " + std::to_string(lineLimit) + " lines, cut there");
  return out;
}

int TUnpackerEngine::decodePage(const std::string& fileName, int page, bool invert) {
  // Damage is cleared at the start of each page, so pageDamage() always describes the last page
  // decoded.
  damage_ = {};
  TApfReader reader;
  if (int rc = reader.open(fileName)) return rc;
  TApfPageData data;
  if (int rc = reader.readPageData(page, data)) return rc;
  reader.close();
  damage_.missingBytes = data.missingBytes;

  const bool highRes = data.header.flags & pfHighRes;
  const uint32_t total = data.header.imageLength;
  // Blank-line compression runs only when both values are non-zero, so (n, 0) also leaves it off.
  const bool compress = wsFrom_ != 0 && wsTo_ != 0;
  // Blank lines are emitted with length 0; the data byte is never read.
  static const uint8_t kBlank[1] = {0};
  uint32_t pending = 0;
  int lines = 0;

  auto blanks = [&](uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) emitLine(kBlank, 0, invert, highRes, page);
  };
  const int maxLines = maxPageLines(data.header.flags);
  auto sink = [&](const uint8_t* line, int bytes) {
    // Lines past maxLines are dropped and the cut is recorded; the loop below stops after the
    // decode call that reached it.
    if (lines == maxLines) {
      damage_.lineLimit = maxLines;
      return;
    }
    ++lines;
    if (compress) {
      // An all-zero line is held back in `pending` instead of being emitted.
      if (std::all_of(line, line + bytes, [](uint8_t b) { return b == 0; })) {
        ++pending;
        return;
      }
      // A non-blank line ends the run of blanks. A run of at least `wsFrom_` becomes `wsTo_`
      // lines, and shorter runs pass unchanged. Example with (5, 1): 7 blanks give 1, and 3 blanks
      // give 3.
      blanks(pending >= wsFrom_ ? wsTo_ : pending);
      pending = 0;
    }
    emitLine(line, bytes, invert, highRes, page);
  };

  // The start marker goes out before any line of the page.
  if (outputLine_) outputLine_(true, false, nullptr, 0, page);
  TT4Decoder decoder;
  int result = 0;
  int lastYieldBlock = 0;
  for (size_t i = 0; i < data.streamEnds.size() && !decoder.pageEnded(); ++i) {
    decoder.decode(data.bytes.data(), data.bytes.size(), data.streamEnds[i], sink);
    if ((flags_ & ufAbort) || damage_.lineLimit > 0) break;
    // Yields each time the decoded line count enters a new block of 16 lines. A negative result
    // stops decoding and is returned.
    if ((flags_ & ufYield) && yield_ && decoder.linesDecoded() / 16 != lastYieldBlock) {
      lastYieldBlock = decoder.linesDecoded() / 16;
      if ((result = yield_()) < 0) break;
    }
    // Progress reports the end of each chunk, never above the image length.
    if (status_) status_(fileName, page, std::min(data.chunkEnds[i], total), total);
  }
  // Data that ends without the page's end codes: keep its last whole line.
  if (!decoder.pageEnded() && result == 0 && !(flags_ & ufAbort)) decoder.endOfData(sink);
  // Blanks at the end of the page are emitted only when the two values differ; with equal values
  // the trailing run is left out.
  if (compress && pending > 0 && wsFrom_ != wsTo_) blanks(pending >= wsFrom_ ? wsTo_ : pending);
  badCodes_ = decoder.badCodes();
  if (status_) status_(fileName, page, total, total);
  if (outputLine_) outputLine_(false, true, nullptr, 0, page);
  return result;
}

int TUnpackerEngine::collectLines(const std::string& fileName, int page, bool invert, TPageImageBuilder& builder) {
  // The caller's callback is saved and restored afterwards, so during decodePage only the builder
  // sees lines.
  TUnpackLineFn saved = std::move(outputLine_);
  outputLine_ = [&](bool starting, bool ending, const uint8_t* data, int len, int) {
    if (!starting && !ending) builder.addLine(data, len);
  };
  const int rc = decodePage(fileName, page, invert);
  outputLine_ = std::move(saved);
  // Only negative results count as errors; anything else becomes 0.
  return rc < 0 ? rc : 0;
}

int TUnpackerEngine::buildImage(const std::string& fileName, int page, bool invert, TMonoBitmap& image) {
  TPageImageBuilder builder(invert);
  if (int rc = collectLines(fileName, page, invert, builder)) return rc;
  if (!builder.finish(image)) return ecInsufficientMemory;
  if (image.height > 0 && (hMult_ != hDiv_ || vMult_ != vDiv_)) {
    TMonoBitmap scaled;
    if (!stretchBitmap(image, hMult_, hDiv_, vMult_, vDiv_, invert ? 0 : 1, scaled)) return ecCantMakeBitmap;
    image = std::move(scaled);
  }
  return 0;
}

int TUnpackerEngine::decodePageToImage(const std::string& fileName, int page, bool invert, TMonoBitmap& image) {
  return buildImage(fileName, page, invert, image);
}

int TUnpackerEngine::decodeFullPage(const std::string& fileName, int page, bool doubleHeight, TMonoBitmap& image,
                                    uint16_t& flags) {
  TApfPageHeader header;
  if (int rc = readPageHeader(fileName, page, header)) return rc;
  flags = header.flags;
  // The builder is not inverted and its rows are the full page width in bytes, for example 1728 /
  // 8 = 216.
  TPageImageBuilder builder(false, pageWidthForFlags(flags) / 8);
  const uint32_t savedFlags = flags_;
  // For this page only, half width is cleared and double height follows the argument. The caller's
  // flags are restored before `rc` is checked, so they come back on failure too.
  flags_ = (flags_ & ~(ufDoubleHeight | ufHalfWidth)) | (doubleHeight ? ufDoubleHeight : 0);
  const int rc = collectLines(fileName, page, false, builder);
  flags_ = savedFlags;
  if (rc != 0) return rc;
  // A page with no lines still gives one row.
  if (builder.lineCount() == 0) builder.addLine(nullptr, 0);
  return builder.finish(image) ? 0 : ecInsufficientMemory;
}

namespace {

// The output's name, refused when it is the input.
int outputFile(const std::string& inName, const std::string& outName, const char* ext, std::string& file) {
  file = imageFileName(inName, outName, ext);
  return checkNotSameFile(inName, file);
}

}  // namespace

int TUnpackerEngine::writePageImage(const std::string& inName, const std::string& outName, int page, const char* ext,
                                    int (*write)(const std::string&, const TMonoBitmap&)) {
  std::string file;
  if (int rc = outputFile(inName, outName, ext, file)) return rc;
  TMonoBitmap image;
  if (int rc = buildImage(inName, page, false, image)) return rc;
  if (image.height == 0) return ecCantMakeBitmap;  // a page without lines makes no image
  return write(file, image);
}

int TUnpackerEngine::writePagePcx(const std::string& inName, const std::string& outName, int page) {
  return writePageImage(inName, outName, page, "PCX", writePcxFile);
}

int TUnpackerEngine::writePageDcx(const std::string& inName, const std::string& outName, int page) {
  return writePageImage(inName, outName, page, "DCX", writeDcxFile);
}

int TUnpackerEngine::writePageBmp(const std::string& inName, const std::string& outName, int page) {
  return writePageImage(inName, outName, page, "BMP", writeBmpFile);
}

int TUnpackerEngine::writePagePng(const std::string& inName, const std::string& outName, int page) {
  std::string file;
  if (int rc = outputFile(inName, outName, "PNG", file)) return rc;
  TMonoBitmap image;
  uint16_t flags = 0;
  // PNG asks for double height, so standard-resolution pages keep their paper proportions.
  if (int rc = decodeFullPage(inName, page, true, image, flags)) return rc;
  return writePngFile(file, image);
}

int TUnpackerEngine::writePages(const std::string& inName, const std::string& outName, int first, int last,
                                const char* ext, TFaxDocumentWriter& writer) {
  // Pages are counted from 1. The writer expects `last - first + 1` pages; for example 2 to 4
  // gives 3.
  if (first < 1 || last < first) return ecBadArgument;
  std::string file;
  if (int rc = outputFile(inName, outName, ext, file)) return rc;
  if (int rc = writer.create(file, last - first + 1)) return rc;
  for (int page = first; page <= last; ++page) {
    TMonoBitmap image;
    uint16_t flags = 0;
    // A failing page returns without finish, so the writer's output is never completed.
    if (int rc = decodeFullPage(inName, page, false, image, flags)) return rc;
    if (int rc = writer.addPage(image, flags)) return rc;
  }
  return writer.finish();
}

int TUnpackerEngine::writePagesTiff(const std::string& inName, const std::string& outName, int first, int last) {
  // The temporary writer lives until the end of this full expression, which covers the whole
  // writePages call.
  return writePages(inName, outName, first, last, "TIF", *makeTiffClassFWriter());
}

int TUnpackerEngine::writePagesPdf(const std::string& inName, const std::string& outName, int first, int last) {
  return writePages(inName, outName, first, last, "PDF", *makePdfWriter());
}

std::string imageFileName(const std::string& inName, const std::string& outName, const std::string& ext) {
  namespace fs = std::filesystem;
  // replace_extension adds the dot itself: "fax.apf" with "PCX" gives "fax.PCX".
  if (outName.empty()) return fs::path(inName).replace_extension(ext).string();
  if (fs::path(outName).has_extension()) return outName;
  // "out" with "TIF" gives "out.TIF".
  return outName + "." + ext;
}

}  // namespace qvx
