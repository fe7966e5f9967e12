#include "faxengine/PageData.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "common/ErrorTexts.h"
#include "faxengine/EngineCore.h"
#include "faxengine/FaxCodes.h"
#include "faxengine/HeaderMacros.h"
#include "faximage/T4Encoder.h"
#include "faxengine/T30Frames.h"
#include "serial/Dispatcher.h"

namespace qvx {

namespace {
constexpr std::uint8_t kSignature[6] = {'A', 'P', 'F', '1', '0', 0x1A};
TQvxDispatcher& port(TFaxSession& s) { return *s.common.dispatcher; }

std::uint32_t le32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
void put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
}
int ioError() { return ioErrorFromErrno(errno); }

// MS-DOS packed local date and time.
std::uint32_t dosDateTime() {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  const std::uint32_t time = std::uint32_t(t.tm_sec / 2) | std::uint32_t(t.tm_min) << 5 | std::uint32_t(t.tm_hour) << 11;
  const std::uint32_t date =
      std::uint32_t(t.tm_mday) | std::uint32_t(t.tm_mon + 1) << 5 | std::uint32_t(std::max(0, t.tm_year - 80)) << 9;
  return time | date << 16;
}

void setSenderId(std::array<std::uint8_t, 64>& header, const std::string& id) {
  const std::size_t n = std::min<std::size_t>(20, id.size());
  header[10] = std::uint8_t(n);
  for (std::size_t i = 0; i < 20; ++i) header[11 + i] = i < n ? std::uint8_t(id[i]) : ' ';
}
}  // namespace

bool pageFine(const TFaxSession& s) { return s.modem.pageResolution == '1'; }
bool pageWide(const TFaxSession& s) { return (s.modem.pageHeader[4] & pfWide) != 0; }

bool remoteTakesPage(const TFaxSession& s) {
  return !(pageFine(s) && !s.modem.params.remoteFine) && !(pageWide(s) && !s.modem.params.remoteWide);
}

int OpenFaxFile(TFaxSession& s, std::string& name) {
  const std::size_t slash = name.find_last_of("/\\");
  const std::size_t dot = name.find('.', slash == std::string::npos ? 0 : slash + 1);
  if (dot == std::string::npos && !s.common.fileExt.empty()) name += "." + s.common.fileExt;
  CloseFaxFile(s);
  if (name.empty()) return ecFileNotFound;
  s.modem.file = std::fopen(name.c_str(), "rb");
  if (!s.modem.file) return ioError();
  if (std::fread(s.modem.fileHeader.data(), 1, 64, s.modem.file) != 64) {
    CloseFaxFile(s);
    return ecReadBeyondEof;
  }
  if (std::memcmp(s.modem.fileHeader.data(), kSignature, 6) != 0) {
    CloseFaxFile(s);
    return ecNotApfFile;
  }
  return 0;
}

void CloseFaxFile(TFaxSession& s) {
  if (s.modem.file) std::fclose(s.modem.file);
  s.modem.file = nullptr;
}

int ApfPageCount(const TFaxSession& s) { return s.modem.fileHeader[32] | s.modem.fileHeader[33] << 8; }

int LocatePage(TFaxSession& s, int n) {
  if (!s.modem.file) return ecFileNotOpen;
  if (n < 1 || n > ApfPageCount(s)) return ecReadBeyondEof;
  long offset = long(le32(&s.modem.fileHeader[34]));
  for (int i = 1; i < n; ++i) {
    std::uint8_t header[16];
    if (std::fseek(s.modem.file, offset, SEEK_SET) != 0 || std::fread(header, 1, 16, s.modem.file) != 16)
      return ecReadBeyondEof;
    offset += 16 + long(le32(header));
  }
  return std::fseek(s.modem.file, offset, SEEK_SET) == 0 ? 0 : ecReadBeyondEof;
}

