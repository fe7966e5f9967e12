#pragma once
// A stored outgoing fax into one APF file: each rich text is painted page by
// page onto a monochrome fax-size bitmap, each bitmap converted into a
// one-page APF file by the fax converter, and the pages joined into the
// first file (CreateFaxFile).
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace qvx {

class TFaxRichDocument;
namespace xbase {
class Table;
}

// The page bitmap a rich text is painted on: 1664 x 2156 pixels at about
// 200 dots per inch with a 49-pixel margin on every side, and the pixel set
// black near its bottom-right corner so that every page has a full height.
struct TFaxPageGeometry {
  int width = 1664;
  int height = 2156;
  int margin = 49;
  int markerInset = 5;  // the black pixel at (width - 5, height - 5)
};

// What a long rendering reports: the status-line texts ("Creating fax
// file", ...) and a chance to let pending events run between pages.
struct TRenderHooks {
  std::function<void(const std::string& status)> status;
  std::function<void()> processEvents;
};

struct TRenderedFax {
  std::string file;  // the joined APF file; empty when there was nothing to render
  int pages = 0;     // the cover's pages plus the document's
};

inline constexpr const char* kNoContentsMessage = "Fax has no contents or cover sheet";

// The first page's name: "QVX_" n ".APF" for the smallest n from 1 to 1000
// that does not exist in the directory, else "QVX1.APF".
std::filesystem::path FirstPageFileName(const std::filesystem::path& directory);

// Paints the document page by page into one-page APF files in `directory`
// and appends their names to pageFiles (the first page of the fax is the
// first-page name, page i of the fax "QVXAX" i ".APF").
void RenderRichText(TFaxRichDocument& document, std::vector<std::string>& pageFiles,
                    const std::filesystem::path& directory, const TRenderHooks& hooks = {},
                    const TFaxPageGeometry& geometry = {});

// Appends every page file after the first to the first and deletes them;
// returns the first file's name.
std::string JoinPageFiles(const std::vector<std::string>& pageFiles);

// Renders a cover and a document (either may be empty; an empty one adds no
// page) into one APF file in `directory`. When both are empty, returns an
// empty file name. On an error the page files made so far are deleted and
// the error raised.
TRenderedFax RenderFax(TFaxRichDocument& cover, TFaxRichDocument& document,
                       const std::filesystem::path& directory, const TRenderHooks& hooks = {},
                       const TFaxPageGeometry& geometry = {});

// CreateFaxFile: the current record of the outgoing table (its RTFCOVER and
// RTFDOC memos) into one APF file in the program directory.
TRenderedFax CreateFaxFile(const xbase::Table& outgoing, const std::filesystem::path& programDirectory,
                           const TRenderHooks& hooks = {}, const TFaxPageGeometry& geometry = {});

}  // namespace qvx
