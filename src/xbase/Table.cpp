/*
 * Implements Table on top of a TableImpl that holds the DBF file, the memo file, the optional
 * compound index, and the state of navigation, filtering and editing. Every read builds a
 * RecordView. During append or edit that view covers the edit buffer and pendingMemos, so reads
 * see unposted changes. The set* calls start edit(), which copies the record into buffer; post()
 * then hands the old and new bytes to changeRecord together with a callback. The callback writes
 * the pending memos to new blocks, stores their block numbers in the record and writes the record.
 * queryRecCount caches its count for as long as generation is unchanged.
 */
#include "xbase/Table.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <exception>
#include <fstream>
#include <sstream>

#include "xbase/Dates.h"
#include "xbase/FileIo.h"
#include "xbase/TableState.h"

namespace qvx::xbase {
namespace fs = std::filesystem;

// Keeps the case of the table's extension: "data.dbf" gives "data.fpt" and "DATA.DBF" gives
// "DATA.FPT". A path with no extension gets the upper-case one.
fs::path siblingPath(const fs::path& dbfPath, const char* upperExtension) {
  fs::path p = dbfPath;
  std::string ext = dbfPath.extension().string();
  bool lower = !ext.empty() && std::islower(static_cast<unsigned char>(ext.back()));
  std::string wanted = upperExtension;
  if (lower)
    for (char& c : wanted) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return p.replace_extension(wanted);
}

// Appends to the whole path and keeps the extension: "t.dbf" with ".tmp" gives "t.dbf.tmp".
fs::path withSuffix(const fs::path& path, const char* suffix) { return fs::path(path.string() + suffix); }

fs::path TableImpl::indexPath() const { return siblingPath(path, ".CDX"); }
fs::path TableImpl::memoPath() const { return siblingPath(path, ".FPT"); }

int TableImpl::fieldIndexOrThrow(std::string_view name) const {
  std::string upper = upperAscii(name);
  const auto& fields = dbf->fields();
  for (size_t i = 0; i < fields.size(); ++i)
    if (fields[i].name == upper) return static_cast<int>(i);
  throw XbaseError(fileName(path) + " has no field \"" + std::string(name) + "\"");
}

std::string_view TableImpl::currentBytes() const {
  // During append or edit this returns the edit buffer, so reads see the unposted change. cur 0
  // means there is no record to read.
  if (mode != EditMode::None) return buffer;
  if (cur == 0) throw XbaseError(fileName(path) + ": there is no current record");
  return dbf->record(cur);
}

// An appended record has no number yet. Reads report recCount() + 1, which is the number post()
// gives it.
uint32_t TableImpl::currentRecnoForRead() const { return mode == EditMode::Append ? dbf->recCount() + 1 : cur; }

bool TableImpl::visible(uint32_t recno) const {
  // The deleted test comes first, so a hidden deleted record is never tested against the query.
  if (hideDeleted && dbf->isDeleted(recno)) return false;
  return query.empty() || query.test(view(recno));
}

// ---------------------------------------------------------------- life cycle

Table::Table(std::unique_ptr<TableImpl> impl) : impl_(std::move(impl)) {}

Table::~Table() {
  try {
    close();
  } catch (...) {
    // A destructor cannot report; close() explicitly to see write errors.
  }
}

void Table::create(const fs::path& dbfPath, const std::vector<FieldDef>& fields) {
  // The check runs before any file is written.
  if (fs::exists(dbfPath)) throw XbaseError("the table " + dbfPath.string() + " exists already");
  DbfFile::create(dbfPath, fields, CodePage::kCreateMark);
  bool memo = false;
  // A memo file is made only when at least one field is a memo field.
  for (const auto& f : fields) memo = memo || f.type == FieldType::Memo;
  if (memo) {
    try {
      MemoFile::create(siblingPath(dbfPath, ".FPT"));
    } catch (...) {
      std::error_code ec;
      // The new DBF is removed when its memo file cannot be made. Otherwise a later open() would
      // reject the table because its memo file is missing.
      fs::remove(dbfPath, ec);
      throw;
    }
  }
}

std::unique_ptr<Table> Table::open(const fs::path& dbfPath) {
  {
    // Finish or drop an interrupted pack, but only while no one else holds the table.
    File lock(dbfPath, "r");
    lock.lockExclusive();
    recoverInterruptedCommit(dbfPath);
  }
  auto impl = std::make_unique<TableImpl>();
  impl->path = dbfPath;
  impl->dbf = std::make_unique<DbfFile>(dbfPath);
  if (impl->dbf->hasMemo()) {
    fs::path memoPath = impl->memoPath();
    // A header that announces memo fields requires the memo file to be present.
    if (!fs::exists(memoPath))
      throw DamagedFileError(fileName(dbfPath) + " has memo fields but its memo file " + fileName(memoPath) + " is missing");
    impl->memo = MemoFile(memoPath);
  }
  // The index is optional; without it the table stays in natural order.
  if (fs::exists(impl->indexPath())) impl->openIndex();
  std::unique_ptr<Table> table(new Table(std::move(impl)));
  // Positions on the first visible record, so recNo() and eof() have meaning right after open.
  table->first();
  return table;
}

void Table::close() {
  // The second call returns at once because dbf was reset by the first, which makes close()
  // idempotent.
  if (!impl_ || !impl_->dbf) return;
  TableImpl& t = *impl_;
  // A change that was not posted is dropped here, not written.
  t.mode = EditMode::None;
  // The files are released even when the last index pages cannot be written
  // (the index then stays marked and the next open rebuilds it).
  std::exception_ptr failure;
  if (t.cdx) {
    try {
      t.cdx->flush();
    } catch (...) {
      failure = std::current_exception();
    }
    t.cdx.reset();
  }
  // The DBF and memo files are closed even after a failed index flush, and the failure is rethrown
  // only after they are released.
  t.dbf.reset();
  t.memo.close();
  if (failure) std::rethrow_exception(failure);
}

const fs::path& Table::path() const { return impl_->path; }
fs::path Table::indexPath() const { return impl_->indexPath(); }
fs::path Table::memoPath() const { return impl_->memoPath(); }

// ---------------------------------------------------------------- structure and counts

const std::vector<FieldDef>& Table::fields() const { return impl_->dbf->fields(); }
const CodePage& Table::codePage() const { return impl_->codePage(); }

int Table::fieldIndex(std::string_view name) const {
  std::string upper = upperAscii(name);
  const auto& fields = impl_->dbf->fields();
  for (size_t i = 0; i < fields.size(); ++i)
    if (fields[i].name == upper) return static_cast<int>(i);
  return -1;
}

const FieldDef& Table::field(std::string_view name) const {
  return impl_->dbf->fields()[static_cast<size_t>(impl_->fieldIndexOrThrow(name))];
}

uint32_t Table::recCount() const { return impl_->dbf->recCount(); }

bool Table::isEmpty() const { return impl_->firstVisible() == 0; }

uint32_t Table::queryRecCount() const {
  const TableImpl& t = *impl_;
  // The cached count is reused while generation equals the value it was taken at. Otherwise every
  // record from 1 to recCount() is tested with visible().
  if (t.visibleCount && t.visibleCount->first == t.generation) return t.visibleCount->second;
  uint32_t count = 0;
  for (uint32_t r = 1; r <= t.dbf->recCount(); ++r) count += t.visible(r) ? 1 : 0;
  t.visibleCount = std::make_pair(t.generation, count);
  return count;
}

uint32_t Table::recNo() const { return impl_->cur; }
bool Table::eof() const { return impl_->eof; }
bool Table::bof() const { return impl_->bof; }

// ---------------------------------------------------------------- field values

std::string TableImpl::toUtf8(std::string_view bytes) const {
  // When the table may hold UTF-8, text that is already UTF-8 beyond ASCII passes through
  // unchanged. All other text is converted from the code page.
  if (mayHoldUtf8() && isUtf8BeyondAscii(bytes)) return std::string(bytes);
  return codePage().toUtf8(bytes);
}

Value TableImpl::toUtf8(Value v) const {
  // Only Character values are converted. Memo fields also arrive as Character from fieldValue(),
  // so their text is converted too.
  if (v.type == ValueType::Character) v.text = toUtf8(v.text);
  return v;
}

std::string TableImpl::fieldText(const RecordView& record, int index) const {
  const FieldDef& f = dbf->fields()[static_cast<size_t>(index)];
  switch (f.type) {
    case FieldType::Character: {
      std::string_view s = record.raw(index);
      while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
      return toUtf8(s);
    }
    case FieldType::Memo: return toUtf8(record.memoText(index));
    case FieldType::Logical: return record.fieldValue(index).logical ? "T" : "F";
    case FieldType::Date: {
      int32_t julian = record.fieldValue(index).julian;
      // A julian day of 0 is an empty date and gives "".
      return julian ? dtosFromJulian(julian) : std::string();
    }
    case FieldType::Numeric: {
      std::string_view raw = record.raw(index);
      // Blanks are trimmed from both ends: "  12.50" gives "12.50", and an all-blank field gives
      // "".
      size_t a = raw.find_first_not_of(' ');
      return a == std::string_view::npos ? std::string() : std::string(raw.substr(a, raw.find_last_not_of(' ') - a + 1));
    }
  }
  return {};
}

Value Table::value(std::string_view field) const {
  const TableImpl& t = *impl_;
  int index = t.fieldIndexOrThrow(field);
  // Passing pendingMemos lets an unposted memo show before post().
  RecordView v(*t.dbf, t.memoFile(), t.currentBytes(), t.currentRecnoForRead(), &t.pendingMemos);
  return t.toUtf8(v.fieldValue(index));
}

std::string Table::text(std::string_view field) const {
  const TableImpl& t = *impl_;
  int index = t.fieldIndexOrThrow(field);
  return t.fieldText(RecordView(*t.dbf, t.memoFile(), t.currentBytes(), t.currentRecnoForRead(), &t.pendingMemos), index);
}

std::string Table::memo(std::string_view field) const {
  // The type is checked here because value() would answer for a field of any type.
  if (this->field(field).type != FieldType::Memo) throw XbaseError("field " + std::string(field) + " is not a memo field");
  return value(field).text;
}
bool Table::logical(std::string_view field) const { return value(field).logical; }
std::string Table::date(std::string_view field) const {
  Value v = value(field);
  return v.julian ? dtosFromJulian(v.julian) : std::string();
}
double Table::number(std::string_view field) const { return value(field).number; }
bool Table::deleted() const {
  std::string_view bytes = impl_->currentBytes();
  // The first byte of a record is its deletion mark. During an edit it is read from the buffer.
  return bytes[0] == '*';
}

void TableImpl::noSuchRecord(uint32_t recno) const {
  throw XbaseError(fileName(path) + " has no record " + std::to_string(recno));
}

void TableImpl::indexRefersToNoRecord(uint32_t recno) const {
  // The message names the active tag when there is one.
  std::string tag = order >= 0 ? ", tag " + tags[static_cast<size_t>(order)].name : std::string();
  throw IndexDamagedError("index " + fileName(indexPath()) + tag + " refers to record " + std::to_string(recno) + ", which " +
                          fileName(path) + " does not have");
}

Value Table::value(uint32_t recno, std::string_view field) const {
  const TableImpl& t = *impl_;
  // The record number is checked before view() is asked for the record.
  t.checkRecno(recno);
  return t.toUtf8(t.view(recno).fieldValue(t.fieldIndexOrThrow(field)));
}

std::string Table::text(uint32_t recno, std::string_view field) const {
  const TableImpl& t = *impl_;
  t.checkRecno(recno);
  return t.fieldText(t.view(recno), t.fieldIndexOrThrow(field));
}

bool Table::deleted(uint32_t recno) const {
  impl_->checkRecno(recno);
  return impl_->dbf->isDeleted(recno);
}

// ---------------------------------------------------------------- editing

void Table::append() {
  // Any pending change is posted first. The blank record stays in buffer and reaches the file only
  // at post().
  post();
  TableImpl& t = *impl_;
  t.pendingMemos.clear();
  t.buffer = t.dbf->blankRecord();
  t.mode = EditMode::Append;
}

void Table::edit() {
  TableImpl& t = *impl_;
  // This is a no-op during a change, so each set* call can call it without dropping earlier edits
  // or turning an append into an edit.
  if (t.mode != EditMode::None) return;
  if (t.cur == 0) throw XbaseError(fileName(t.path) + ": there is no current record to edit");
  t.pendingMemos.clear();
  t.buffer = std::string(t.dbf->record(t.cur));
  t.mode = EditMode::Edit;
}

bool Table::editing() const { return impl_->mode != EditMode::None; }

namespace {
// The text is cut to the field width and then padded: with width 5, "ab" becomes "ab   ", or "
// ab" when right-aligned.
void putField(std::string& buffer, const FieldDef& f, std::string_view text, bool rightAlign) {
  std::string out(text.substr(0, static_cast<size_t>(f.width)));
  if (rightAlign) out.insert(0, static_cast<size_t>(f.width) - out.size(), ' ');
  else out.resize(static_cast<size_t>(f.width), ' ');
  buffer.replace(static_cast<size_t>(f.offset), static_cast<size_t>(f.width), out);
}
}  // namespace

StoredText Table::setText(std::string_view field, std::string_view text) {
  const FieldDef& f = this->field(field);
  StoredText stored;
  switch (f.type) {
    case FieldType::Character: {
      std::string bytes = impl_->fromUtf8(text, &stored.replaced);
      // The cut is measured on the converted bytes, since one UTF-8 character can become a single
      // code-page byte.
      stored.cut = bytes.size() > static_cast<size_t>(f.width);
      edit();
      putField(impl_->buffer, f, bytes, false);
      return stored;
    }
    case FieldType::Memo: return setMemo(field, text);
    // Text starting with T, t, Y or y is true; anything else, empty text included, is false.
    case FieldType::Logical: setLogical(field, !text.empty() && std::string("TtYy").find(text[0]) != std::string::npos); return stored;
    case FieldType::Date: setDate(field, text); return stored;
    case FieldType::Numeric: {
      std::string s(text);
      char* end = nullptr;
      double v = std::strtod(s.c_str(), &end);
      // Empty or all-blank text blanks the field instead of storing 0.
      if (s.find_first_not_of(' ') == std::string::npos) {
        edit();
        putField(impl_->buffer, f, "", true);
        return stored;
      }
      // Rejects text with no number at its start, and text with anything but blanks after the
      // number, such as "12abc".
      if (end == s.c_str() || std::string_view(end).find_first_not_of(' ') != std::string_view::npos)
        throw XbaseError("\"" + s + "\" is not a number for field " + f.name);
      setNumber(field, v);
      return stored;
    }
  }
  return stored;
}

void Table::setLogical(std::string_view field, bool value) {
  const FieldDef& f = this->field(field);
  if (f.type != FieldType::Logical) throw XbaseError("field " + f.name + " is not logical");
  edit();
  putField(impl_->buffer, f, value ? "T" : "F", false);
}

void Table::setDate(std::string_view field, std::string_view yyyymmdd) {
  const FieldDef& f = this->field(field);
  if (f.type != FieldType::Date) throw XbaseError("field " + f.name + " is not a date field");
  if (!yyyymmdd.empty() && julianFromDtos(yyyymmdd) == 0)
    throw XbaseError("\"" + std::string(yyyymmdd) + "\" is not a date (YYYYMMDD) for field " + f.name);
  edit();
  putField(impl_->buffer, f, yyyymmdd, false);
}

void Table::setNumber(std::string_view field, double value) {
  const FieldDef& f = this->field(field);
  if (f.type != FieldType::Numeric) throw XbaseError("field " + f.name + " is not numeric");
  char buf[64];
  // Formats right-aligned to the field width. With width 5 and 2 decimals, 3.14159 gives " 3.14",
  // while 1234.5 gives "1234.50", which is 7 characters and throws. Infinity and NaN are rejected
  // as well.
  std::snprintf(buf, sizeof buf, "%*.*f", f.width, f.decimals, value);
  if (static_cast<int>(std::strlen(buf)) > f.width || !std::isfinite(value))
    throw XbaseError("the number " + std::string(buf) + " does not fit field " + f.name);
  edit();
  putField(impl_->buffer, f, buf, true);
}

StoredText Table::setMemo(std::string_view field, std::string_view text) {
  const FieldDef& f = this->field(field);
  if (f.type != FieldType::Memo) throw XbaseError("field " + f.name + " is not a memo field");
  StoredText stored;
  std::string bytes = impl_->fromUtf8(text, &stored.replaced);
  edit();
  // The memo is only held in pendingMemos. Nothing reaches the memo file before post().
  impl_->pendingMemos[impl_->fieldIndexOrThrow(field)] = std::move(bytes);
  return stored;
}

void Table::post() {
  TableImpl& t = *impl_;
  if (t.mode == EditMode::None) return;
  bool append = t.mode == EditMode::Append;
  // An appended record takes the next number, recCount() + 1.
  uint32_t recno = append ? t.dbf->recCount() + 1 : t.cur;
  std::string bytes = t.buffer;
  // A copy of the stored record goes to changeRecord along with the new bytes; an append passes no
  // old record.
  std::string old = append ? std::string() : std::string(t.dbf->record(t.cur));
  // Inside the callback each pending memo is written to new blocks at the end of the memo file,
  // and its first block is patched into bytes before the record is written. The old memo blocks
  // stay as they were.
  t.changeRecord(recno, append ? nullptr : &old, bytes, &t.pendingMemos, [&] {
    for (const auto& [index, text] : t.pendingMemos)
      putMemoBlock(bytes, t.dbf->fields()[static_cast<size_t>(index)], t.memo.write(text));
    if (append) t.dbf->appendRecord(bytes);
    else t.dbf->writeRecord(recno, bytes);
  });
  // After a post, the posted record is current and neither eof nor bof holds.
  t.mode = EditMode::None;
  t.pendingMemos.clear();
  t.cur = recno;
  t.eof = t.bof = false;
}

void Table::cancel() {
  impl_->mode = EditMode::None;
  impl_->pendingMemos.clear();
}

namespace {
void setMark(Table& table, TableImpl& t, char mark) {
  // An unposted new record is dropped; pending changes of an existing one are kept.
  if (t.mode == EditMode::Append) {
    table.cancel();
    return;
  }
  // Pending changes to an existing record are posted first; the mark is then written as a separate
  // change.
  table.post();
  if (t.cur == 0) throw XbaseError(fileName(t.path) + ": there is no current record");
  std::string old(t.dbf->record(t.cur));
  // A record that already carries the mark is left alone and nothing is written.
  if (old[0] == mark) return;
  std::string bytes = old;
  bytes[0] = mark;
  t.changeRecord(t.cur, &old, bytes, nullptr, [&] { t.dbf->writeRecord(t.cur, bytes); });
}
}  // namespace

void Table::deleteRecord() { setMark(*this, *impl_, '*'); }
void Table::recall() { setMark(*this, *impl_, ' '); }

void Table::memoToFile(std::string_view field, const fs::path& file) const {
  if (this->field(field).type != FieldType::Memo) throw XbaseError("field " + std::string(field) + " is not a memo field");
  const TableImpl& t = *impl_;
  RecordView v(*t.dbf, t.memoFile(), t.currentBytes(), t.currentRecnoForRead(), &t.pendingMemos);
  std::string bytes = v.memoText(t.fieldIndexOrThrow(field));
  // The stored bytes are written without conversion to UTF-8.
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // The stream is tested after close() so that a failure while flushing is also caught. A partly
  // written file is removed.
  if (!out) {
    std::error_code ec;
    fs::remove(file, ec);
    throw XbaseError("cannot write " + file.string());
  }
}

void Table::fileToMemo(std::string_view field, const fs::path& file) {
  if (this->field(field).type != FieldType::Memo) throw XbaseError("field " + std::string(field) + " is not a memo field");
  std::ifstream in(file, std::ios::binary);
  if (!in) throw XbaseError("cannot read " + file.string());
  std::ostringstream bytes;
  bytes << in.rdbuf();
  edit();
  // The file's bytes are stored as they are, with none of the code-page conversion that setMemo()
  // applies.
  impl_->pendingMemos[impl_->fieldIndexOrThrow(field)] = bytes.str();
}

// ---------------------------------------------------------------- filtering

void Table::setQuery(const std::string& expression) {
  TableImpl& t = *impl_;
  // Empty or all-blank text removes the query.
  if (expression.find_first_not_of(' ') == std::string::npos) {
    t.query = Expression();
    t.queryText.clear();
  } else {
    std::string blank = t.dbf->blankRecord();
    // The expression is parsed against a blank record with no memo file and must give a logical
    // result on it.
    RecordView probe(*t.dbf, nullptr, blank, 0);
    Expression e(t.fromUtf8(expression), &probe);
    if (e.evaluate(probe).type != ValueType::Logical)
      throw ExpressionError(expression, 1, "a query must be a logical expression");
    t.query = std::move(e);
    t.queryText = expression;
  }
  // The canonical form is taken from the compiled expression's text, and this happens also when
  // the query is removed.
  t.queryCanonical = canonicalCondition(t.query.text());
  t.changed();
}

const std::string& Table::query() const { return impl_->queryText; }

void Table::setDeletedHidden(bool hidden) {
  impl_->hideDeleted = hidden;
  impl_->changed();
}
bool Table::deletedHidden() const { return impl_->hideDeleted; }

Value Table::evaluate(const std::string& expression) const { return evaluate(compile(expression)); }

Expression Table::compile(const std::string& expression) const {
  const TableImpl& t = *impl_;
  std::string blank = t.dbf->blankRecord();
  RecordView probe(*t.dbf, nullptr, blank, 0);
  return Expression(t.fromUtf8(expression), &probe);
}

Value Table::evaluate(const Expression& expression) const {
  const TableImpl& t = *impl_;
  RecordView v(*t.dbf, t.memoFile(), t.currentBytes(), t.currentRecnoForRead(), &t.pendingMemos);
  return t.toUtf8(expression.evaluate(v));
}

void Table::setBulkMode(bool on) {
  impl_->bulk = on;
  // Turning bulk mode off writes the held index pages at once.
  if (!on) flush();
}

void Table::flush() {
  if (impl_->cdx) impl_->cdx->flush();
}

}  // namespace qvx::xbase
