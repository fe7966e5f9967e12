// qvxfax info: what an APF file holds.
#include <iostream>

#include "cli/Args.h"
#include "cli/Command.h"
#include "common/ErrorTexts.h"
#include "faximage/ApfReader.h"
#include "faximage/FaxErrors.h"
#include "faximage/UnpackerEngine.h"

namespace qvx::cli {
namespace {

// Printed for --help and registered as the command's usage text.
const char* kUsage =
    "usage: qvxfax info FILE.APF [--check]\n\n"
    "Prints the sender ID, the date, the page count and for each page its flags,\n"
    "its size in pixels (width x decoded lines) and its coded length in bytes.\n"
    "A damaged page (cut off by the end of the file, or too long) is reported\n"
    "with the lines that could be read; --check then exits with status 1.\n";

int runInfo(const std::vector<std::string>& argv) {
  Args args(argv, {}, {"--check"});
  if (args.helpRequested()) {
    std::cout << kUsage;
    return 0;
  }
  if (args.positionals().size() != 1) throw UsageError("info takes one APF file");
  const std::string name = args.positionals()[0];
  TApfReader reader;
  raiseFaxError(reader.open(name));
  const TApfFileHeader& header = reader.header();
  std::cout << "file:       " << name << "\n"
            << "sender ID:  \"" << header.senderId << "\"\n"
            << "date:       " << dosDateTimeText(header.dateTime) << "\n"
            << "pages:      " << header.pageCount << "\n";
  TUnpackerEngine engine;
  // Yield and the line doubling and halving flags are cleared before any page is decoded.
  engine.clearFlags(ufYield | ufDoubleHeight | ufHalfWidth);
  bool damaged = false;
  for (int page = 1; page <= header.pageCount; ++page) {
    TApfPageHeader ph;
    uint64_t offset = 0;
    const int located = reader.locatePage(page, ph, offset);
    // A cut-off file ends the listing with the damage noted; any other locate error is thrown.
    if (located == ecReadBeyondEof) {  // the file was cut off before this page
      std::cout << "page " << page << ": missing, the file ends before it\n";
      damaged = true;
      break;
    }
    raiseFaxError(located);
    int lines = 0;
    // Counts only the calls with neither starting nor ending set, i.e. one per decoded line.
    engine.setOutputLine([&](bool starting, bool ending, const uint8_t*, int, int) {
      if (!starting && !ending) ++lines;
    });
    raiseFaxError(engine.decodePage(name, page, false));
    std::cout << "page " << page << ":     flags " << ph.flags << " ("
              << ((ph.flags & pfHighRes) ? "fine" : "standard") << ", " << pageWidthForFlags(ph.flags)
              << " wide" << ((ph.flags & pfLengthWords) ? ", line records" : ", bit stream") << "), "
              << pageWidthForFlags(ph.flags) << " x " << lines << " pixels, " << ph.imageLength
              << " bytes coded";
    if (engine.badCodes() > 0) std::cout << ", " << engine.badCodes() << " bad codes";
    std::cout << "\n";
    for (const std::string& text : engine.pageDamage().texts(page)) std::cout << text << "\n";
    // Damage from any page sticks; it changes the exit status only with --check.
    damaged = damaged || engine.pageDamage().any();
  }
  return args.has("--check") && damaged ? 1 : 0;
}

const CommandRegistrar registrar({"info", "describe an APF fax file and its pages", kUsage, runInfo});

}  // namespace
}  // namespace qvx::cli
