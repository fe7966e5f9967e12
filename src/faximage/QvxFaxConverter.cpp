/*
 * Runs a conversion from the component's settings. ConvertDocument builds a fresh engine for the
 * input type and copies the margins, width, resolution and options into it. It then links the
 * engine's status and yield callbacks back to the component, runs it and passes each failure code
 * to raiseFaxError. For idUser input, TUserInputReader replaces the engine's reader and forwards
 * open, line reads and close to the component's events. The protected virtual methods call their
 * events only when set.
 */
#include "faximage/QvxFaxConverter.h"

#include <filesystem>

#include "faximage/FaxErrors.h"

namespace qvx {

// idUser input: the component's three events.
class TUserInputReader : public TInputReader {
 public:
  explicit TUserInputReader(TQvxCustomFaxConverter& owner) : owner_(owner) {}
  int open(TConverterEngine&, const std::string& fileName) override {
    owner_.OpenUserFile(fileName);
    return 0;
  }
  int readLine(TConverterEngine& e, int& length, bool& endOfPage, bool& morePages) override {
    // Without a read handler the page ends at once, with no more pages.
    if (!owner_.OnReadUserLine) {
      endOfPage = true;
      morePages = false;
      return 0;
    }
    owner_.OnReadUserLine(owner_, e.raster.data(), length, endOfPage, morePages);
    // A length outside 0..kRasterBufferSize is taken as the whole raster.
    if (length < 0 || length > int(kRasterBufferSize)) length = int(kRasterBufferSize);
    return 0;
  }
  void close(TConverterEngine&) override { owner_.CloseUserFile(); }

 private:
  TQvxCustomFaxConverter& owner_;
};

void TQvxCustomFaxConverter::SetOptions(uint32_t options) {
  options &= kAllCvtOptions;
  // Setting coYieldOften alone gives coYieldOften | coYield.
  if (options & coYieldOften) options |= coYield;
  options_ = options;
}

void TQvxCustomFaxConverter::SetDocumentFile(const std::string& name) {
  documentFile_ = name;
  // scan.pcx gives scan.APF and notes gives notes.APF; an empty name clears OutFileName.
  OutFileName = name.empty() ? std::string() : std::filesystem::path(name).replace_extension("APF").string();
}

void TQvxCustomFaxConverter::Status(bool starting, bool ending, int pages, int lines, int64_t bytes, int64_t total,
                                    bool& abort) {
  if (OnStatus) OnStatus(*this, starting, ending, pages, lines, bytes, total, abort);
}

void TQvxCustomFaxConverter::OutputLine(const uint8_t* data, int len, bool endOfPage, bool morePages) {
  if (OnOutputLine) OnOutputLine(*this, data, len, endOfPage, morePages);
}

void TQvxCustomFaxConverter::OpenUserFile(const std::string& fileName) {
  if (OnOpenUserFile) OnOpenUserFile(*this, fileName);
}

void TQvxCustomFaxConverter::CloseUserFile() {
  if (OnCloseUserFile) OnCloseUserFile(*this);
}

void TQvxCustomFaxConverter::ConvertDocument() {
  if (InputDocumentType == idNone || InputDocumentType == idBitmap) raiseFaxError(ecBadArgument);
  // From here on, a failure leaves Engine() null or pointing at this conversion's engine.
  engine_.reset();
  const bool highRes = Resolution == frHigh;
  const int pageWidth = Width == fwWide ? kWideWidth : kNormalWidth;
  int rc = 0;
  switch (InputDocumentType) {
    // Text engines take a font size: 16 for ffSmall and 48 otherwise.
    case idText: engine_ = createTextEngine(FontType == ffSmall ? 16 : 48, highRes, rc); break;
    case idTextEx: engine_ = createEnhTextEngine(EnhFont, highRes, pageWidth, LeftMargin, rc); break;
    default: engine_ = createConverterEngine(InputDocumentType); break;
  }
  raiseFaxError(rc);
  if (!engine_) raiseFaxError(ecBadArgument);
  TConverterEngine& e = *engine_;
  if (InputDocumentType == idUser) {
    e.reader = std::make_unique<TUserInputReader>(*this);
    e.defaultExtension = DefUserExtension;
  }
  e.options = options_ & kAllCvtOptions;
  e.leftMargin = LeftMargin;
  e.topMargin = TopMargin;
  e.highRes = highRes;
  e.pageWidth = pageWidth;
  e.stationId = SenderID.substr(0, 20);
  // A TabStop of 0 keeps the engine's own tab size.
  if (TabStop != 0) e.tabSize = TabStop;
  e.linesPerPage = LinesPerPage;
  e.status = [this](TCvtStatusKind kind, const TConverterEngine& en) {
    bool abort = false;
    // abort starts false, so with no OnStatus handler the value returned to the engine stays
    // false. A handler that sets it true is what the engine gets back.
    Status(kind == csStart, kind == csEnd, en.currentPage, en.currentLine, en.bytesRead, en.bytesToRead, abort);
    return abort;
  };
  if (ProcessMessage) e.yield = ProcessMessage;
  raiseFaxError(runConversion(e, documentFile_, OutFileName));
}

}  // namespace qvx
