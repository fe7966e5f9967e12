/*
 * Turns the cover and document of an outgoing fax into one APF file. RenderFax renders the cover's
 * pages first, then the document's, each through RenderRichText. RenderRichText paints each page
 * onto a fresh bitmap, saves it as a BMP and has the fax converter make a one-page APF file from
 * it. One page list is shared by both texts, so page numbers continue from cover to document.
 * JoinPageFiles finally appends every later page to the first.
 */
#include "render/FaxRender.h"

#include <QImage>
#include <stdexcept>
#include <system_error>

#include "faximage/ApfJoin.h"
#include "faximage/FaxErrors.h"
#include "faximage/QvxFaxConverter.h"
#include "render/RichTextMemo.h"
#include "richtext/FaxRichDocument.h"
#include "xbase/Table.h"

namespace qvx {
namespace fs = std::filesystem;

namespace {

// One bitmap file is reused for every page and removed when rendering ends.
constexpr const char* kPageBitmap = "_TMP.BMP";

void report(const TRenderHooks& hooks, const std::string& text) {
  if (hooks.status) hooks.status(text);
  if (hooks.processEvents) hooks.processEvents();
}

void removeQuietly(const fs::path& file) {
  std::error_code ec;
  // The error-code overload keeps a missing file from throwing, which cleanup inside a catch block
  // depends on.
  fs::remove(file, ec);
}

// The page bitmap, white (colour 0) with the marker pixel black (colour 1).
QImage blankPage(const TFaxPageGeometry& g) {
  QImage page(g.width, g.height, QImage::Format_Mono);
  page.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
  // Colour table index 0 is white, so filling with 0 gives a blank page.
  page.fill(0);
  return page;
}

// One page bitmap file into a one-page APF file, in fine resolution and
// without centring (the bitmap is already laid out on the page).
void convertPage(const fs::path& bitmap, const fs::path& output, const TRenderHooks& hooks) {
  TQvxFaxConverter converter;
  converter.InputDocumentType = idBmp;
  converter.SetOptions(coYield);
  converter.Resolution = frHigh;
  converter.SetDocumentFile(bitmap.string());
  converter.OutFileName = output.string();
  if (hooks.processEvents)
    converter.ProcessMessage = [&hooks] {
      hooks.processEvents();
      return 0;
    };
  converter.ConvertDocument();
}

}  // namespace

fs::path FirstPageFileName(const fs::path& directory) {
  // Example: if QVX_1.APF and QVX_2.APF exist, QVX_3.APF is chosen.
  for (int n = 1; n <= 1000; ++n) {
    fs::path name = directory / ("QVX_" + std::to_string(n) + ".APF");
    if (!fs::exists(name)) return name;
  }
  // Once all 1000 names are taken, this fixed name is returned whether or not it exists.
  return directory / "QVX1.APF";
}

void RenderRichText(TFaxRichDocument& document, std::vector<std::string>& pageFiles, const fs::path& directory,
                    const TRenderHooks& hooks, const TFaxPageGeometry& geometry) {
  const fs::path firstPage = FirstPageFileName(directory);
  const fs::path bitmapFile = directory / kPageBitmap;
  // With the default geometry the area starts at (49, 49) and is 1566 by 2058 pixels.
  const QRect rectangle(geometry.margin, geometry.margin, geometry.width - 2 * geometry.margin,
                        geometry.height - 2 * geometry.margin);
  struct RemoveBitmap {
    fs::path file;
    ~RemoveBitmap() { removeQuietly(file); }
  } removeBitmap{bitmapFile};
  int start = 0;
  do {
    QImage page = blankPage(geometry);
    // paintPage returns 0 after the last page; the do-while paints before testing, so even an
    // empty text yields one page.
    start = document.paintPage(page, rectangle, start);
    const size_t i = pageFiles.size() + 1;
    // i counts pages across cover and document: after a 2-page cover, the document's first page is
    // QVXAX3.APF.
    const fs::path pageFile = i == 1 ? firstPage : directory / ("QVXAX" + std::to_string(i) + ".APF");
    // With the default geometry this is pixel (1659, 2151). It is set after painting, so the text
    // cannot clear it.
    page.setPixel(geometry.width - geometry.markerInset, geometry.height - geometry.markerInset, 1);
    if (!page.save(QString::fromStdString(bitmapFile.string()), "BMP"))
      throw std::runtime_error("Unable to write the page bitmap " + bitmapFile.string());
    if (hooks.processEvents) hooks.processEvents();
    convertPage(bitmapFile, pageFile, hooks);
    pageFiles.push_back(pageFile.string());
  } while (start > 0);
}

std::string JoinPageFiles(const std::vector<std::string>& pageFiles) {
  if (pageFiles.empty()) return {};
  for (size_t i = 1; i < pageFiles.size(); ++i) {
    const int rc = appendApfFile(pageFiles[0], pageFiles[i]);
    // A negative result becomes an exception before any page file is deleted, so a failed join
    // leaves every page in place for RenderFax to remove.
    if (rc < 0) raiseFaxError(rc);
  }
  for (size_t i = 1; i < pageFiles.size(); ++i) removeQuietly(pageFiles[i]);
  return pageFiles[0];
}

TRenderedFax RenderFax(TFaxRichDocument& cover, TFaxRichDocument& document, const fs::path& directory,
                       const TRenderHooks& hooks, const TFaxPageGeometry& geometry) {
  const bool withCover = !RichTextIsEmpty(cover);
  const bool withDocument = !RichTextIsEmpty(document);
  // Two empty texts give an empty result rather than an error, which leaves the caller to decide
  // what to report.
  if (!withCover && !withDocument) return {};
  report(hooks, "Creating fax file....");
  std::vector<std::string> pageFiles;
  // If the document fails, the list also holds the cover's pages; all of them are deleted,
  // including the first file when joining failed.
  try {
    if (withCover) RenderRichText(cover, pageFiles, directory, hooks, geometry);
    if (withDocument) RenderRichText(document, pageFiles, directory, hooks, geometry);
    report(hooks, "Creating fax file........");
    TRenderedFax fax;
    fax.pages = int(pageFiles.size());
    fax.file = JoinPageFiles(pageFiles);
    return fax;
  } catch (...) {
    // A failed fax leaves none of its page files behind.
    for (const std::string& file : pageFiles) removeQuietly(file);
    throw;
  }
}

TRenderedFax CreateFaxFile(const xbase::Table& outgoing, const fs::path& programDirectory,
                           const TRenderHooks& hooks, const TFaxPageGeometry& geometry) {
  report(hooks, "Creating fax file");
  TFaxRichDocument cover, document;
  // A false result from LoadRichText is ignored here; that text stays empty, so it adds no page.
  LoadRichText(cover, outgoing, "RTFCOVER", programDirectory);
  LoadRichText(document, outgoing, "RTFDOC", programDirectory);
  return RenderFax(cover, document, programDirectory, hooks, geometry);
}

}  // namespace qvx
