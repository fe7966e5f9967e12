// qvxfax convert: a text, TIFF, PCX, DCX, BMP, other image or PDF file into
// an APF fax file.
#include <QGuiApplication>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <unistd.h>

#include "cli/Args.h"
#include "cli/Command.h"
#include "faximage/ApfReader.h"
#include "faximage/FaxErrors.h"
#include "faximage/InputType.h"
#include "faximage/QvxFaxConverter.h"

namespace qvx::cli {
namespace {

// Printed for --help and registered as the command's usage text.
const char* kUsage =
    "usage: qvxfax convert IN [-o OUT.APF] [--type TYPE]\n"
    "                      [--fine] [--wide] [--left-margin N] [--top-margin N]\n"
    "                      [--lines-per-page N] [--tab-stop N] [--small-font]\n"
    "                      [--font FAMILY] [--font-size POINTS] [--no-double-width]\n"
    "                      [--half-height] [--no-center] [--sender-id ID]\n\n"
    "Converts a document into an APF fax file (default: IN with extension .APF).\n"
    "IN - reads standard input (then -o is needed). The type is found from the\n"
    "file's content unless --type names it:\n"
    "  text    plain text in the built-in fax font (--small-font for the small one)\n"
    "  textex  plain text in a system font (--font, --font-size)\n"
    "  tiff    bilevel TIFF: uncompressed, PackBits, CCITT Group 3 or 4; every page\n"
    "  pcx, dcx, bmp   images (colour BMPs are dithered)\n"
    "  image   PNG, JPEG, PBM/PGM/PPM, GIF and other images (colour is dithered)\n"
    "  pdf     every page drawn at the fax resolution, fitted to the page width\n"
    "--fine codes at fine resolution, --wide makes 2048-pixel pages. Narrow images\n"
    "are doubled in width and centred unless --no-double-width / --no-center;\n"
    "--half-height keeps every other line of standard-resolution images.\n"
    "--lines-per-page 0 means no limit (text).\n";

// Matches a --type name or a file extension case-insensitively, so "TIF" and "tif" both give
// idTiff; anything not in the table gives idNone.
TFaxInputDocumentType typeFromName(const std::string& name) {
  static const std::pair<const char*, TFaxInputDocumentType> kTypes[] = {
      {"text", idText},   {"txt", idText},   {"textex", idTextEx}, {"tiff", idTiff}, {"tif", idTiff},
      {"pcx", idPcx},     {"dcx", idDcx},    {"bmp", idBmp},       {"image", idImage}, {"png", idImage},
      {"jpg", idImage},   {"jpeg", idImage}, {"pbm", idImage},     {"pgm", idImage}, {"ppm", idImage},
      {"pnm", idImage},   {"gif", idImage},  {"pdf", idPdf}};
  std::string lower;
  for (char c : name) lower.push_back(char(std::tolower(static_cast<unsigned char>(c))));
  for (const auto& [text, type] : kTypes)
    if (lower == text) return type;
  return idNone;
}

// Standard input copied into a temporary file, removed when done.
class StdinFile {
 public:
  // mkstemp fills in the XXXXXX of the pattern in place, and name_ is set before any read so that
  // fail() can remove the partly written file. Input is copied in 64 KiB blocks, reads and writes
  // are retried on EINTR, and short writes loop until the whole block is out.
  StdinFile() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qvxfax-stdin-XXXXXX").string();
    const int fd = mkstemp(pattern.data());
    if (fd < 0) throw std::runtime_error("cannot make a temporary file: " + std::string(std::strerror(errno)));
    name_ = pattern;
    char block[65536];
    for (;;) {
      const ssize_t n = ::read(STDIN_FILENO, block, sizeof block);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) fail("cannot read standard input", fd);
      if (n == 0) break;
      for (ssize_t done = 0; done < n;) {
        const ssize_t w = ::write(fd, block + done, size_t(n - done));
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) fail("cannot write " + name_, fd);
        done += w;
      }
    }
    // close is checked as well, since a write error can first show up there.
    if (::close(fd) != 0) fail("cannot write " + name_, -1);
  }
  // Runs when runConvert returns, so the temporary file exists for the whole conversion.
  ~StdinFile() { std::filesystem::remove(name_); }
  const std::string& name() const { return name_; }

 private:
  // errno is saved first because close and remove may change it; fd is -1 when the descriptor is
  // already closed.
  [[noreturn]] void fail(const std::string& what, int fd) {
    const std::string reason = std::strerror(errno);
    if (fd >= 0) ::close(fd);
    std::filesystem::remove(name_);
    throw std::runtime_error(what + ": " + reason);
  }
  std::string name_;
};

