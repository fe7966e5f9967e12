// qvxfax export: one page of an APF file as a BMP, PCX, DCX, PNG or TIFF image.
#include <QImage>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <tiffio.h>

#include "cli/Args.h"
#include "cli/Command.h"
#include "faximage/ApfReader.h"
#include "faximage/FaxErrors.h"
#include "faximage/UnpackerEngine.h"

namespace qvx::cli {
namespace {

const char* kUsage =
    "usage: qvxfax export FILE.APF [--page N] -o OUT.{bmp,pcx,dcx,png,tif}\n\n"
    "Writes page N (default 1) as an image. BMP, PCX and DCX hold the page\n"
    "cropped on the right after its last black pixels, as the viewer exports it.\n"
    "PNG holds the whole page width, standard-resolution pages drawn at double\n"
    "height so they look as on paper. TIFF is a Class F fax page (CCITT Group 3,\n"
    "one-dimensional) that other fax programs read.\n";

struct PageLines {
  int width = 0;
  uint16_t flags = 0;
  std::vector<std::vector<uint8_t>> lines;
};

PageLines decodeLines(const std::string& name, int page, bool doubleHeight) {
  PageLines result;
  TApfPageHeader header;
  raiseFaxError(readPageHeader(name, page, header));
  result.flags = header.flags;
  TUnpackerEngine engine;
  engine.clearFlags(ufYield | ufDoubleHeight | ufHalfWidth);
  if (doubleHeight) engine.setFlags(ufDoubleHeight);
  engine.setOutputLine([&](bool starting, bool ending, const uint8_t* data, int len, int) {
    if (starting || ending) return;
    result.lines.emplace_back(data, data + len);
    result.width = std::max(result.width, len * 8);
  });
  raiseFaxError(engine.decodePage(name, page, false));
  if (result.width == 0) result.width = pageWidthForFlags(header.flags);
  return result;
}

void writePng(const std::string& in, int page, const std::string& out) {
  PageLines p = decodeLines(in, page, true);
  QImage image(p.width, std::max<int>(1, int(p.lines.size())), QImage::Format_Mono);
  image.setColor(0, qRgb(255, 255, 255));
  image.setColor(1, qRgb(0, 0, 0));
  image.fill(0);
  for (size_t y = 0; y < p.lines.size(); ++y)
    std::memcpy(image.scanLine(int(y)), p.lines[y].data(), std::min<size_t>(p.lines[y].size(), size_t(image.bytesPerLine())));
  if (!image.save(QString::fromStdString(out), "PNG")) throw std::runtime_error("cannot write " + out);
}

void writeTiff(const std::string& in, int page, const std::string& out) {
  PageLines p = decodeLines(in, page, false);
  TIFF* tif = TIFFOpen(out.c_str(), "w");
  if (!tif) throw std::runtime_error("cannot write " + out);
  const bool fine = p.flags & pfHighRes;
  const int width = pageWidthForFlags(p.flags);
  TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(p.lines.size()));
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX3);
  TIFFSetField(tif, TIFFTAG_GROUP3OPTIONS, GROUP3OPT_FILLBITS);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(tif, TIFFTAG_FILLORDER, FILLORDER_LSB2MSB);
  TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  TIFFSetField(tif, TIFFTAG_XRESOLUTION, 204.0f);
  TIFFSetField(tif, TIFFTAG_YRESOLUTION, fine ? 196.0f : 98.0f);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(std::max<size_t>(1, p.lines.size())));
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_CLEANFAXDATA, CLEANFAXDATA_CLEAN);
  std::vector<uint8_t> row(size_t(width / 8));
  bool ok = true;
  for (size_t y = 0; y < p.lines.size() && ok; ++y) {
    std::fill(row.begin(), row.end(), 0);
    std::memcpy(row.data(), p.lines[y].data(), std::min(row.size(), p.lines[y].size()));
    ok = TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) >= 0;
  }
  TIFFClose(tif);
  if (!ok) {
    std::filesystem::remove(out);
    throw std::runtime_error("cannot write " + out);
  }
}

int runExport(const std::vector<std::string>& argv) {
  Args args(argv, {"--page", "-o"}, {});
  if (args.helpRequested()) {
    std::cout << kUsage;
    return 0;
  }
  if (args.positionals().size() != 1) throw UsageError("export takes one APF file");
  const auto out = args.value("-o");
  if (!out) throw UsageError("export needs -o OUT with the image file to write");
  const std::string in = args.positionals()[0];
  const int page = args.integer("--page", 1, 1, 65535);
  std::string ext = std::filesystem::path(*out).extension().string();
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  TApfFileHeader header;
  raiseFaxError(readFaxHeader(in, header));
  if (page > header.pageCount)
    throw UsageError(in + " has " + std::to_string(header.pageCount) + " page(s), no page " + std::to_string(page));
  TUnpackerEngine engine;
  engine.clearFlags(ufYield);
  if (ext == ".bmp") raiseFaxError(engine.writePageBmp(in, *out, page));
  else if (ext == ".pcx") raiseFaxError(engine.writePagePcx(in, *out, page));
  else if (ext == ".dcx") raiseFaxError(engine.writePageDcx(in, *out, page));
  else if (ext == ".png") writePng(in, page, *out);
  else if (ext == ".tif" || ext == ".tiff") writeTiff(in, page, *out);
  else throw UsageError("the output must end in .bmp, .pcx, .dcx, .png or .tif");
  std::cout << "page " << page << " of " << in << " written to " << *out << "\n";
  return 0;
}

const CommandRegistrar registrar({"export", "write one page of an APF file as an image", kUsage, runExport});

}  // namespace
}  // namespace qvx::cli
