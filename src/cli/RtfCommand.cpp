// qvxfax rtf: reads an RTF file as the program does; prints its text or
// saves it again.
#include <iostream>

#include "cli/Args.h"
#include "cli/Command.h"
#include "cli/FaxCliSupport.h"
#include "richtext/FaxRichDocument.h"

namespace qvx::cli {
namespace {

const char* kUsage =
    "usage: qvxfax rtf FILE.rtf (--text | -o OUT.rtf)\n\n"
    "Reads FILE.rtf with Quorvex's RTF reader.\n"
    "  --text      prints the text it read, one line a paragraph (merge fields as\n"
    "              the values they show, pictures left out)\n"
    "  -o OUT.rtf  writes the document again as RTF\n";

int runRtf(const std::vector<std::string>& argv) {
  Args args(argv, {"-o"}, {"--text"});
  if (args.helpRequested()) {
    std::cout << kUsage;
    return 0;
  }
  if (args.positionals().size() != 1) throw UsageError("rtf takes one RTF file");
  const auto out = args.value("-o");
  if (!out && !args.has("--text")) throw UsageError("say --text or -o OUT.rtf");
  ensureEventLoop(true);  // fonts and pictures need a QGuiApplication
  TFaxRichDocument document;
  document.loadFile(QString::fromStdString(args.positionals()[0]));
  if (args.has("--text")) std::cout << document.plainText().toStdString() << "\n";
  if (out) document.saveFile(QString::fromStdString(*out));
  return 0;
}

const CommandRegistrar registrar({"rtf", "read an RTF file: print its text or save it again", kUsage, runRtf});

}  // namespace
}  // namespace qvx::cli