int runConvert(const std::vector<std::string>& argv) {
  Args args(argv,
            {"-o", "--type", "--left-margin", "--top-margin", "--lines-per-page", "--tab-stop", "--font",
             "--font-size", "--sender-id"},
            {"--fine", "--wide", "--small-font", "--no-double-width", "--half-height", "--no-center"});
  if (args.helpRequested()) {
    std::cout << kUsage;
    return 0;
  }
  // Exactly one input; "-" counts as one.
  if (args.positionals().size() != 1) throw UsageError("convert takes one input file");
  std::string input = args.positionals()[0];
  std::unique_ptr<StdinFile> stdinFile;
  if (input == "-") {
    // Without -o the output name would be derived from the temporary file's name.
    if (!args.value("-o")) throw UsageError("reading standard input needs -o OUT.APF");
    stdinFile = std::make_unique<StdinFile>();
    input = stdinFile->name();
  }
  // The type: --type, else what the content looks like, else the extension.
  // Content that merely looks like text gives way to an image extension: a
  // broken image then gets the image reader's error, not a page of garbage.
  std::string typeText = args.value("--type", "");
  // Example: "scan.png" whose content is detected as text gets idNone here and then idImage from
  // its extension, while "notes.xyz" detected as text stays text. An explicit --type skips
  // detection entirely.
  TFaxInputDocumentType type = idNone;
  if (typeText.empty()) {
    typeText = std::filesystem::path(input).extension().string();
    // extension() includes the dot, so ".pdf" becomes "pdf".
    if (!typeText.empty()) typeText.erase(0, 1);
    type = detectInputTypeOfFile(input);
    if (type == idText && typeFromName(typeText) != idNone) type = idNone;
  }
  if (type == idNone) type = typeFromName(typeText);
  if (type == idNone)
    throw UsageError(typeText.empty() ? "cannot tell the input's type: give --type"
                                      : "unknown input type \"" + typeText + "\"");

  TQvxFaxConverter converter;
  converter.InputDocumentType = type;
  converter.Resolution = args.has("--fine") ? frHigh : frNormal;
  converter.Width = args.has("--wide") ? fwWide : fwNormal;
  // Defaults and limits: left margin 50 (0..2048), top margin 0, 60 lines a page (0 is no limit),
  // tab stop 4 (1..80), font size 10 (4..72).
  converter.LeftMargin = uint32_t(args.integer("--left-margin", 50, 0, 2048));
  converter.TopMargin = uint32_t(args.integer("--top-margin", 0, 0, 10000));
  converter.LinesPerPage = uint32_t(args.integer("--lines-per-page", 60, 0, 100000));
  converter.TabStop = uint32_t(args.integer("--tab-stop", 4, 1, 80));
  converter.FontType = args.has("--small-font") ? ffSmall : ffStandard;
  converter.EnhFont.family = args.value("--font", converter.EnhFont.family);
  converter.EnhFont.pointSize = args.integer("--font-size", 10, 4, 72);
  converter.SenderID = args.value("--sender-id", "");
  // The limit counts bytes of the string.
  if (converter.SenderID.size() > 20) throw UsageError("--sender-id takes at most 20 characters");
  uint32_t options = coYield;
  if (!args.has("--no-double-width")) options |= coDoubleWidth;
  if (!args.has("--no-center")) options |= coCenterImage;
  if (args.has("--half-height")) options |= coHalfHeight;
  converter.SetOptions(options);
  converter.SetDocumentFile(input);
  if (auto out = args.value("-o")) converter.OutFileName = *out;

  // A QGuiApplication is made only for textex and only when no Qt application exists yet; the
  // offscreen platform is set without overwriting one the user chose. argc and argv are static
  // because Qt keeps references to them for the application's lifetime.
  std::unique_ptr<QGuiApplication> app;  // fonts need one for the textex type
  if (type == idTextEx && !QCoreApplication::instance()) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "qvxfax";
    static char* appArgv[] = {name, nullptr};
    app = std::make_unique<QGuiApplication>(argc, appArgv);
  }
  int lastPage = 0;
  // Prints the page number on stderr only when it changes, with "\r" so each count overwrites the
  // last on one line.
  converter.OnStatus = [&](TQvxCustomFaxConverter&, bool, bool, int pages, int, int64_t, int64_t, bool&) {
    if (pages != lastPage && pages > 0) {
      lastPage = pages;
      std::cerr << "\rconverting page " << pages << std::flush;
    }
  };
  // The same output name the usage describes: IN with extension APF, or -o with ".APF" added when
  // it has no extension. It is used for the summary and the same-file message.
  std::string outName = converter.OutFileName;
  if (outName.empty()) outName = std::filesystem::path(input).replace_extension("APF").string();
  else if (!std::filesystem::path(outName).has_extension()) outName += ".APF";
  try {
    converter.ConvertDocument();
  } catch (const EQvxException& e) {
    // Ends the progress line before the error is reported.
    if (lastPage > 0) std::cerr << "\n";
    // The same-file error is turned into a message naming the file; every other error is rethrown
    // unchanged.
    if (e.errorCode() == ecSameFile)
      throw std::runtime_error(outName + " is the input file and would be replaced: name another output with -o");
    throw;
  }
  if (lastPage > 0) std::cerr << "\n";
  const TConverterEngine* engine = converter.Engine();
  TApfFileHeader header;
  // The summary is printed only when the written file's header reads back without error; a missing
  // engine reports standard resolution.
  if (readFaxHeader(outName, header) == 0)
    std::cout << outName << ": " << header.pageCount << (header.pageCount == 1 ? " page" : " pages")
              << (engine && engine->highRes ? ", fine" : ", standard") << " resolution\n";
  return 0;
}

const CommandRegistrar registrar({"convert", "convert a text or image file into an APF fax file", kUsage, runConvert});

}  // namespace
}  // namespace qvx::cli