int ReadPageHeader(TFaxSession& s) {
  if (std::fread(s.modem.pageHeader.data(), 1, 16, s.modem.file) != 16) return ecReadBeyondEof;
  const int flags = s.modem.pageHeader[4];
  s.modem.lengthWords = (flags & pfLengthWords) != 0;
  s.modem.previousResolution = s.modem.pageResolution;
  s.modem.pageResolution = (flags & pfHighRes) ? '1' : '0';
  return 0;
}

int NextPage(TFaxSession& s) {
  TFaxCommon& c = s.common;
  if (c.coverInProgress) {
    if (s.modem.coverIsApf) {
      std::string name = c.faxFile;
      const int rc = OpenFaxFile(s, name);
      if (rc != 0) return rc;
    } else {
      CloseCoverText(s);
    }
    c.coverInProgress = false;
    c.coverFile.clear();
  } else {
    ++c.currentPage;
    c.bytesDone = 0;
  }
  const int rc = LocatePage(s, c.currentPage);
  return rc != 0 ? rc : ReadPageHeader(s);
}

void RememberSentPage(TFaxSession& s) {
  const TFaxCommon& c = s.common;
  s.sentPage = c.currentPage;
  s.sentCover = c.coverInProgress ? c.coverFile : std::string();
}

int ReturnToSentPage(TFaxSession& s) {
  TFaxCommon& c = s.common;
  c.bytesDone = 0;
  c.currentPage = s.sentPage;
  if (s.sentCover.empty()) {
    const int rc = LocatePage(s, c.currentPage);
    return rc != 0 ? rc : ReadPageHeader(s);
  }
  CloseCoverText(s);  // the cover state opens it anew
  c.coverFile = s.sentCover;
  c.coverInProgress = true;
  return 0;
}

int OpenCover(TFaxSession& s) {
  if (!s.modem.coverIsApf) {
    CloseCoverText(s);
    s.coverText = std::fopen(s.common.coverFile.c_str(), "rb");
    if (!s.coverText) return s.common.coverFile.empty() ? ecFileNotFound : ioError();
    s.coverTextLength = s.coverTextPos = 0;
    s.coverTextEnd = s.afterCR = false;
    const TEnhTextFonts& enh = s.enhText;
    return s.coverFont.load(enh.enabled ? &enh.cover : nullptr, 48, s.modem.pageResolution == '1');
  }
  std::string name = s.common.coverFile;
  int rc = OpenFaxFile(s, name);
  if (rc == 0) rc = LocatePage(s, 1);
  if (rc == 0) rc = ReadPageHeader(s);
  return rc;
}

int PutCodedLine(TFaxSession& s, const std::uint8_t* data, std::size_t length);

static HeaderMacroValues headerValues(const TFaxSession& s) {
  const TFaxCommon& c = s.common;
  HeaderMacroValues v;
  v.date = currentDateText();
  v.time = currentTimeText();
  v.stationId = c.stationId;
  v.sender = c.headerSender;
  v.recipient = c.headerRecipient;
  v.title = c.headerTitle;
  v.pageTotal = c.pageTotal + c.coverCount;
  v.pageNumber = headerPageNumber(c.currentPage, c.coverCount, c.coverInProgress);
  return v;
}

static int PutTextLine(TFaxSession& s, TLineFont& font, const std::string& text) {
  TLineCoding coding;
  coding.pageWidth = (s.modem.pageHeader[4] & pfWide) ? 2048 : 1728;
  std::uint8_t coded[kLineBufferSize];
  return font.drawLine(text, [&](const std::uint8_t* raster) {
    return PutCodedLine(s, coded, codeRasterLine(raster, coding, coded));
  });
}

void CloseCoverText(TFaxSession& s) {
  if (s.coverText) std::fclose(s.coverText);
  s.coverText = nullptr;
}

