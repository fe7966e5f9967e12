/*
 * Reads and writes the four [Printing] flags through one table of key names and member pointers,
 * so both directions cover the same keys. A function-local static holds the options last loaded or
 * saved. LoadPrintOptions and SavePrintOptions work on the settings file, replacing that copy each
 * time.
 */
#include "settings/PrintOptions.h"

#include "settings/Settings.h"

namespace qvx {
namespace {
// One row of the table: an INI key and the TPrintOptions member it sets or reads.
struct Option {
  const char* key;
  bool TPrintOptions::*field;
};
constexpr Option kOptions[] = {{"MultiPage", &TPrintOptions::MultiPage},
                               {"Header", &TPrintOptions::Header},
                               {"Footer", &TPrintOptions::Footer},
                               {"Stretch", &TPrintOptions::Stretch}};
}  // namespace

TPrintOptions readPrintOptions(const IniFile& ini) {
  TPrintOptions o;
  // A missing or unparsable key reads as false.
  for (const Option& opt : kOptions) o.*opt.field = ini.readBool("Printing", opt.key, false);
  return o;
}

void writePrintOptions(const TPrintOptions& options, IniFile& ini) {
  for (const Option& opt : kOptions) ini.writeBool("Printing", opt.key, options.*opt.field);
}

namespace {
TPrintOptions& inMemory() {
  static TPrintOptions options;
  return options;
}
}  // namespace

const TPrintOptions& CurrentPrintOptions() { return inMemory(); }

// The loaded options replace the in-memory copy, and a copy of them is returned.
TPrintOptions LoadPrintOptions() { return inMemory() = readPrintOptions(IniFile(settingsFilePath())); }

void SavePrintOptions(const TPrintOptions& options) {
  // The in-memory copy is updated even when the file write then fails; the result of save is not
  // checked.
  inMemory() = options;
  IniFile ini(settingsFilePath());
  writePrintOptions(options, ini);
  ini.save();
}

}  // namespace qvx
