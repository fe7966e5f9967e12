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

// The same on QVX.INI in the program directory.
TPrintOptions LoadPrintOptions();
void SavePrintOptions(const TPrintOptions& options);

}  // namespace qvx
