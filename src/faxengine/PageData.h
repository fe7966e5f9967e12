#pragma once
// Page data under the state machines: the line discipline. Pages of an APF
// fax file are read through the fax image library's reader and put on the
// line (DLE doubling, minimum line length, blank lines, the page header
// line); received page data is unescaped (and bit-reversed in Class 2) and
// stored through its writer, which keeps the file's headers right.
#include <string>
#include <string_view>

#include "faxengine/EngineRecords.h"

namespace qvx {

// --- sending -------------------------------------------------------------------
// The page about to be sent is fine (page resolution "1") or wide (pfWide).
bool pageFine(const TFaxSession& s);
bool pageWide(const TFaxSession& s);
// The remote's capabilities (from its DIS or parameter report) allow the page.
bool remoteTakesPage(const TFaxSession& s);
// Opens a fax file read-only (adds "." + the file extension when the name has
// none) and checks its signature: 0, a negated I/O code, or -8001.
int OpenFaxFile(TFaxSession& s, std::string& name);
void CloseFaxFile(TFaxSession& s);
int ApfPageCount(const TFaxSession& s);
// Goes to page n (n from 1, -100 outside the page count) and reads its
// header: sets the length-words flag and the page resolution characters.
// 0 or an error.
int LocatePage(TFaxSession& s, int n);
// After a page was sent and more follow: leaves the cover or steps to the
// next page and reads its header. 0 or an error.
int NextPage(TFaxSession& s);
// Remembers the page just sent (the cover or a page of the fax file), before
// NextPage moves on, so that a page the modem asks to resend can be found.
void RememberSentPage(TFaxSession& s);
// Goes back to the remembered page for sending it again: the cover is opened
// anew by the cover state, a fax page is located and its header read. 0 or
// an error.
int ReturnToSentPage(TFaxSession& s);
// Opens the cover: an APF cover's first page, or a text cover's reader and
// its font (the standard built-in font, or the prepared Qt font with
// enhanced text). 0 or an error (-8052, -8055 ...).
int OpenCover(TFaxSession& s);
void CloseCoverText(TFaxSession& s);
// Renders and puts text cover lines while the output buffer has room: 1 at
// the end of the text (the page end codes are out), 0 when more is to come,
// or an error.
int SendCoverLines(TFaxSession& s);

// Puts bytes with every DLE doubled; 0 or the port's error.
int PutEscaped(TFaxSession& s, const std::uint8_t* data, std::size_t length);
// Puts a coded line padded with zeros to the minimum line bytes.
int PutCodedLine(TFaxSession& s, const std::uint8_t* data, std::size_t length);
// Puts `count` blank (all-white) coded lines.
int PutBlankLines(TFaxSession& s, int count);
// The page header line: 8 blank lines, then the expanded `HeaderLine` in the
// small built-in font (or the prepared Qt header font with enhanced text),
// with zero fill up to `BufferMinimum` around it. 0 or an error.
int SendPageHeaderLine(TFaxSession& s);
// Writes page data while the output buffer has room: 1 when the page is
// complete (the caller ends it), 0 when more is to come, or an error.
int WritePageData(TFaxSession& s);

// --- receiving -----------------------------------------------------------------
// Creates the received file named by the component; 0 or the error.
int CreateReceivedFile(TFaxSession& s);
// Starts a new page at the end of the file (image length 0 for now).
int WritePageHeader(TFaxSession& s);
// Stores waiting page data; returns 1 when the page's DLE ETX arrived, 0 when
// more is to come, or a negative error.
int StorePageData(TFaxSession& s);
// Counts the page and rewrites the file header and the page's header.
int FinishPage(TFaxSession& s);
// Cuts the current page off the file again.
int DiscardPage(TFaxSession& s);
// Closes the received file, keeping the pages finished so far.
void CloseReceivedFile(TFaxSession& s);

}  // namespace qvx