namespace {
// The next line of a text cover: lines end at CR or LF (an LF right after a
// CR belongs to it); a Ctrl-Z closing a 4096-byte read ends the text.
bool readCoverLine(TFaxSession& s, std::string& line) {
  line.clear();
  bool any = false;
  for (;;) {
    if (s.coverTextPos >= s.coverTextLength) {
      if (s.coverTextEnd || !s.coverText) return any;
      s.coverTextLength = int(std::fread(s.coverBuffer.data(), 1, s.coverBuffer.size(), s.coverText));
      s.coverTextPos = 0;
      if (s.coverTextLength > 0 && s.coverBuffer[std::size_t(s.coverTextLength - 1)] == 0x1A) {
        --s.coverTextLength;
        s.coverTextEnd = true;
      }
      if (s.coverTextLength <= 0) {
        s.coverTextEnd = true;
        return any;
      }
    }
    const char c = char(s.coverBuffer[std::size_t(s.coverTextPos++)]);
    if (c == '\n' && s.afterCR) {  // the LF of a CR LF
      s.afterCR = false;
      continue;
    }
    s.afterCR = c == '\r';
    if (c == '\r' || c == '\n') return true;
    line += c;
    any = true;
  }
}
}  // namespace

int SendCoverLines(TFaxSession& s) {
  std::string line;
  while (port(s).OutBuffFree() > 4096) {
    if (!readCoverLine(s, line)) {
      // The end of the text ends the page.
      std::uint8_t codes[16];
      const std::size_t length = buildPageEndCodes(codes);
      int rc = PutEscaped(s, codes, length);
      const long pad = long(s.modem.params.minLineBytes) - long(length);
      static const std::uint8_t zeros[8192] = {};
      if (rc == 0 && pad > 0) rc = port(s).PutBlock(zeros, std::size_t(pad));
      return rc != 0 ? rc : 1;
    }
    const int rc = PutTextLine(s, s.coverFont, expandHeaderMacros(line, headerValues(s)));
    if (rc != 0) return rc;
  }
  return 0;
}

int PutEscaped(TFaxSession& s, const std::uint8_t* data, std::size_t length) {
  auto& buf = s.modem.escapeBuffer;
  std::size_t fill = 0;
  for (std::size_t i = 0; i < length; ++i) {
    buf[fill++] = data[i];
    if (data[i] == kDLE) buf[fill++] = kDLE;
    if (fill >= buf.size() - 1) {
      const int rc = port(s).PutBlock(buf.data(), fill);
      if (rc != 0) return rc;
      fill = 0;
    }
  }
  return fill ? port(s).PutBlock(buf.data(), fill) : 0;
}

int PutCodedLine(TFaxSession& s, const std::uint8_t* data, std::size_t length) {
  int rc = PutEscaped(s, data, length);
  const std::size_t minimum = std::size_t(s.modem.params.minLineBytes);
  if (rc == 0 && length < minimum) {
    static const std::uint8_t zeros[8192] = {};
    rc = port(s).PutBlock(zeros, std::min<std::size_t>(minimum - length, sizeof zeros));
  }
  s.common.bytesDone += long(std::max(length, minimum));
  return rc;
}

int PutBlankLines(TFaxSession& s, int count) {
  // EOL, white make-up 1728, white terminating 0; padded to the minimum.
  std::uint8_t line[8192 + 6] = {0x00, 0x80, 0xB2, 0x59, 0x01, 0x00};
  std::size_t length = 6;
  if (s.modem.params.minLineBytes >= 7) length = 6 + std::size_t(s.modem.params.minLineBytes - 5);
  length = std::min(length, sizeof line);
  for (int i = 0; i < count; ++i) {
    const int rc = PutEscaped(s, line, length);
    if (rc != 0) return rc;
  }
  return 0;
}

int SendPageHeaderLine(TFaxSession& s) {
  static const std::uint8_t zeros[8192] = {};
  auto fill = [&]() {
    const long room = long(s.bufferMinimum) - long(port(s).OutBuffUsed());
    return room > 0 ? port(s).PutBlock(zeros, std::min<std::size_t>(std::size_t(room), sizeof zeros)) : 0;
  };
  TLineFont font;
  int rc = font.load(s.enhText.enabled ? &s.enhText.header : nullptr, 16, s.modem.pageResolution == '1');
  if (rc != 0) return rc;
  rc = PutBlankLines(s, 8);
  if (rc == 0 && !s.headerLine.empty()) {
    const std::string text = expandHeaderMacros(s.headerLine, headerValues(s));
    rc = fill();
    if (rc == 0) rc = PutTextLine(s, font, text);
  }
  if (rc == 0) rc = fill();
  return rc;
}

