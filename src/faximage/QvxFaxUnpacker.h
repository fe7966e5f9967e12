#pragma once
// TQvxFaxUnpacker: the unpacker component. Each operation rebuilds the
// engine from the properties and raises the exception for a failure.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "faximage/MonoBitmap.h"
#include "faximage/QvxBaseComponent.h"
#include "faximage/UnpackerEngine.h"

namespace qvx {

// TUnpackerOptionsSet as bits.
enum TUnpackerOptions : uint32_t { uoYield = 1, uoAbort = 2 };
enum TAutoScaleMode { asNone, asDoubleHeight, asHalfWidth };

class TQvxCustomFaxUnpacker;

using TUnpackOutputLineEvent = std::function<void(TQvxCustomFaxUnpacker& sender, bool starting, bool ending,
                                                  const uint8_t* data, int len, int pageNum)>;
using TUnpackStatusEvent = std::function<void(TQvxCustomFaxUnpacker& sender, const std::string& fileName,
                                              int pageNum, uint32_t bytesUnpacked, uint32_t bytesToUnpack)>;

class TQvxCustomFaxUnpacker : public TQvxBaseComponent {
 public:
  uint32_t Options() const { return options_; }
  void SetOptions(uint32_t options);  // while an engine exists: flag 1 follows uoYield, uoAbort stops decoding
  bool WhitespaceCompression = false;
  uint32_t WhitespaceFrom = 0;
  uint32_t WhitespaceTo = 0;
  bool Scaling = false;
  uint32_t HorizMult() const { return hMult_; }
  uint32_t HorizDiv() const { return hDiv_; }
  uint32_t VertMult() const { return vMult_; }
  uint32_t VertDiv() const { return vDiv_; }
  void SetHorizMult(uint32_t v) { if (v) hMult_ = v; }  // 0 is ignored
  void SetHorizDiv(uint32_t v) { if (v) hDiv_ = v; }
  void SetVertMult(uint32_t v) { if (v) vMult_ = v; }
  void SetVertDiv(uint32_t v) { if (v) vDiv_ = v; }
  TAutoScaleMode AutoScaleMode = asDoubleHeight;
  const std::string& InFileName() const { return inFileName_; }
  // A name that differs other than in letter case also sets OutFileName to
  // it without its extension.
  void SetInFileName(const std::string& name);
  std::string OutFileName;

  TUnpackOutputLineEvent OnOutputLine;
  TUnpackStatusEvent OnStatus;
  // Processes one pending application message while decoding; returns -1003
  // on the quit message. None: no yielding.
  std::function<int()> ProcessMessage;

  int GetFaxPageCount();
  bool FaxIsHighRes();
  bool FaxIsWide();
  // Page `page` as a bitmap owned by the caller, inverted: set bits are white.
  std::unique_ptr<TMonoBitmap> PageToBitmap(int page);
  void PageToPcxFile(int page);
  void PageToDcxFile(int page);
  void PageToBmpFile(int page);
  // Pages first to last of InFileName in one file named from OutFileName
  // (extension TIF or PDF added when it has none): a multi-page TIFF Class
  // F, or a PDF whose pages have the fax's paper size (needs a
  // QGuiApplication).
  void PagesToTiffFile(int first, int last);
  void PagesToPdfFile(int first, int last);

 protected:
  virtual void OutputLine(bool starting, bool ending, const uint8_t* data, int len, int pageNum);
  virtual void Status(const std::string& fileName, int pageNum, uint32_t unpacked, uint32_t toUnpack);

 private:
  TUnpackerEngine& setup();
  uint16_t firstPageFlags();
  void checkPage(int page);

  uint32_t options_ = uoYield;
  uint32_t hMult_ = 1, hDiv_ = 1, vMult_ = 1, vDiv_ = 1;
  std::string inFileName_;
  std::unique_ptr<TUnpackerEngine> engine_;
};

class TQvxFaxUnpacker : public TQvxCustomFaxUnpacker {};

}  // namespace qvx
