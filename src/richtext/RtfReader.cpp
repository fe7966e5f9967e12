// The RTF reader: a byte scanner feeding a stack of group states. Text goes
// through a QTextCursor into the document, one run per character format;
// a paragraph's format is set when its \par arrives, as RTF wants.
#include <QBuffer>
#include <QImageReader>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <algorithm>
#include <map>
#include <vector>

#include "richtext/MergeFields.h"
#include "richtext/Rtf.h"

namespace qvx {
namespace {

// Lengths beyond 22 inches and font sizes beyond 1638 points are cut back:
// no paper needs more, and they keep hostile files from making huge layouts.
constexpr int kMaxTwips = 22 * 1440;
constexpr int kMaxHalfPoints = 2 * 1638;

// Symmetric, since indents may be negative; lengths that must not be negative are clamped from 0
// instead.
int clampTwips(int twips) { return std::clamp(twips, -kMaxTwips, kMaxTwips); }

// Where the current group's text and words go; each group starts with its parent's destination.
enum class Dest {
  Text,          // the document's text
  Skip,          // a group whose content is ignored
  FontTable,
  ColorTable,
  Picture,
  FieldInstruction,
  FieldResult,   // text, inside a field
  ShapeSearch,   // a drawing shape: only its pictures count
};

// Copied into each group and restored when it closes; its equality decides where one run of text
// ends and the next begins.
struct CharState {
  int font = -1;  // index into the font table; -1 is the default font
  int halfPoints = 24;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strike = false;
  bool hidden = false;
  int vertical = 0;  // 0 normal, 1 superscript, 2 subscript
  int foreground = 0;  // colour table index; 0 is automatic
  int background = 0;
  bool operator==(const CharState&) const = default;
};

// Carried from group to group like CharState; tab stops accumulate until \pard clears them.
struct ParState {
  int left = 0;
  int right = 0;
  int first = 0;  // relative to left, as \fi
  int before = 0;
  int after = 0;
  int lineSpacing = 0;
  bool lineMultiple = false;
  Qt::Alignment alignment = Qt::AlignLeft;
  bool pageBreak = false;
  QList<QTextOption::Tab> tabs;
  // Set by \tqr, \tqc or \tqdec and used by the next \tx or \tb only, which then resets it to a
  // left tab.
  QTextOption::TabType nextTabType = QTextOption::LeftTab;
};

struct GroupState {
  Dest dest = Dest::Text;
  CharState chr;
  ParState par;
  int uc = 1;  // characters that stand in for each \uN
  // Inherited by nested groups, so the \fldinst and \fldrslt groups inside a \field group find
  // their field.
  int field = -1;  // index of the field whose group this is in
  int picture = -1;  // index of the picture being read
};

struct Font {
  QString name;
  int codePage = 0;  // 0: the document's
};

struct Field {
  QString instruction;
  bool inInstruction = false;
  // Set only when the instruction parses as a merge field, which beginFieldResult checks when the
  // result begins.
  std::optional<TMergeField> merge;
  QTextCharFormat mergeFormat;  // carries the field's id once the result starts
};

struct Picture {
  QByteArray data;
  // Hex data may arrive in pieces: hexHigh says whether the next digit is a high nibble, and
  // nibble keeps that digit until its partner comes.
  bool hexHigh = true;
  int nibble = 0;
  QByteArray type;  // "png", "jpeg" or empty for kinds we do not read
  int pixelWidth = 0;
  int pixelHeight = 0;
  int goalWidth = 0;
  int goalHeight = 0;
  int scaleX = 100;
  int scaleY = 100;
};

// A font's \fcharset becomes a code page through this table; a charset not listed gives 0, which
// currentCodePage treats as the document's code page.
int codePageOfCharset(int charset) {
  static const std::map<int, int> kPages = {
      {77, 10000}, {128, 932},  {129, 949},  {130, 1361}, {134, 936}, {136, 950},  {161, 1253}, {162, 1254},
      {163, 1258}, {177, 1255}, {178, 1256}, {186, 1257}, {204, 1251}, {222, 874}, {238, 1250}, {254, 437},
      {255, 850}};
  auto it = kPages.find(charset);
  return it == kPages.end() ? 0 : it->second;
}

QByteArray codecName(int codePage) {
  switch (codePage) {
    case 932: return "Shift_JIS";
    case 936: return "GBK";
    case 949: return "windows-949";
    case 950: return "Big5";
    case 437: return "IBM437";
    case 850: return "IBM850";
    case 10000: return "macintosh";
    case 65001: return "UTF-8";
    // Other code pages are named in the windows-N form, so 1251 gives windows-1251; a name the
    // decoder does not know makes an invalid decoder, which the callers replace by Latin-1.
    default: return "windows-" + QByteArray::number(codePage);
  }
}

// Which control words open destinations we do not show. Unknown words are
// ignored and their groups read as text, as RTF asks; these would put
// tables, metadata or page furniture into the text.
bool isSkippedDestination(const QByteArray& word) {
  static const char* const kSkipped[] = {
      "stylesheet", "info",        "header",     "headerl",   "headerr",        "headerf",   "footer",
      "footerl",    "footerr",     "footerf",    "footnote",  "annotation",     "atnid",     "atnauthor",
      "pn",         "pntext",      "pntxta",     "pntxtb",    "listtext",       "listtable", "listoverridetable",
      "revtbl",     "rsidtbl",     "xmlnstbl",   "filetbl",   "object",         "objdata",   "nonshppict",
      "shprslt",    "template",    "txe",        "xe",        "tc",             "bkmkstart", "bkmkend",
      "datafield",  "themedata",   "colorschememapping", "latentstyles", "userprops", "docvar", "private",
      "fonttbl_",   "pgdsctbl",    "generator",  "ftnsep",    "ftnsepc",        "ftncn",     "aftnsep",
      "aftnsepc",   "aftncn",      "background", "mmathPr",   "pgptbl",         "protusertbl"};
  for (const char* name : kSkipped)
    if (word == name) return true;
  return false;
}

// Reads one RTF text into a document in a single pass; run drives every other member.
class Reader {
 public:
  Reader(const QByteArray& rtf, QTextDocument& document, TPageLayout* page)
      : in_(rtf), doc_(document), page_(page), cursor_(&document) {}