int WritePageData(TFaxSession& s) {
  TFaxCommon& c = s.common;
  auto& buf = s.modem.dataBuffer;
  for (int block = 0; block < s.maxSendCount; ++block) {
    if (port(s).OutBuffUsed() > std::size_t(s.bufferMinimum) || port(s).OutBuffFree() < 4096) return 0;
    if (c.bytesDone >= c.pageLength) return 1;
    std::size_t length = 0;
    if (s.modem.lengthWords) {
      std::uint8_t word[2];
      if (std::fread(word, 1, 2, s.modem.file) != 2) {
        return ecReadBeyondEof;
      }
      const std::size_t declared = std::size_t(word[0] | word[1] << 8);
      const std::size_t l = std::min<std::size_t>(declared, 4096);
      if (std::fread(buf.data(), 1, l, s.modem.file) != l) {
        return ecReadBeyondEof;
      }
      length = l;
      const std::size_t minimum = std::size_t(s.modem.params.minLineBytes);
      if (length < minimum) {
        std::fill(buf.begin() + long(length), buf.begin() + long(minimum), 0);
        length = minimum;
      }
      c.bytesDone += long(l) + 2;
    } else {
      // Read no further than the page's own image data.
      const std::size_t want = std::min<std::size_t>(4096, std::size_t(c.pageLength - c.bytesDone));
      length = std::fread(buf.data(), 1, want, s.modem.file);
      if (length == 0) {
        return ecReadBeyondEof;
      }
      c.bytesDone += long(length);
    }
    s.modem.bytesRead = long(length);
    const int rc = PutEscaped(s, buf.data(), length);
    if (rc != 0) return rc;
  }
  return 0;
}

int CreateReceivedFile(TFaxSession& s) {
  TFaxCommon& c = s.common;
  c.currentPage = 1;
  auto& h = s.modem.fileHeader;
  h.fill(0);
  std::memcpy(h.data(), kSignature, 6);
  put32(&h[6], dosDateTime());
  setSenderId(h, c.remoteId);
  put32(&h[34], 64);
  c.faxFile = c.sink ? c.sink->fileName() : std::string();
  CloseFaxFile(s);
  if (c.faxFile.empty()) {
    c.error = ecFileNotFound;
    return c.error;
  }
  s.modem.file = std::fopen(c.faxFile.c_str(), "w+b");
  if (!s.modem.file || std::fwrite(h.data(), 1, 64, s.modem.file) != 64) {
    c.error = s.modem.file ? ecDeviceWriteError : ioError();
    CloseFaxFile(s);
    return c.error;
  }
  std::fflush(s.modem.file);
  return 0;
}

int WritePageHeader(TFaxSession& s) {
  auto& p = s.modem.pageHeader;
  p.fill(0);
  p[4] = std::uint8_t((s.modem.params.sessionFine ? pfHighRes : 0) | (s.modem.params.sessionWide ? pfWide : 0));
  if (std::fseek(s.modem.file, 0, SEEK_END) != 0) return ioError();
  if (std::fwrite(p.data(), 1, 16, s.modem.file) != 16) return ecDeviceWriteError;
  s.pageInProgress = true;
  s.modem.dataCount = 0;
  return 0;
}

namespace {
int flushData(TFaxSession& s) {
  const std::size_t n = std::size_t(s.modem.dataCount);
  s.modem.dataCount = 0;
  if (n == 0) return 0;
  const std::size_t written = std::fwrite(s.modem.dataBuffer.data(), 1, n, s.modem.file);
  if (written != n) return ferror(s.modem.file) && errno != 0 ? ioError() : ecDeviceWriteError;
  return 0;
}

std::uint8_t reverseBits(std::uint8_t b) {
  b = std::uint8_t((b & 0xF0) >> 4 | (b & 0x0F) << 4);
  b = std::uint8_t((b & 0xCC) >> 2 | (b & 0x33) << 2);
  return std::uint8_t((b & 0xAA) >> 1 | (b & 0x55) << 1);
}
}  // namespace

