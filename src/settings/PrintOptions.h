#pragma once
// The four print options of section [Printing], read just before a print
// dialog opens and written just after it closes.
#include "settings/IniFile.h"

namespace qvx {

struct TPrintOptions {
  bool MultiPage = false;
  bool Header = false;
  bool Footer = false;
  bool Stretch = false;
};

TPrintOptions readPrintOptions(const IniFile& ini);
void writePrintOptions(const TPrintOptions& options, IniFile& ini);

// The same on QVX.INI in the program directory; both keep what they read or
// wrote as the in-memory options.
TPrintOptions LoadPrintOptions();
void SavePrintOptions(const TPrintOptions& options);
// The options last loaded or saved in this run (all off before the first).
const TPrintOptions& CurrentPrintOptions();

}  // namespace qvx