  void run();

 private:
  [[noreturn]] void fail(const QString& what) const {
    throw ERtfError(QStringLiteral("damaged RTF at byte %1: %2").arg(pos_).arg(what).toStdString());
  }
  GroupState& state() { return stack_.back(); }

  void openGroup();
  void closeGroup();
  void controlWord(const QByteArray& word, bool hasParam, int param);
  void controlSymbol(char symbol);
  void destination(Dest dest) { state().dest = dest; }
  bool destinationWord(const QByteArray& word);
  void charWord(const QByteArray& word, bool hasParam, int param);
  bool parWord(const QByteArray& word, bool hasParam, int param);

  // Text into the current destination.
  void textByte(char byte);
  void codePageByte(uchar byte);
  void text(const QString& s);
  void endFontEntry();
  void flushFontBytes();
  void flushBytes();
  void flushText();
  int currentCodePage() const;

  // The body.
  void ensureParagraph();
  void endParagraph();
  void pageBreak();
  QTextCharFormat charFormat(const CharState& chr) const;
  QTextBlockFormat blockFormat(const ParState& par) const;
  void endPicture(const Picture& picture);
  void beginFieldResult();

  bool skipping() const {
    const Dest d = stack_.back().dest;
    return d == Dest::Skip || d == Dest::ShapeSearch;
  }

  // Held by reference, so the RTF bytes must live as long as the Reader; readRtf keeps both within
  // one call.
  const QByteArray& in_;
  QTextDocument& doc_;
  TPageLayout* page_;
  QTextCursor cursor_;
  qsizetype pos_ = 0;
  std::vector<GroupState> stack_;
  bool ignorableNext_ = false;  // the group began with \*
  int ucSkip_ = 0;              // fallback characters of a \uN still to skip

  // The document's defaults.
  int defaultFont_ = 0;
  int ansiCodePage_ = 1252;
  std::map<int, Font> fonts_;
  // The table entry being read; bytes or words before any \f land under -1.
  int fontEntry_ = -1;
  std::vector<QColor> colors_;
  int red_ = 0, green_ = 0, blue_ = 0;
  // Tells an empty ';' entry, which becomes an invalid (automatic) colour, from an entry that sets
  // black.
  bool colorGiven_ = false;
  std::vector<Field> fields_;
  std::vector<Picture> pictures_;

  // Text waiting to go in: code page bytes not yet decoded, and decoded
  // text of one character format.
  QByteArray bytes_;
  int bytesCodePage_ = 0;
  // One decoder per code page, kept across flushes; being stateful, it completes a two-byte
  // character whose first byte ended the previous flush.
  std::map<int, QStringDecoder> decoders_;
  QString pending_;
  CharState pendingChr_;
  int pendingField_ = -1;
  QByteArray fontBytes_;  // the name being read in the font table: bytes
  QString fontName_;      // and what came before them
  int pictureCount_ = 0;