int StorePageData(TFaxSession& s) {
  TFaxCommon& c = s.common;
  c.error = 0;
  const bool reverse = c.faxClass == fcClass2;
  auto store = [&](std::uint8_t b) -> int {
    s.modem.dataBuffer[std::size_t(s.modem.dataCount++)] = reverse ? reverseBits(b) : b;
    ++c.bytesDone;
    if (s.modem.dataCount == int(s.modem.dataBuffer.size())) return flushData(s);
    return 0;
  };
  for (int i = 0; i < 10000; ++i) {
    std::uint8_t b = 0;
    if (port(s).GetChar(b) != 0) {
      armReplyTrigger(s, s.modem.replyTimeout);
      return 0;
    }
    int rc = 0;
    if (s.lastByte == kDLE) {
      s.lastByte = 255;
      if (b == kETX) {
        rc = flushData(s);
        if (rc != 0) {
          setError(s, rc);
          return rc;
        }
        return 1;
      }
      rc = store(b);  // DLE DLE is one DLE; a lone DLE before data is dropped
    } else if (b == kDLE) {
      s.lastByte = kDLE;
    } else {
      rc = store(b);
    }
    if (rc != 0) {
      setError(s, rc);
      return rc;
    }
  }
  return 0;
}

int FinishPage(TFaxSession& s) {
  TFaxCommon& c = s.common;
  std::FILE* f = s.modem.file;
  if (!f) return ecFileNotOpen;
  int rc = flushData(s);
  if (rc != 0) return rc;
  auto& h = s.modem.fileHeader;
  const int count = (h[32] | h[33] << 8) + 1;
  h[32] = std::uint8_t(count);
  h[33] = std::uint8_t(count >> 8);
  const std::size_t n = std::min<std::size_t>(20, c.remoteId.size());
  for (std::size_t i = 0; i < n; ++i) h[11 + i] = std::uint8_t(c.remoteId[i]);
  if (h[10] < n) h[10] = std::uint8_t(n);
  put32(&h[6], dosDateTime());
  if (std::fseek(f, 0, SEEK_SET) != 0) return ioError();
  if (std::fwrite(h.data(), 1, 64, f) != 64) return ecDeviceWriteError;
  put32(&s.modem.pageHeader[0], std::uint32_t(c.bytesDone));
  rc = LocatePage(s, count);  // the page just counted
  if (rc != 0) return rc;
  if (std::fwrite(s.modem.pageHeader.data(), 1, 16, f) != 16) return ecDeviceWriteError;
  if (std::fseek(f, 0, SEEK_END) != 0) return ioError();
  std::fflush(f);
  s.pageInProgress = false;
  return 0;
}

int DiscardPage(TFaxSession& s) {
  std::FILE* f = s.modem.file;
  if (!f) return ecFileNotOpen;
  s.modem.dataCount = 0;
  // The page's header lies after every counted page.
  const int count = ApfPageCount(s);
  auto& h = s.modem.fileHeader;
  const int saved = count;
  h[32] = std::uint8_t(count + 1);
  h[33] = std::uint8_t((count + 1) >> 8);
  int rc = LocatePage(s, count + 1);
  h[32] = std::uint8_t(saved);
  h[33] = std::uint8_t(saved >> 8);
  if (rc != 0) return rc;
  const long at = std::ftell(f);
  std::fflush(f);
  if (ftruncate(fileno(f), at) != 0) return ioError();
  std::fseek(f, 0, SEEK_END);
  s.pageInProgress = false;
  return 0;
}

void CloseReceivedFile(TFaxSession& s) { CloseFaxFile(s); }

}  // namespace qvx
