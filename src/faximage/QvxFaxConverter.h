#pragma once
// TQvxFaxConverter: the converter component. It holds the settings, builds a
// converter engine for each ConvertDocument and raises the exception for a
// failure (the output file is deleted then).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "faximage/ConverterEngine.h"
#include "faximage/FaxFont.h"
#include "faximage/QvxBaseComponent.h"
#include "faximage/TextReader.h"

namespace qvx {

enum TFaxResolution { frNormal, frHigh };
enum TFaxWidth { fwNormal, fwWide };

class TQvxCustomFaxConverter;

using TFaxCvtStatusEvent = std::function<void(TQvxCustomFaxConverter& f, bool starting, bool ending,
                                              int pagesConverted, int linesConverted, int64_t bytesConverted,
                                              int64_t bytesToConvert, bool& abort)>;
using TFaxOutputLineEvent = std::function<void(TQvxCustomFaxConverter& f, const uint8_t* data, int len,
                                               bool endOfPage, bool morePages)>;
using TFaxOpenFileEvent = std::function<void(TQvxCustomFaxConverter& f, const std::string& fileName)>;
using TFaxCloseFileEvent = std::function<void(TQvxCustomFaxConverter& f)>;
// Fills data (a zeroed raster line) and sets len, endOfPage and morePages.
using TFaxReadLineEvent = std::function<void(TQvxCustomFaxConverter& f, uint8_t* data, int& len,
                                             bool& endOfPage, bool& morePages)>;

class TQvxCustomFaxConverter : public TQvxBaseComponent {
 public:
  TQvxCustomFaxConverter() = default;

  TFaxInputDocumentType InputDocumentType = idNone;
  uint32_t Options() const { return options_; }
  void SetOptions(uint32_t options);  // coYieldOften brings coYield along
  TFaxResolution Resolution = frNormal;
  TFaxWidth Width = fwNormal;
  uint32_t TopMargin = 0;
  uint32_t LeftMargin = 50;
  uint32_t LinesPerPage = 60;
  uint32_t TabStop = 4;
  TEnhFont EnhFont;
  std::string FontFile = "QVXFAX.FNT";  // kept for settings; the built-in font is always used
  TFaxFont FontType = ffStandard;
  const std::string& DocumentFile() const { return documentFile_; }
  void SetDocumentFile(const std::string& name);  // also sets OutFileName to name.APF
  std::string OutFileName;
  std::string DefUserExtension;
  std::string SenderID;

  TFaxCvtStatusEvent OnStatus;
  TFaxOutputLineEvent OnOutputLine;
  TFaxOpenFileEvent OnOpenUserFile;
  TFaxCloseFileEvent OnCloseUserFile;
  TFaxReadLineEvent OnReadUserLine;
  // Processes one pending application message for the yield options;
  // returns -1003 when the quit message arrived. None: no yielding.
  std::function<int()> ProcessMessage;

  void ConvertDocument();
  // The engine of the last conversion (for progress counters); may be null.
  const TConverterEngine* Engine() const { return engine_.get(); }

 protected:
  virtual void Status(bool starting, bool ending, int pages, int lines, int64_t bytes, int64_t total, bool& abort);
  virtual void OutputLine(const uint8_t* data, int len, bool endOfPage, bool morePages);
  virtual void OpenUserFile(const std::string& fileName);
  virtual void CloseUserFile();

 private:
  friend class TUserInputReader;
  uint32_t options_ = coDoubleWidth | coCenterImage | coYield;
  std::string documentFile_;
  std::unique_ptr<TConverterEngine> engine_;
};

class TQvxFaxConverter : public TQvxCustomFaxConverter {};

}  // namespace qvx
