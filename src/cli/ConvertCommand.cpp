// qvxfax convert: a text, TIFF, PCX, DCX or BMP file into an APF fax file.
#include <QGuiApplication>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>

#include "cli/Args.h"
#include "cli/Command.h"
#include "faximage/ApfReader.h"
#include "faximage/FaxErrors.h"
#include "faximage/QvxFaxConverter.h"

namespace qvx::cli {
namespace {

const char* kUsage =
    "usage: qvxfax convert IN [-o OUT.APF] [--type text|textex|tiff|pcx|dcx|bmp]\n"
    "                      [--fine] [--wide] [--left-margin N] [--top-margin N]\n"
    "                      [--lines-per-page N] [--tab-stop N] [--small-font]\n"
    "                      [--font FAMILY] [--font-size POINTS] [--no-double-width]\n"
    "                      [--half-height] [--no-center] [--sender-id ID]\n\n"
    "Converts a document into an APF fax file (default: IN with extension .APF).\n"
    "The type comes from the file's extension unless --type names it:\n"
    "  text    plain text in the built-in fax font (--small-font for the small one)\n"
    "  textex  plain text in a system font (--font, --font-size)\n"
    "  tiff    bilevel TIFF, uncompressed or PackBits\n"
    "  pcx, dcx, bmp   images (colour BMPs are dithered)\n"
    "--fine codes at fine resolution, --wide makes 2048-pixel pages. Narrow images\n"
    "are doubled in width and centred unless --no-double-width / --no-center;\n"
    "--half-height keeps every other line of standard-resolution images.\n"
    "--lines-per-page 0 means no limit (text).\n";

TFaxInputDocumentType typeFromName(const std::string& name) {
  static const std::pair<const char*, TFaxInputDocumentType> kTypes[] = {
      {"text", idText}, {"txt", idText}, {"textex", idTextEx}, {"tiff", idTiff}, {"tif", idTiff},
      {"pcx", idPcx},   {"dcx", idDcx},  {"bmp", idBmp}};
  std::string lower;
  for (char c : name) lower.push_back(char(std::tolower(static_cast<unsigned char>(c))));
  for (const auto& [text, type] : kTypes)
    if (lower == text) return type;
  return idNone;
}

int runConvert(const std::vector<std::string>& argv) {
  Args args(argv,
            {"-o", "--type", "--left-margin", "--top-margin", "--lines-per-page", "--tab-stop", "--font",
             "--font-size", "--sender-id"},
            {"--fine", "--wide", "--small-font", "--no-double-width", "--half-height", "--no-center"});
  if (args.helpRequested()) {
    std::cout << kUsage;
    return 0;
  }
  if (args.positionals().size() != 1) throw UsageError("convert takes one input file");
  const std::string input = args.positionals()[0];
  std::string typeText = args.value("--type", "");
  if (typeText.empty()) {
    typeText = std::filesystem::path(input).extension().string();
    if (!typeText.empty()) typeText.erase(0, 1);
  }
  const TFaxInputDocumentType type = typeFromName(typeText);
  if (type == idNone)
    throw UsageError(typeText.empty() ? "cannot tell the input's type: give --type"
                                      : "unknown input type \"" + typeText + "\"");

  TQvxFaxConverter converter;
  converter.InputDocumentType = type;
  converter.Resolution = args.has("--fine") ? frHigh : frNormal;
  converter.Width = args.has("--wide") ? fwWide : fwNormal;
  converter.LeftMargin = uint32_t(args.integer("--left-margin", 50, 0, 2048));
  converter.TopMargin = uint32_t(args.integer("--top-margin", 0, 0, 10000));
  converter.LinesPerPage = uint32_t(args.integer("--lines-per-page", 60, 0, 100000));
  converter.TabStop = uint32_t(args.integer("--tab-stop", 4, 1, 80));
  converter.FontType = args.has("--small-font") ? ffSmall : ffStandard;
  converter.EnhFont.family = args.value("--font", converter.EnhFont.family);
  converter.EnhFont.pointSize = args.integer("--font-size", 10, 4, 72);
  converter.SenderID = args.value("--sender-id", "");
  if (converter.SenderID.size() > 20) throw UsageError("--sender-id takes at most 20 characters");
  uint32_t options = coYield;
  if (!args.has("--no-double-width")) options |= coDoubleWidth;
  if (!args.has("--no-center")) options |= coCenterImage;
  if (args.has("--half-height")) options |= coHalfHeight;
  converter.SetOptions(options);
  converter.SetDocumentFile(input);
  if (auto out = args.value("-o")) converter.OutFileName = *out;

  std::unique_ptr<QGuiApplication> app;  // fonts need one for the textex type
  if (type == idTextEx && !QCoreApplication::instance()) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "qvxfax";
    static char* appArgv[] = {name, nullptr};
    app = std::make_unique<QGuiApplication>(argc, appArgv);
  }
  int lastPage = 0;
  converter.OnStatus = [&](TQvxCustomFaxConverter&, bool, bool, int pages, int, int64_t, int64_t, bool&) {
    if (pages != lastPage && pages > 0) {
      lastPage = pages;
      std::cerr << "\rconverting page " << pages << std::flush;
    }
  };
  std::string outName = converter.OutFileName;
  if (outName.empty()) outName = std::filesystem::path(input).replace_extension("APF").string();
  else if (!std::filesystem::path(outName).has_extension()) outName += ".APF";
  try {
    converter.ConvertDocument();
  } catch (const EQvxException& e) {
    if (lastPage > 0) std::cerr << "\n";
    if (e.errorCode() == ecSameFile)
      throw std::runtime_error(outName + " is the input file and would be replaced: name another output with -o");
    throw;
  }
  if (lastPage > 0) std::cerr << "\n";
  const TConverterEngine* engine = converter.Engine();
  TApfFileHeader header;
  if (readFaxHeader(outName, header) == 0)
    std::cout << outName << ": " << header.pageCount << (header.pageCount == 1 ? " page" : " pages")
              << (engine && engine->highRes ? ", fine" : ", standard") << " resolution\n";
  return 0;
}

const CommandRegistrar registrar({"convert", "convert a text or image file into an APF fax file", kUsage, runConvert});

}  // namespace
}  // namespace qvx::cli
