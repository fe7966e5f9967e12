/*
 * Moves page data between fax files and the modem. On sending, OpenFaxFile, LocatePage and
 * NextPage choose the page, and a cover comes from an APF file or from a text file drawn line by
 * line in a font. The header line is drawn with its macros expanded, and WritePageData streams the
 * page; all output passes through PutEscaped, which doubles DLE bytes. RememberSentPage and
 * ReturnToSentPage let a page be sent again. On receiving, CreateReceivedFile, WritePageHeader,
 * StorePageData, then FinishPage or DiscardPage build the file page by page.
 */
#include "faxengine/PageData.h"

#include <algorithm>
#include <cerrno>

#include "common/ErrorTexts.h"
#include "faxengine/EngineCore.h"
#include "faxengine/FaxCodes.h"
#include "faxengine/HeaderMacros.h"
#include "faxengine/T30Frames.h"
#include "faximage/T4Encoder.h"
#include "serial/Dispatcher.h"

namespace qvx {

namespace {
TQvxDispatcher& port(TFaxSession& s) { return *s.common.dispatcher; }
int ioError() { return ioErrorFromErrno(errno); }
}  // namespace

// The resolution is stored as the character '1' for fine and '0' for normal.
bool pageFine(const TFaxSession& s) { return s.modem.pageResolution == '1'; }
bool pageWide(const TFaxSession& s) { return (s.modem.pageHeader.flags & pfWide) != 0; }

bool remoteTakesPage(const TFaxSession& s) {
  // The page can go unless it needs fine or wide support the remote did not offer.
  return !(pageFine(s) && !s.modem.params.remoteFine) && !(pageWide(s) && !s.modem.params.remoteWide);
}

int OpenFaxFile(TFaxSession& s, std::string& name) {
  const std::size_t slash = name.find_last_of("/\\");
  // Only a dot after the last slash counts, so "out.d/fax" still gets "." plus fileExt appended.
  const std::size_t dot = name.find('.', slash == std::string::npos ? 0 : slash + 1);
  if (dot == std::string::npos && !s.common.fileExt.empty()) name += "." + s.common.fileExt;
  // Any file already open is closed before the new one is opened.
  CloseFaxFile(s);
  return s.modem.fax.open(name);
}

void CloseFaxFile(TFaxSession& s) { s.modem.fax.close(); }

int ApfPageCount(const TFaxSession& s) { return s.modem.fax.header().pageCount; }

int LocatePage(TFaxSession& s, int n) {
  if (!s.modem.fax.isOpen()) return ecFileNotOpen;
  // Pages are numbered from 1 up to the file's page count.
  if (n < 1 || n > ApfPageCount(s)) return ecReadBeyondEof;
  const int rc = s.modem.fax.startPage(n, s.modem.pageHeader);
  if (rc != 0) return rc;
  const int flags = s.modem.pageHeader.flags;
  s.modem.lengthWords = (flags & pfLengthWords) != 0;
  // The outgoing page's resolution is kept before the new page's one replaces it.
  s.modem.previousResolution = s.modem.pageResolution;
  s.modem.pageResolution = (flags & pfHighRes) ? '1' : '0';
  return 0;
}

int NextPage(TFaxSession& s) {
  TFaxCommon& c = s.common;
  // Leaving a cover does not advance currentPage, so the page located next is the one that was
  // current during the cover; an APF cover first reopens the fax file itself.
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
  return LocatePage(s, c.currentPage);
}

void RememberSentPage(TFaxSession& s) {
  const TFaxCommon& c = s.common;
  s.sentPage = c.currentPage;
  // A cover's file name is remembered too, so that a resend returns to the cover rather than to a
  // fax page.
  s.sentCover = c.coverInProgress ? c.coverFile : std::string();
}

int ReturnToSentPage(TFaxSession& s) {
  TFaxCommon& c = s.common;
  c.bytesDone = 0;
  c.currentPage = s.sentPage;
  if (s.sentCover.empty()) return LocatePage(s, c.currentPage);
  // For a cover, the text file is closed and coverInProgress is set, and the cover state reopens
  // the file from its start.
  CloseCoverText(s);  // the cover state opens it anew
  c.coverFile = s.sentCover;
  c.coverInProgress = true;
  return 0;
}

int OpenCover(TFaxSession& s) {
  if (!s.modem.coverIsApf) {
    CloseCoverText(s);
    s.coverText = std::fopen(s.common.coverFile.c_str(), "rb");
    // An empty cover name gives ecFileNotFound; any other open failure is mapped from errno.
    if (!s.coverText) return s.common.coverFile.empty() ? ecFileNotFound : ioError();
    s.coverTextLength = s.coverTextPos = 0;
    s.coverTextEnd = s.afterCR = false;
    const TEnhTextFonts& enh = s.enhText;
    return s.coverFont.load(enh.enabled ? &enh.cover : nullptr, 48, s.modem.pageResolution == '1');
  }
  std::string name = s.common.coverFile;
  const int rc = OpenFaxFile(s, name);
  // An APF cover replaces the open fax file and starts at its page 1.
  return rc != 0 ? rc : LocatePage(s, 1);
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
  // The total printed for $N counts cover pages as well, so 3 pages with 1 cover give 4.
  v.pageTotal = c.pageTotal + c.coverCount;
  v.pageNumber = headerPageNumber(c.currentPage, c.coverCount, c.coverInProgress);
  return v;
}

static int PutTextLine(TFaxSession& s, TLineFont& font, const std::string& text) {
  TLineCoding coding;
  coding.pageWidth = pageWidthForFlags(s.modem.pageHeader.flags);
  std::uint8_t coded[kLineBufferSize];
  // drawLine calls the lambda once for each raster line of the text, and each line is coded and
  // sent through PutCodedLine.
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
      // A Ctrl-Z as the last byte of a read is dropped and marks the end of the text.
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
    // The afterCR flag survives between reads, so a CR LF split across two buffers still counts as
    // one line end.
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

// Returns 0 when the output buffer has 4096 bytes free or fewer (call again), 1 once the page-end
// codes are sent, and an error otherwise.
int SendCoverLines(TFaxSession& s) {
  std::string line;
  while (port(s).OutBuffFree() > 4096) {
    if (!readCoverLine(s, line)) {
      // The end of the text ends the page.
      std::uint8_t codes[16];
      const std::size_t length = buildPageEndCodes(codes);
      int rc = PutEscaped(s, codes, length);
      // The page-end codes are zero-padded up to the line minimum in the same way as a coded line.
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
    // Flushing one byte short of full leaves room for the doubled DLE the next input byte may add.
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
  // A line shorter than minLineBytes is padded with zeros, and bytesDone counts the padded length:
  // 5 coded bytes with a minimum of 10 add 5 zeros and count 10.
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
    // Tops the output buffer up to bufferMinimum with zeros: a minimum of 2000 with 500 bytes used
    // writes 1500 zeros.
    const long room = long(s.bufferMinimum) - long(port(s).OutBuffUsed());
    return room > 0 ? port(s).PutBlock(zeros, std::min<std::size_t>(std::size_t(room), sizeof zeros)) : 0;
  };
  TLineFont font;
  int rc = font.load(s.enhText.enabled ? &s.enhText.header : nullptr, 16, s.modem.pageResolution == '1');
  if (rc != 0) return rc;
  // Eight blank lines always precede the header text, which is drawn only when headerLine is set.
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
    // Stops with 0, to be called again, once the buffer holds more than bufferMinimum or has less
    // than 4096 bytes free; each call writes at most maxSendCount pieces.
    if (port(s).OutBuffUsed() > std::size_t(s.bufferMinimum) || port(s).OutBuffFree() < 4096) return 0;
    // A result of 1 tells the caller that the whole page length has been sent.
    if (c.bytesDone >= c.pageLength) return 1;
    // A line record (its length capped at 4096) or a block of the page's
    // data, never past its image length.
    const std::uint32_t before = s.modem.fax.pageBytesRead();
    std::size_t length = 0;
    const int read = s.modem.fax.readPiece(buf.data(), length);
    if (read != 0) return read;
    const std::uint32_t used = s.modem.fax.pageBytesRead() - before;
    // A read that consumed nothing ends the page with ecReadBeyondEof.
    if (used == 0) return ecReadBeyondEof;
    c.bytesDone += long(used);
    const std::size_t minimum = std::size_t(s.modem.params.minLineBytes);
    // Pages stored with length words get their short lines zero-padded to the minimum here, since
    // these bytes do not pass through PutCodedLine.
    if (s.modem.lengthWords && length < minimum) {
      std::fill(buf.begin() + long(length), buf.begin() + long(minimum), 0);
      length = minimum;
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
  // The name comes from the component's fileName answer; no sink or an empty name gives
  // ecFileNotFound.
  c.faxFile = c.sink ? c.sink->fileName() : std::string();
  CloseReceivedFile(s);
  TApfWriter& file = s.modem.received;
  int rc = c.faxFile.empty() ? ecFileNotFound : file.create(c.faxFile, TBufferedWriter::writeInPlace);
  if (rc == 0) {
    file.setSenderId(c.remoteId);
    rc = file.commit();
    // A file whose first commit fails is closed again, and the error is kept in c.error.
    if (rc != 0) file.close();
  }
  if (rc != 0) c.error = rc;
  return rc;
}

int WritePageHeader(TFaxSession& s) {
  const T30Params& p = s.modem.params;
  // The page flags follow the negotiated session, fine and wide, and not any setting of the local
  // page.
  const int rc = s.modem.received.beginPage(std::uint16_t((p.sessionFine ? pfHighRes : 0) | (p.sessionWide ? pfWide : 0)));
  if (rc != 0) return rc;
  s.pageInProgress = true;
  return 0;
}

namespace {
std::uint8_t reverseBits(std::uint8_t b) {
  b = std::uint8_t((b & 0xF0) >> 4 | (b & 0x0F) << 4);
  b = std::uint8_t((b & 0xCC) >> 2 | (b & 0x33) << 2);
  return std::uint8_t((b & 0xAA) >> 1 | (b & 0x55) << 1);
}
}  // namespace

int StorePageData(TFaxSession& s) {
  TFaxCommon& c = s.common;
  c.error = 0;
  // Class 2 data arrives in the opposite bit order and is reversed byte by byte, so 0x01 is stored
  // as 0x80.
  const bool reverse = c.faxClass == fcClass2;
  // Bytes are gathered and handed to the writer, which writes the file in
  // 4096-byte blocks.
  auto& buf = s.modem.dataBuffer;
  std::size_t count = 0;
  auto flush = [&]() {
    const int rc = count ? s.modem.received.writeData(buf.data(), count) : 0;
    count = 0;
    return rc;
  };
  int result = 0;
  // A call handles at most 10000 bytes, which leaves the rest for later calls.
  for (int i = 0; i < 10000 && result == 0; ++i) {
    std::uint8_t b = 0;
    // With no byte waiting, the reply timer is re-armed and the call returns what it has gathered.
    if (port(s).GetChar(b) != 0) {
      armReplyTrigger(s, s.modem.replyTimeout);
      break;
    }
    // lastByte keeps a pending DLE between calls, so a DLE ETX split across two reads still ends
    // the page.
    if (s.lastByte == kDLE) {
      s.lastByte = 255;
      if (b == kETX) {
        result = 1;
        break;
      }
      // DLE DLE is one DLE; a lone DLE before data is dropped.
    } else if (b == kDLE) {
      s.lastByte = kDLE;
      continue;
    }
    buf[count++] = reverse ? reverseBits(b) : b;
    ++c.bytesDone;
    // A full buffer is handed to the writer at once; an error stops the loop through result.
    if (count == buf.size()) result = flush();
  }
  const int rc = flush();
  // A write error or a negative result is recorded through setError and returned; otherwise the
  // result is 1 at DLE ETX and 0 when more data is to come.
  if (rc != 0 || result < 0) {
    setError(s, rc != 0 ? rc : result);
    return c.error;
  }
  return result;
}

int FinishPage(TFaxSession& s) {
  TFaxCommon& c = s.common;
  TApfWriter& file = s.modem.received;
  if (!file.isOpen()) return ecFileNotOpen;
  // A remote identifier known by now names the sender; none keeps the one
  // the file was made with.
  if (!c.remoteId.empty()) file.setSenderId(c.remoteId);
  // The page is closed and then committed, and pageInProgress clears only if both succeed.
  int rc = file.endPage();
  if (rc == 0) rc = file.commit();
  if (rc != 0) return rc;
  s.pageInProgress = false;
  return 0;
}

int DiscardPage(TFaxSession& s) {
  if (!s.modem.received.isOpen()) return ecFileNotOpen;
  // The partly written page is dropped, and only on success is the page no longer marked in
  // progress.
  const int rc = s.modem.received.discardPage();
  if (rc != 0) return rc;
  s.pageInProgress = false;
  return 0;
}

void CloseReceivedFile(TFaxSession& s) {
  if (s.modem.received.isOpen()) s.modem.received.close();
}

}  // namespace qvx
