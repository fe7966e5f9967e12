/*
 * Wraps a TUnpackerEngine that decodes fax pages into bitmaps or into PCX, DCX, BMP, TIFF or PDF
 * files. Each public operation calls setup(), which replaces any earlier engine with a new one
 * configured from the current properties. It then makes one engine call on inFileName_ and hands
 * the result to raiseFaxError. The engine reports progress and decoded lines through the virtual
 * Status and OutputLine. These fire OnStatus and OnOutputLine only when they are set.
 */
#include "faximage/QvxFaxUnpacker.h"

#include <algorithm>
#include <filesystem>
#include <strings.h>

#include "faximage/FaxErrors.h"

namespace qvx {

void TQvxCustomFaxUnpacker::SetOptions(uint32_t options) {
  // Bits other than uoYield and uoAbort are dropped, so options 7 is stored as 3.
  options_ = options & (uoYield | uoAbort);
  // With no engine yet, the stored yield bit is applied by the next setup().
  if (!engine_) return;
  if (options_ & uoYield) engine_->setFlags(ufYield);
  else engine_->clearFlags(ufYield);
  // Clearing uoAbort leaves ufAbort set here, but setup() clears ufAbort for every new engine.
  if (options_ & uoAbort) engine_->setFlags(ufAbort);
}

void TQvxCustomFaxUnpacker::SetInFileName(const std::string& name) {
  // A name that matches the current one apart from letter case returns early, so an OutFileName
  // set by hand is kept.
  if (name.size() == inFileName_.size() && strcasecmp(name.c_str(), inFileName_.c_str()) == 0) return;
  inFileName_ = name;
  // The extension is removed, for example "fax/in.apf" becomes "fax/in".
  OutFileName = std::filesystem::path(name).replace_extension().string();
}

void TQvxCustomFaxUnpacker::OutputLine(bool starting, bool ending, const uint8_t* data, int len, int pageNum) {
  if (OnOutputLine) OnOutputLine(*this, starting, ending, data, len, pageNum);
}

void TQvxCustomFaxUnpacker::Status(const std::string& fileName, int pageNum, uint32_t unpacked, uint32_t toUnpack) {
  if (OnStatus) OnStatus(*this, fileName, pageNum, unpacked, toUnpack);
}

TUnpackerEngine& TQvxCustomFaxUnpacker::setup() {
  engine_ = std::make_unique<TUnpackerEngine>(
      [this](const std::string& name, int page, uint32_t done, uint32_t total) { Status(name, page, done, total); });
  // Every flag starts cleared, so the engine reflects only the current properties.
  engine_->clearFlags(ufYield | ufDoubleHeight | ufHalfWidth | ufAbort);
  if (options_ & uoYield) engine_->setFlags(ufYield);
  if (AutoScaleMode == asDoubleHeight) engine_->setFlags(ufDoubleHeight);
  if (AutoScaleMode == asHalfWidth) engine_->setFlags(ufHalfWidth);
  // A failure from setWhitespace throws before scaling and the callbacks are set.
  if (WhitespaceCompression) raiseFaxError(engine_->setWhitespace(WhitespaceFrom, WhitespaceTo));
  if (Scaling) engine_->setScaling(hMult_, hDiv_, vMult_, vDiv_);
  engine_->setYield(ProcessMessage);
  engine_->setOutputLine([this](bool starting, bool ending, const uint8_t* data, int len, int page) {
    OutputLine(starting, ending, data, len, page);
  });
  return *engine_;
}

int TQvxCustomFaxUnpacker::GetFaxPageCount() {
  TApfFileHeader header;
  raiseFaxError(setup().readFaxHeader(inFileName_, header));
  return header.pageCount;
}

uint16_t TQvxCustomFaxUnpacker::firstPageFlags() {
  TApfPageHeader header;
  // The high-resolution and wide flags are read from page 1 only.
  raiseFaxError(setup().readPageHeader(inFileName_, 1, header));
  return header.flags;
}

bool TQvxCustomFaxUnpacker::FaxIsHighRes() { return firstPageFlags() & pfHighRes; }
bool TQvxCustomFaxUnpacker::FaxIsWide() { return firstPageFlags() & pfWide; }

void TQvxCustomFaxUnpacker::checkPage(int page) {
  // Only the lower bound is checked; a page past the end is left to the engine.
  if (page < 1) raiseFaxError(ecBadArgument);
}

std::unique_ptr<TMonoBitmap> TQvxCustomFaxUnpacker::PageToBitmap(int page) {
  checkPage(page);
  auto image = std::make_unique<TMonoBitmap>();
  raiseFaxError(setup().decodePageToImage(inFileName_, page, true, *image));
  return image;
}

void TQvxCustomFaxUnpacker::PageToPcxFile(int page) {
  checkPage(page);
  raiseFaxError(setup().writePagePcx(inFileName_, OutFileName, page));
}

void TQvxCustomFaxUnpacker::PageToDcxFile(int page) {
  checkPage(page);
  raiseFaxError(setup().writePageDcx(inFileName_, OutFileName, page));
}

void TQvxCustomFaxUnpacker::PageToBmpFile(int page) {
  checkPage(page);
  raiseFaxError(setup().writePageBmp(inFileName_, OutFileName, page));
}

// The range is not checked here and goes to the engine as given.
void TQvxCustomFaxUnpacker::PagesToTiffFile(int first, int last) {
  raiseFaxError(setup().writePagesTiff(inFileName_, OutFileName, first, last));
}

void TQvxCustomFaxUnpacker::PagesToPdfFile(int first, int last) {
  raiseFaxError(setup().writePagesPdf(inFileName_, OutFileName, first, last));
}

}  // namespace qvx