  // Whether the current paragraph has been started in the document and not yet ended.
  bool paragraphOpen_ = false;
  bool firstParagraph_ = true;
  // Set by \page and read by blockFormat, so the next paragraph ended gets a break before it.
  bool pageBreakPending_ = false;
};

void Reader::run() {
  if (in_.size() > kRtfMaxSize) throw ERtfError("the RTF text is larger than 256 MiB");
  if (!in_.startsWith("{\\rtf")) throw ERtfError("not an RTF text (it must begin with {\\rtf)");
  // The content is cleared only after both checks pass, so a later ERtfError leaves the document
  // partly filled.
  doc_.clear();
  cursor_ = QTextCursor(&doc_);
  const qsizetype n = in_.size();
  bool ended = false;
  while (pos_ < n) {
    const char c = in_[pos_];
    if (ended) {
      break;  // what follows the outer group is no part of the document
    }
    if (c == '{') {
      ++pos_;
      openGroup();
    } else if (c == '}') {
      ++pos_;
      closeGroup();
      if (stack_.empty()) ended = true;
    } else if (c == '\\') {
      ++pos_;
      if (pos_ >= n) fail(QStringLiteral("backslash at the end"));
      const char d = in_[pos_];
      if (std::isalpha(uchar(d))) {
        const qsizetype start = pos_;
        while (pos_ < n && std::isalpha(uchar(in_[pos_]))) {
          // A word of 32 letters or more, and a number of more than 10 digits, are reported as
          // damage rather than read.
          if (pos_ - start >= 32) fail(QStringLiteral("control word longer than 32 letters"));
          ++pos_;
        }
        const QByteArray word = in_.mid(start, pos_ - start);
        bool hasParam = false;
        bool negative = false;
        long long value = 0;
        if (pos_ < n && in_[pos_] == '-') {
          negative = true;
          ++pos_;
        }
        const qsizetype digits = pos_;
        while (pos_ < n && std::isdigit(uchar(in_[pos_]))) {
          if (pos_ - digits >= 10) fail(QStringLiteral("number of \\%1 too long").arg(QString::fromLatin1(word)));
          value = value * 10 + (in_[pos_] - '0');
          ++pos_;
        }
        hasParam = pos_ > digits;
        if (negative && !hasParam) fail(QStringLiteral("\\%1 with a minus sign and no number").arg(QString::fromLatin1(word)));
        // The one space after a control word is its delimiter, not text.
        if (pos_ < n && in_[pos_] == ' ') ++pos_;
        // Ten digits can exceed int, so the value is clamped: \fs9999999999 arrives as 2147483647,
        // which \fs then clamps further.
        value = std::clamp<long long>(negative ? -value : value, INT32_MIN, INT32_MAX);
        if (stack_.empty()) fail(QStringLiteral("control word outside the outer group"));
        controlWord(word, hasParam, int(value));
      } else {
        ++pos_;
        if (stack_.empty()) fail(QStringLiteral("control symbol outside the outer group"));
        controlSymbol(d);
      }
    } else if (c == '\r' || c == '\n') {
      // Bare line ends are no text in RTF; only an escaped one ends a paragraph.
      ++pos_;
    } else {
      ++pos_;
      if (stack_.empty()) fail(QStringLiteral("text outside the outer group"));
      textByte(c);
    }
  }
  if (!stack_.empty()) throw ERtfError("damaged RTF: the text ends inside a group (is the file cut short?)");
}

void Reader::openGroup() {
  flushBytes();
  ucSkip_ = 0;
  if (int(stack_.size()) >= kRtfMaxGroupDepth)
    fail(QStringLiteral("groups nested deeper than %1").arg(kRtfMaxGroupDepth));
  // A new group starts as a copy of its parent, so closing it restores the parent's formatting;
  // the outer group starts from defaults.
  stack_.push_back(stack_.empty() ? GroupState{} : stack_.back());
  ignorableNext_ = false;
}

void Reader::closeGroup() {
  flushBytes();
  ucSkip_ = 0;
  ignorableNext_ = false;
  if (stack_.empty()) fail(QStringLiteral("a closing brace without its opening one"));
  const GroupState done = stack_.back();
  stack_.pop_back();
  // Groups nested inside \pict share its destination, so the picture ends only when the last of
  // them closes.
  if (done.dest == Dest::Picture && (stack_.empty() || state().dest != Dest::Picture))
    endPicture(pictures_[size_t(done.picture)]);
  // A last font entry without its closing ';' is still stored.
  if (done.dest == Dest::FontTable && (!fontBytes_.isEmpty() || !fontName_.isEmpty())) endFontEntry();
  if (stack_.empty()) {  // the outer group: the last paragraph takes its formats
    flushText();
    if (paragraphOpen_) {
      cursor_.setBlockFormat(blockFormat(done.par));
      cursor_.setBlockCharFormat(charFormat(done.chr));
    }
  }
}

bool Reader::destinationWord(const QByteArray& word) {
  GroupState& s = state();
  if (word == "pict") {
    // In a skipped group a picture is not read; inside a shape it is, so a shape's picture still
    // reaches the text.
    if (s.dest == Dest::Skip) return true;
    pictures_.emplace_back();
    s.picture = int(pictures_.size()) - 1;
    destination(Dest::Picture);
    return true;
  }
  // Inside a shape, \shprslt holds another rendering of it and is skipped; \shpinst is accepted so
  // a \* before it does not skip the group, while other words fall through and are ignored.
  if (skipping()) {
    if (word == "shprslt") destination(Dest::Skip);
    return s.dest == Dest::Skip || word == "shpinst" || word == "shprslt";
  }
  if (word == "fonttbl") {
    destination(Dest::FontTable);
  } else if (word == "colortbl") {
    colors_.clear();
    destination(Dest::ColorTable);
  } else if (word == "field") {
    // A field inside a field instruction or a table is skipped altogether.
    if (s.dest == Dest::FieldInstruction || s.dest == Dest::FontTable || s.dest == Dest::ColorTable) {
      destination(Dest::Skip);
    } else {
      fields_.emplace_back();
      s.field = int(fields_.size()) - 1;
    }
  } else if (word == "fldinst") {
    destination(s.field < 0 ? Dest::Skip : Dest::FieldInstruction);
  } else if (word == "fldrslt") {
    if (s.field < 0) return true;  // a stray result: its text is text
    destination(Dest::FieldResult);
    // The instruction is complete once the result starts, so it is parsed here.
    beginFieldResult();
  } else if (word == "shppict") {
    // holds the picture in a form we read; its neighbour \nonshppict is skipped
  } else if (word == "shp") {
    destination(Dest::ShapeSearch);
  } else if (isSkippedDestination(word)) {
    destination(Dest::Skip);
  } else {
    return false;
  }
  return true;
}

void Reader::controlWord(const QByteArray& word, bool hasParam, int param) {
  flushBytes();
  if (word == "bin") {
    if (param < 0 || param > in_.size() - pos_) fail(QStringLiteral("\\bin longer than the rest of the text"));
    if (state().dest == Dest::Picture) pictures_[size_t(state().picture)].data.append(in_.mid(pos_, param));
    pos_ += param;
    if (ucSkip_ > 0) --ucSkip_;
    return;
  }
  if (ucSkip_ > 0) {
    --ucSkip_;
    return;
  }
  const bool ignorable = ignorableNext_;
  ignorableNext_ = false;
  // Known destinations are handled even after \*; an unknown word after \* makes its group
  // skipped.
  if (destinationWord(word)) return;
  if (ignorable) {
    destination(Dest::Skip);
    return;
  }
  GroupState& s = state();
  switch (s.dest) {
    case Dest::Skip:
    case Dest::ShapeSearch:
      return;
    case Dest::FontTable:
      if (word == "f") {
        if (!fontBytes_.isEmpty() || !fontName_.isEmpty()) endFontEntry();
        fontEntry_ = param;
      } else if (word == "fcharset") {
        fonts_[fontEntry_].codePage = codePageOfCharset(param);
      } else if (word == "cpg") {
        fonts_[fontEntry_].codePage = param;
      } else if (word == "u" && hasParam) {
        text(QString(QChar(char16_t(param < 0 ? param + 65536 : param))));
        ucSkip_ = s.uc;
      }
      return;
    case Dest::ColorTable:
      // Values are clamped to 0..255; other words in the table do not mark the entry as given.
      if (word == "red") red_ = std::clamp(param, 0, 255);
      else if (word == "green") green_ = std::clamp(param, 0, 255);
      else if (word == "blue") blue_ = std::clamp(param, 0, 255);
      else return;
      colorGiven_ = true;
      return;
    case Dest::Picture: {
      Picture& p = pictures_[size_t(s.picture)];
      // Another kind word after \pngblip or \jpegblip clears the type, and endPicture then drops
      // the picture; sizes and scales are checked there.
      if (word == "pngblip") p.type = "png";
      else if (word == "jpegblip") p.type = "jpeg";
      else if (word == "picw") p.pixelWidth = param;
      else if (word == "pich") p.pixelHeight = param;
      else if (word == "picwgoal") p.goalWidth = param;
      else if (word == "pichgoal") p.goalHeight = param;
      else if (word == "picscalex") p.scaleX = param;
      else if (word == "picscaley") p.scaleY = param;
      else if (word.endsWith("blip") || word.endsWith("metafile") || word.endsWith("bitmap")) p.type.clear();
      return;
    }
    case Dest::Text:
    case Dest::FieldResult:
    case Dest::FieldInstruction:
      break;
  }
  // Text: special characters, then document, paragraph and character words.
  static const std::pair<const char*, char16_t> kCharacters[] = {
      {"emdash", 0x2014},  {"endash", 0x2013},    {"emspace", 0x2003},   {"enspace", 0x2002},
      {"qmspace", 0x2005}, {"bullet", 0x2022},    {"lquote", 0x2018},    {"rquote", 0x2019},
      {"ldblquote", 0x201C}, {"rdblquote", 0x201D}, {"zwj", 0x200D},     {"zwnj", 0x200C},
      {"ltrmark", 0x200E}, {"rtlmark", 0x200F},   {"tab", u'\t'},        {"cell", u'\t'},
      {"nestcell", u'\t'}, {"line", 0x2028}};
  for (const auto& [name, ch] : kCharacters)
    if (word == name) return text(QString(QChar(ch)));
  if (word == "u") {
    if (!hasParam) return;
    text(QString(QChar(char16_t(param < 0 ? param + 65536 : param))));
    ucSkip_ = s.uc;
    return;
  }
  if (word == "uc") {
    s.uc = std::clamp(param, 0, 16);
  } else if (word == "par" || word == "sect" || word == "row" || word == "nestrow") {
    // Section and table row ends also end a paragraph, so a table's rows become paragraphs with
    // cells separated by the tabs \cell gives; inside an instruction they are ignored.
    if (s.dest != Dest::FieldInstruction) endParagraph();
  } else if (word == "page") {
    if (s.dest != Dest::FieldInstruction) pageBreak();
  } else if (word == "ansicpg") {
    ansiCodePage_ = param;
  } else if (word == "deff") {
    defaultFont_ = param;
  } else if (word == "deftab") {
    QTextOption option = doc_.defaultTextOption();
    option.setTabStopDistance(twipsToUnits(std::clamp(param, 1, kMaxTwips)));
    doc_.setDefaultTextOption(option);
  } else if (page_ && (word == "paperw" || word == "paperh" || word == "margl" || word == "margr" ||
                       word == "margt" || word == "margb")) {
    // Page size and margins are read only when the caller asked for them, each clamped to 0..22
    // inches.
    const int twips = std::clamp(param, 0, kMaxTwips);
    if (word == "paperw") page_->width = twips;
    else if (word == "paperh") page_->height = twips;
    else if (word == "margl") page_->left = twips;
    else if (word == "margr") page_->right = twips;
    else if (word == "margt") page_->top = twips;
    else page_->bottom = twips;
  } else if (!parWord(word, hasParam, param)) {
    // Words that are neither paragraph nor character words are ignored by charWord.
    charWord(word, hasParam, param);
  }
}

bool Reader::parWord(const QByteArray& word, bool, int param) {
  ParState& p = state().par;
  // \pard returns every paragraph setting to its default, tab stops included. Space before and
  // after are clamped from 0, while \sl keeps its sign, since a negative value asks for an exact
  // height.
  if (word == "pard") p = ParState{};
  else if (word == "ql") p.alignment = Qt::AlignLeft;
  else if (word == "qr") p.alignment = Qt::AlignRight;
  else if (word == "qc") p.alignment = Qt::AlignHCenter;
  else if (word == "qj") p.alignment = Qt::AlignJustify;
  else if (word == "li" || word == "lin") p.left = clampTwips(param);
  else if (word == "ri" || word == "rin") p.right = clampTwips(param);
  else if (word == "fi") p.first = clampTwips(param);
  else if (word == "sb") p.before = std::clamp(param, 0, kMaxTwips);
  else if (word == "sa") p.after = std::clamp(param, 0, kMaxTwips);
  else if (word == "sl") p.lineSpacing = clampTwips(param);
  else if (word == "slmult") p.lineMultiple = param != 0;
  else if (word == "pagebb") p.pageBreak = true;
  else if (word == "tqr") p.nextTabType = QTextOption::RightTab;
  else if (word == "tqc") p.nextTabType = QTextOption::CenterTab;
  else if (word == "tqdec") p.nextTabType = QTextOption::DelimiterTab;
  else if (word == "tx" || word == "tb") {
    // At most 64 tab stops per paragraph; further ones are ignored but still reset the pending tab
    // type.
    if (p.tabs.size() < 64) {
      QTextOption::Tab tab(twipsToUnits(std::clamp(param, 0, kMaxTwips)), p.nextTabType);
      if (p.nextTabType == QTextOption::DelimiterTab) tab.delimiter = QLatin1Char('.');
      p.tabs.append(tab);
    }
    p.nextTabType = QTextOption::LeftTab;
  } else {
    return false;
  }
  return true;
}

void Reader::charWord(const QByteArray& word, bool hasParam, int param) {
  CharState& c = state().chr;
  // A toggle word without a number, or with one other than 0, switches on: \b and \b1 on, \b0 off.
  const bool on = !hasParam || param != 0;
  if (word == "plain") c = CharState{};
  else if (word == "f") c.font = param;
  else if (word == "fs") c.halfPoints = std::clamp(param, 2, kMaxHalfPoints);
  else if (word == "b") c.bold = on;
  else if (word == "i") c.italic = on;
  else if (word == "strike" || word == "striked") c.strike = on;
  else if (word == "v") c.hidden = on;
  else if (word == "ulnone") c.underline = false;
  else if (word == "ul" || (word.startsWith("ul") && word != "ulc")) c.underline = on;
  else if (word == "super") c.vertical = 1;
  else if (word == "sub") c.vertical = 2;
  else if (word == "nosupersub") c.vertical = 0;
  else if (word == "cf") c.foreground = param;
  else if (word == "cb" || word == "chcbpat" || word == "highlight") c.background = param;
}

void Reader::controlSymbol(char symbol) {
  if (symbol == '\'') {
    // A \' escape is checked before fallback skipping, so it counts as one skipped character; its
    // bytes are not flushed, so consecutive escapes form one multi-byte character.
    auto hex = [&](char h) -> int {
      if (h >= '0' && h <= '9') return h - '0';
      if (h >= 'a' && h <= 'f') return h - 'a' + 10;
      if (h >= 'A' && h <= 'F') return h - 'A' + 10;
      return -1;
    };
    if (pos_ + 2 > in_.size()) fail(QStringLiteral("\\' without two hex digits"));
    const int high = hex(in_[pos_]);
    const int low = hex(in_[pos_ + 1]);
    if (high < 0 || low < 0) fail(QStringLiteral("\\' without two hex digits"));
    pos_ += 2;
    if (ucSkip_ > 0) {
      --ucSkip_;
      return;
    }
    // In the font table the byte joins the name, decoded later in the font's own code page.
    if (state().dest == Dest::FontTable) fontBytes_.append(char(high * 16 + low));
    else codePageByte(uchar(high * 16 + low));
    return;
  }
  flushBytes();
  if (ucSkip_ > 0) {
    --ucSkip_;
    return;
  }
  switch (symbol) {
    case '*':
      // Only the next control word sees it; a brace clears it too.
      ignorableNext_ = true;
      return;
    case '\\':
    case '{':
    case '}':
      return textByte(symbol);
    case '~':
      return text(QString(QChar(0x00A0)));
    case '-':
      return text(QString(QChar(0x00AD)));
    case '_':
      return text(QString(QChar(0x2011)));
    // A backslash before a line end is a paragraph mark in text destinations.
    case '\n':
    case '\r':
      if (state().dest == Dest::Text || state().dest == Dest::FieldResult) endParagraph();
      return;
    default:
      return;  // \| \: and unknown symbols
  }
}

void Reader::textByte(char byte) {
  if (ucSkip_ > 0) {
    --ucSkip_;
    return;
  }
  switch (state().dest) {
    case Dest::Skip:
    case Dest::ShapeSearch:
      return;
    case Dest::FontTable:
      if (byte == ';') endFontEntry();
      else fontBytes_.append(byte);
      return;
    case Dest::ColorTable:
      if (byte == ';') {
        colors_.push_back(colorGiven_ ? QColor(red_, green_, blue_) : QColor());
        red_ = green_ = blue_ = 0;
        colorGiven_ = false;
      }
      return;
    case Dest::Picture: {
      Picture& p = pictures_[size_t(state().picture)];
      // Anything but a hex digit, such as line breaks in picture data, is ignored; the digits 8
      // and 9 in succession give byte 0x89.
      int v = -1;
      if (byte >= '0' && byte <= '9') v = byte - '0';
      else if (byte >= 'a' && byte <= 'f') v = byte - 'a' + 10;
      else if (byte >= 'A' && byte <= 'F') v = byte - 'A' + 10;
      if (v < 0) return;
      if (p.hexHigh) p.nibble = v;
      else p.data.append(char(p.nibble * 16 + v));
      p.hexHigh = !p.hexHigh;
      return;
    }
    default:
      // Bytes from 0x80 are collected for decoding in the current code page; an ASCII byte first
      // flushes them so the text keeps its order.
      if (uchar(byte) >= 0x80) return codePageByte(uchar(byte));
      flushBytes();
      if (byte == '\t') return text(QStringLiteral("\t"));
      if (uchar(byte) < 0x20) return;
      text(QString(QLatin1Char(byte)));
  }
}

int Reader::currentCodePage() const {
  // -1 stands for the default font; a font without a code page of its own uses the document's.
  const int font = stack_.back().chr.font >= 0 ? stack_.back().chr.font : defaultFont_;
  auto it = fonts_.find(font);
  return it != fonts_.end() && it->second.codePage ? it->second.codePage : ansiCodePage_;
}

void Reader::codePageByte(uchar byte) {
  const int codePage = currentCodePage();
  if (!bytes_.isEmpty() && bytesCodePage_ != codePage) flushBytes();
  bytesCodePage_ = codePage;
  bytes_.append(char(byte));
}

void Reader::flushBytes() {
  if (bytes_.isEmpty()) return;
  auto it = decoders_.find(bytesCodePage_);
  if (it == decoders_.end()) {
    QStringDecoder decoder(codecName(bytesCodePage_).constData());
    if (!decoder.isValid()) decoder = QStringDecoder(QStringDecoder::Latin1);
    it = decoders_.emplace(bytesCodePage_, std::move(decoder)).first;
  }
  const QString decoded = it->second.decode(bytes_);
  bytes_.clear();
  text(decoded);
}

void Reader::flushFontBytes() {
  if (fontBytes_.isEmpty()) return;
  // A font entry not seen yet is created here, with the document's code page.
  const Font& font = fonts_[fontEntry_];
  QStringDecoder decoder(codecName(font.codePage ? font.codePage : ansiCodePage_).constData());
  fontName_ += decoder.isValid() ? decoder.decode(fontBytes_) : QString::fromLatin1(fontBytes_);
  fontBytes_.clear();
}

void Reader::endFontEntry() {
  flushFontBytes();
  // Control characters and the ';' terminator are removed and spaces trimmed: " Sans;" is stored
  // as "Sans".
  fontName_.removeIf([](QChar c) { return c < QLatin1Char(' ') || c == QLatin1Char(';'); });
  fonts_[fontEntry_].name = fontName_.trimmed();
  fontName_.clear();
}

// Characters that are no text: controls, and those QTextDocument keeps for
// paragraphs, frames and pictures. A paragraph separator becomes a line
// break.
QString cleanText(QString s) {
  s.replace(QChar::ParagraphSeparator, QChar::LineSeparator);
  s.removeIf([](QChar c) {
    const char16_t u = c.unicode();
    return (u < 0x20 && u != u'\t') || u == 0xFDD0 || u == 0xFDD1 || u == 0xFDEF || u == 0xFFFC;
  });
  return s;
}

void Reader::text(const QString& raw) {
  const QString s = cleanText(raw);
  if (s.isEmpty()) return;
  const GroupState& st = state();
  if (st.dest == Dest::FontTable) {
    flushFontBytes();
    fontName_ += s;
    return;
  }
  if (st.dest == Dest::FieldInstruction) {
    if (st.field >= 0 && fields_[size_t(st.field)].instruction.size() < 4096) fields_[size_t(st.field)].instruction += s;
    return;
  }
  if ((st.dest != Dest::Text && st.dest != Dest::FieldResult) || st.chr.hidden) return;
  const int field = st.dest == Dest::FieldResult ? st.field : -1;
  // Text gathers into one run while its format and field stay the same: "ab{\b c}" inserts "ab"
  // and then a bold "c".
  if (!pending_.isEmpty() && (pendingChr_ != st.chr || pendingField_ != field)) flushText();
  pendingChr_ = st.chr;
  pendingField_ = field;
  pending_ += s;
}

void Reader::flushText() {
  if (pending_.isEmpty()) return;
  // The paragraph is only started once text, or a picture, actually arrives.
  ensureParagraph();
  QTextCharFormat format = charFormat(pendingChr_);
  // All runs of one field merge the same mergeFormat, so they share its id and showMergeFields
  // treats adjacent ones as one field.
  if (pendingField_ >= 0 && fields_[size_t(pendingField_)].merge) format.merge(fields_[size_t(pendingField_)].mergeFormat);
  cursor_.insertText(pending_, format);
  pending_.clear();
}

void Reader::beginFieldResult() {
  Field& field = fields_[size_t(state().field)];
  // QVXMERGE <number> "<name>", the name's quotes and backslashes escaped
  // with a backslash.
  const QString instruction = field.instruction.trimmed();
  const QString keyword = QString::fromLatin1(kMergeFieldInstruction);
  // QVXMERGE 3 "[SUBJECT]" gives number 3 and name [SUBJECT], reading at most 9 digits so toInt
  // cannot overflow. An instruction not of this form leaves the field an ordinary one whose result
  // is plain text.
  if (!instruction.startsWith(keyword + QLatin1Char(' '))) return;
  qsizetype i = keyword.size();
  while (i < instruction.size() && instruction[i] == QLatin1Char(' ')) ++i;
  const qsizetype digits = i;
  while (i < instruction.size() && instruction[i].isDigit() && i - digits < 9) ++i;
  if (i == digits) return;
  const int number = instruction.mid(digits, i - digits).toInt();
  while (i < instruction.size() && instruction[i] == QLatin1Char(' ')) ++i;
  if (i >= instruction.size() || instruction[i] != QLatin1Char('"')) return;
  QString name;
  for (++i; i < instruction.size() && instruction[i] != QLatin1Char('"'); ++i) {
    // A backslash takes the next character literally, so an escaped quote goes into the name; a
    // name without its closing quote runs to the end.
    if (instruction[i] == QLatin1Char('\\') && i + 1 < instruction.size()) ++i;
    name += instruction[i];
  }
  field.merge = TMergeField{number, name};
  field.mergeFormat = mergeFieldFormat(QTextCharFormat(), *field.merge);
}

void Reader::ensureParagraph() {
  if (paragraphOpen_) return;
  // Paragraphs after the first are inserted as new blocks; the first fills the document's initial
  // empty block.
  if (!firstParagraph_) cursor_.insertBlock();
  firstParagraph_ = false;
  paragraphOpen_ = true;
}

void Reader::endParagraph() {
  flushText();
  // ensureParagraph makes an empty \par produce an empty paragraph; the formats in force at \par
  // are set on the block being closed.
  ensureParagraph();
  cursor_.setBlockFormat(blockFormat(state().par));
  cursor_.setBlockCharFormat(charFormat(state().chr));
  paragraphOpen_ = false;
  pageBreakPending_ = false;
}

void Reader::pageBreak() {
  flushText();
  // A paragraph already holding text is ended, so the break comes before the next one; an open
  // empty paragraph (length 1, its separator only) takes the break itself when it ends.
  if (paragraphOpen_ && cursor_.block().length() > 1) endParagraph();
  pageBreakPending_ = true;
}

QTextCharFormat Reader::charFormat(const CharState& c) const {
  QTextCharFormat f;
  auto font = fonts_.find(c.font >= 0 ? c.font : defaultFont_);
  if (font != fonts_.end() && !font->second.name.isEmpty()) f.setFontFamilies(QStringList{font->second.name});
  f.setFontPointSize(c.halfPoints / 2.0);
  f.setFontWeight(c.bold ? QFont::Bold : QFont::Normal);
  f.setFontItalic(c.italic);
  f.setFontUnderline(c.underline);
  if (c.strike) f.setFontStrikeOut(true);
  if (c.vertical) f.setVerticalAlignment(c.vertical == 1 ? QTextCharFormat::AlignSuperScript : QTextCharFormat::AlignSubScript);
  // Index 0, the automatic colour, or one past the table gives an invalid colour, which leaves the
  // colour unset.
  auto color = [&](int index) { return index > 0 && index < int(colors_.size()) ? colors_[size_t(index)] : QColor(); };
  if (color(c.foreground).isValid()) f.setForeground(color(c.foreground));
  if (color(c.background).isValid()) f.setBackground(color(c.background));
  return f;
}

QTextBlockFormat Reader::blockFormat(const ParState& p) const {
  TParagraphAttributes a;
  a.leftIndent = p.left;
  // \fi is relative to \li while firstIndent is absolute: \li720\fi-360 gives 360.
  a.firstIndent = clampTwips(p.left + p.first);
  a.rightIndent = p.right;
  a.spaceBefore = p.before;
  a.spaceAfter = p.after;
  // \sl-240 means exactly 240 twips; \sl360 means at least 360, or with \slmult1 one and a half
  // lines.
  if (p.lineSpacing < 0) {
    a.lineHeightRule = lhExactly;
    a.lineHeight = -p.lineSpacing;
  } else if (p.lineSpacing > 0) {
    a.lineHeightRule = p.lineMultiple ? lhMultiple : lhAtLeast;
    a.lineHeight = p.lineSpacing;
  }
  a.alignment = p.alignment;
  a.pageBreak = p.pageBreak || pageBreakPending_;
  QTextBlockFormat f;
  applyParagraphAttributes(f, a);
  if (!p.tabs.isEmpty()) f.setTabPositions(p.tabs);
  return f;
}

void Reader::endPicture(const Picture& p) {
  if (p.type.isEmpty()) return;
  // A picture whose data does not even tell its size is left out.
  QBuffer buffer;
  buffer.setData(p.data);
  // Only the header is read to get the size; data that gives none drops the picture.
  const QSize pixels = QImageReader(&buffer, p.type).size();
  if (!pixels.isValid()) return;
  // Goal sizes are in twips; pixel sizes count 15 twips each, 96 per inch. Scales are clamped to
  // 1..1000 percent and the result to 1..22 inches: \picwgoal2880 with \picscalex50 gives 1440
  // twips.
  int width = p.goalWidth > 0 ? p.goalWidth : p.pixelWidth * 15;
  int height = p.goalHeight > 0 ? p.goalHeight : p.pixelHeight * 15;
  if (width <= 0 || height <= 0) {
    width = pixels.width() * 15;  // pixels at 96 per inch
    height = pixels.height() * 15;
  }
  width = int(std::clamp<qint64>(qint64(width) * std::clamp(p.scaleX, 1, 1000) / 100, 1, kMaxTwips));
  height = int(std::clamp<qint64>(qint64(height) * std::clamp(p.scaleY, 1, 1000) / 100, 1, kMaxTwips));
  flushText();
  ensureParagraph();
  // Names are numbered from 1 for each read: qvx-picture:1, qvx-picture:2, ...; the resource holds
  // the undecoded bytes, which DitheredPictures decodes with loadFromData.
  const QString name = QStringLiteral("%1:%2").arg(QLatin1String(kPictureScheme)).arg(++pictureCount_);
  doc_.addResource(QTextDocument::ImageResource, QUrl(name), p.data);
  QTextImageFormat format;
  format.setName(name);
  format.setWidth(twipsToUnits(width));
  format.setHeight(twipsToUnits(height));
  cursor_.insertImage(format);
}

}  // namespace

void readRtf(const QByteArray& rtf, QTextDocument& document, TPageLayout* page) {
  // Loading is no edit to undo; it also goes faster without the undo stack.
  struct UndoOff {
    QTextDocument& doc;
    bool was;
    // Restores the caller's setting even when reading raises ERtfError.
    ~UndoOff() { doc.setUndoRedoEnabled(was); }
  } undoOff{document, document.isUndoRedoEnabled()};
  document.setUndoRedoEnabled(false);
  Reader(rtf, document, page).run();
}

}  // namespace qvx
