#pragma once
// The unpacker engine: decodes APF pages into raster lines (whitespace
// compression, auto-scaling), builds page images and writes them as PCX,
// DCX or BMP files. Operations return 0 or a negative error code.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "faximage/ApfFormat.h"
#include "faximage/MonoBitmap.h"

namespace qvx {

class TFaxDocumentWriter;
class TPageImageBuilder;

// What was wrong with the last page decoded that still let it be shown.
struct TPageDamage {
  uint32_t missingBytes = 0;  // image length past the end of the file
  int lineLimit = 0;          // the page had more lines than this and was cut there (0: it did not)
  bool any() const { return missingBytes > 0 || lineLimit > 0; }
  // One line of text for each fault, such as "page 2: image length runs
  // past the end of the file by 37 bytes".
  std::vector<std::string> texts(int page) const;
};

// Engine flags.
constexpr uint32_t ufYield = 1;         // process messages while decoding
constexpr uint32_t ufDoubleHeight = 2;  // standard-resolution lines given out twice
constexpr uint32_t ufHalfWidth = 4;     // standard-resolution lines halved in width
constexpr uint32_t ufAbort = 8;         // stop decoding the page

// Progress: file name, page, bytes unpacked (never above the total), total.
using TUnpackStatusFn = std::function<void(const std::string&, int, uint32_t, uint32_t)>;
// One output line (Starting and Ending mark the page's start and end, with
// no data); data is the line after inversion and auto-scaling.
using TUnpackLineFn = std::function<void(bool starting, bool ending, const uint8_t* data, int len, int page)>;
// Processes one pending application message; returns -1003 on the quit message.
using TYieldFn = std::function<int()>;

class TUnpackerEngine {
 public:
  explicit TUnpackerEngine(TUnpackStatusFn status = {});

  void setFlags(uint32_t bits);    // ufDoubleHeight and ufHalfWidth exclude each other
  void clearFlags(uint32_t bits);
  uint32_t flags() const { return flags_; }
  // Runs of at least `from` blank lines become `to` blank lines; 0, 0 is off.
  int setWhitespace(uint32_t from, uint32_t to);
  void setScaling(uint32_t hMult, uint32_t hDiv, uint32_t vMult, uint32_t vDiv);
  void setYield(TYieldFn yield) { yield_ = std::move(yield); }
  void setOutputLine(TUnpackLineFn fn) { outputLine_ = std::move(fn); }

  int readFaxHeader(const std::string& fileName, TApfFileHeader& header);
  int readPageHeader(const std::string& fileName, int page, TApfPageHeader& header);
  // Decodes one page into the output line callback. A page cut off by the
  // end of the file or longer than maxPageLines gives the lines decoded up
  // to there; pageDamage() then says what was wrong.
  int decodePage(const std::string& fileName, int page, bool invert);
  const TPageDamage& pageDamage() const { return damage_; }
  // The page as a bitmap cropped to its rightmost non-white byte, scaled by
  // the scaling factors; set bits are white when `invert`. A page without
  // lines gives an empty bitmap (0 x 0).
  int decodePageToImage(const std::string& fileName, int page, bool invert, TMonoBitmap& image);
  // The page at its full line width (1728 or 2048 pixels), set bits black,
  // one row per decoded line; standard-resolution pages are doubled in
  // height when `doubleHeight`, else kept as coded. A page without lines
  // gives one white row. `flags` gets the page's flags.
  int decodeFullPage(const std::string& fileName, int page, bool doubleHeight, TMonoBitmap& image, uint16_t& flags);

  // Image files (named by imageFileName). None may be the input file; each
  // is put in place only when complete.
  int writePagePcx(const std::string& inName, const std::string& outName, int page);
  int writePageDcx(const std::string& inName, const std::string& outName, int page);
  int writePageBmp(const std::string& inName, const std::string& outName, int page);
  // The whole page width, standard-resolution pages at double height so
  // that the page looks as on paper.
  int writePagePng(const std::string& inName, const std::string& outName, int page);
  // Pages first to last in one file: a TIFF Class F, or a PDF whose pages
  // have the fax's paper size (this one needs a QGuiApplication).
  int writePagesTiff(const std::string& inName, const std::string& outName, int first, int last);
  int writePagesPdf(const std::string& inName, const std::string& outName, int first, int last);

  int badCodes() const { return badCodes_; }

 private:
  int collectLines(const std::string& fileName, int page, bool invert, TPageImageBuilder& builder);
  int buildImage(const std::string& fileName, int page, bool invert, TMonoBitmap& image);
  int writePageImage(const std::string& inName, const std::string& outName, int page, const char* ext,
                     int (*write)(const std::string&, const TMonoBitmap&));
  int writePages(const std::string& inName, const std::string& outName, int first, int last, const char* ext,
                 TFaxDocumentWriter& writer);
  void emitLine(const uint8_t* line, int len, bool invert, bool highRes, int page);

  TUnpackStatusFn status_;
  TUnpackLineFn outputLine_;
  TYieldFn yield_;
  uint32_t flags_ = ufYield | ufDoubleHeight;
  uint32_t wsFrom_ = 0, wsTo_ = 0;
  uint32_t hMult_ = 1, hDiv_ = 1, vMult_ = 1, vDiv_ = 1;
  int badCodes_ = 0;
  TPageDamage damage_;
};

// The name an image writer uses: `outName` if it has an extension, else
// `outName` + "." + ext, or `inName` with its extension replaced when
// `outName` is empty.
std::string imageFileName(const std::string& inName, const std::string& outName, const std::string& ext);

}  // namespace qvx
