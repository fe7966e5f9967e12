// qvxfax render: a stored outgoing fax, or RTF files, into one APF file, as
// the program builds it before viewing, printing or sending.
#include <QTemporaryDir>
#include <filesystem>
#include <iostream>

#include "cli/Args.h"
#include "cli/Command.h"
#include "cli/FaxCliSupport.h"
#include "common/ProgramDirectory.h"
#include "faxlog/LogTables.h"
#include "render/FaxRender.h"
#include "render/RichTextMemo.h"
#include "richtext/FaxRichDocument.h"
#include "xbase/Table.h"
#include "xbase/XbaseError.h"

namespace qvx::cli {
namespace {
namespace fs = std::filesystem;

const char* kUsage =
    "usage: qvxfax render [--home DIR] --record N -o FAX.apf\n"
    "       qvxfax render [--cover COVER.rtf] [--doc DOC.rtf] -o FAX.apf\n\n"
    "Renders an outgoing fax into one APF file and prints its page count: the\n"
    "cover sheet and the document of record N of the outgoing fax log (QVX.DBF\n"
    "in DIR, default Quorvex's own data directory), or the given RTF files.\n"
    "Each rich text becomes pages of 1664 x 2156 dots at fine resolution; an\n"
    "empty cover or document adds no page. The fax log must not be open in\n"
    "Quorvex at the same time.\n";

// Renders in a private folder beside the output, so the finished file is
// renamed into place and nothing of a failed run stays behind.
int renderInto(TFaxRichDocument& cover, TFaxRichDocument& document, const fs::path& output) {
  // A bare name such as "out.apf" has no parent, so the work folder goes in ".". Keeping the
  // folder beside the output keeps both on one file system, which fs::rename needs.
  const fs::path folder = output.has_parent_path() ? output.parent_path() : fs::path(".");
  // QTemporaryDir replaces XXXXXX with a unique name and removes the folder with its contents when
  // work leaves scope, on every return path below.
  QTemporaryDir work(QString::fromStdString((folder / ".qvxfax-render-XXXXXX").string()));
  if (!work.isValid()) {
    std::cerr << "qvxfax render: cannot make a work folder in " << folder.string() << ": "
              << work.errorString().toStdString() << "\n";
    return 1;
  }
  const TRenderedFax fax = RenderFax(cover, document, work.path().toStdString());
  // An empty file name means the cover and the document gave no pages at all.
  if (fax.file.empty()) {
    std::cerr << "qvxfax render: " << kNoContentsMessage << "\n";
    return 1;
  }
  // The finished file is moved out before work's destructor deletes the folder. A failed rename
  // throws std::filesystem_error, which main reports with exit 1.
  fs::rename(fax.file, output);
  std::cout << output.string() << ": " << fax.pages << (fax.pages == 1 ? " page" : " pages") << "\n";
  return 0;
}

// An absent option leaves the document empty, which adds no page; a named file that does not exist
// throws instead of being skipped.
void loadRtfFile(TFaxRichDocument& document, const std::optional<std::string>& file) {
  if (!file) return;
  if (!fs::exists(*file)) throw std::runtime_error(*file + ": file not found");
  document.loadFile(QString::fromStdString(*file));
}

int runRender(const std::vector<std::string>& argv) {
  Args args(argv, {"--home", "--record", "--cover", "--doc", "-o"}, {});
  if (args.helpRequested()) {
    std::cout << kUsage;
    return 0;
  }
  if (!args.positionals().empty()) throw UsageError("render takes no file arguments; use --cover and --doc");
  // Called without a default, value gives an optional that is empty when -o was not given.
  if (!args.value("-o")) throw UsageError("name the fax file to write with -o");
  const bool fromRecord = args.has("--record");
  // The two modes exclude each other, and the next check requires one of them.
  if (fromRecord && (args.has("--cover") || args.has("--doc")))
    throw UsageError("--record renders a stored fax; --cover and --doc render files");
  if (!fromRecord && !args.has("--cover") && !args.has("--doc"))
    throw UsageError("give --record N, or --cover and/or --doc");
  ensureEventLoop(true);  // fonts and pictures need a QGuiApplication
  const fs::path output = *args.value("-o");
  TFaxRichDocument cover, document;
  if (!fromRecord) {
    loadRtfFile(cover, args.value("--cover"));
    loadRtfFile(document, args.value("--doc"));
    return renderInto(cover, document, output);
  }
  const int record = args.integer("--record", 0, 1, 1'000'000'000);
  // Without --home, the log is looked for in programDirectory().
  const fs::path home = args.value("--home") ? fs::path(*args.value("--home")) : programDirectory();
  const fs::path dbf = home / faxlog::logTableLayout(faxlog::LogTable::Outgoing).fileName;
  if (!fs::exists(dbf)) {
    std::cerr << "qvxfax render: there is no " << dbf.filename().string() << " in " << home.string() << "\n";
    return 1;
  }
  std::unique_ptr<xbase::Table> table;
  try {
    table = xbase::Table::open(dbf);
  } catch (const xbase::TableInUseError&) {
    std::cerr << "qvxfax render: The fax log is in use by Quorvex; close it or stop receive mode first\n";
    return 2;
  }
  // Record numbers run up to recCount; for example, 12 on a 10-record log is refused.
  if (uint32_t(record) > table->recCount()) {
    std::cerr << "qvxfax render: the outgoing fax log has " << table->recCount() << " records, not " << record
              << "\n";
    return 1;
  }
  table->go(uint32_t(record));
  // A record marked deleted still counts in recCount, so it is checked separately.
  if (table->deleted()) {
    std::cerr << "qvxfax render: record " << record << " is deleted\n";
    return 1;
  }
  // The memos go through a private folder, like the pages.
  QTemporaryDir memos;
  // The cover comes from the RTFCOVER memo and the document from the RTFDOC memo of the current
  // record.
  LoadRichText(cover, *table, "RTFCOVER", memos.path().toStdString());
  LoadRichText(document, *table, "RTFDOC", memos.path().toStdString());
  // The table is closed before rendering, so the log is not held open while pages are built.
  table->close();
  return renderInto(cover, document, output);
}

const CommandRegistrar registrar({"render", "render a stored outgoing fax or RTF files into one APF file", kUsage,
                                  runRender});

}  // namespace
}  // namespace qvx::cli
