/*
 * Creates, opens and writes xBase table files. create validates the fields, lays out their offsets
 * and writes a header with no records. The constructor checks the header against the file size,
 * then maps the file read-only with room to spare, so record() reads from memory while writes go
 * through the file and show up in the shared mapping. DbfCopy streams records into a new file and
 * writes its header last, once the count is known.
 */
#include "xbase/DbfFile.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <iterator>
#include <sys/mman.h>

#include "xbase/Expression.h"
#include "xbase/XbaseError.h"

namespace qvx::xbase {
namespace {

constexpr size_t kMaxFields = 255;

// Room reserved beyond the end of the file when it is mapped, so that
// appends rarely need a new mapping.
constexpr uint64_t kMapReserve = 64u << 20;

// Three bytes: years since 1900 (kept to one byte), month, day.
void stampDate(unsigned char* p) {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  p[0] = static_cast<unsigned char>(tm.tm_year & 0xff);
  p[1] = static_cast<unsigned char>(tm.tm_mon + 1);
  p[2] = static_cast<unsigned char>(tm.tm_mday);
}

std::string headerFor(uint8_t version, uint8_t codePageMark, const std::vector<FieldDef>& fields, uint16_t recordLength) {
  // A 32-byte header, one 32-byte descriptor per field, the 0x0D terminator and a zero byte; the
  // record count stays 0.
  size_t headerLength = 32 + 32 * fields.size() + 2;  // terminator and one padding byte
  std::string h(headerLength, '\0');
  auto* p = reinterpret_cast<unsigned char*>(h.data());
  p[0] = version;
  stampDate(p + 1);
  putLe16(p + 8, static_cast<uint16_t>(headerLength));
  putLe16(p + 10, recordLength);
  p[29] = codePageMark;
  for (size_t i = 0; i < fields.size(); ++i) {
    unsigned char* d = p + 32 + 32 * i;
    // normalizedFields limits names to 10 characters, so the zero-filled eleventh byte ends every
    // name.
    std::copy(fields[i].name.begin(), fields[i].name.end(), d);
    d[11] = static_cast<unsigned char>(fields[i].type);
    d[16] = static_cast<unsigned char>(fields[i].width);
    d[17] = static_cast<unsigned char>(fields[i].decimals);
  }
  p[32 + 32 * fields.size()] = 0x0D;
  return h;
}

uint16_t layOut(std::vector<FieldDef>& fields) {
  // Offsets start at 1, after the deletion mark: C(10) then N(5) give offsets 1 and 11 and a
  // length of 16. At most 255 fields of width 254 give 64771, which fits in 16 bits.
  int offset = 1;
  for (auto& f : fields) {
    f.offset = offset;
    offset += f.width;
  }
  return static_cast<uint16_t>(offset);
}

}  // namespace

std::vector<FieldDef> normalizedFields(std::vector<FieldDef> fields) {
  if (fields.empty() || fields.size() > kMaxFields) throw XbaseError("a table needs 1 to 255 fields");
  for (size_t i = 0; i < fields.size(); ++i) {
    auto& f = fields[i];
    // Names are upper-cased before the length and duplicate checks, so "name" and "NAME" collide.
    f.name = upperAscii(f.name);
    if (f.name.empty() || f.name.size() > 10) throw XbaseError("field name \"" + f.name + "\" must have 1 to 10 characters");
    for (size_t j = 0; j < i; ++j)
      if (fields[j].name == f.name) throw XbaseError("field name \"" + f.name + "\" is used twice");
    switch (f.type) {
      case FieldType::Character:
        if (f.width < 1 || f.width > 254) throw XbaseError("character field " + f.name + " needs a width of 1 to 254");
        f.decimals = 0;
        break;
      case FieldType::Logical: f.width = 1, f.decimals = 0; break;
      case FieldType::Date: f.width = 8, f.decimals = 0; break;
      case FieldType::Memo: f.width = 10, f.decimals = 0; break;
      case FieldType::Numeric:
        // Decimals need room for a digit and the point: width 5 allows at most 3.
        if (f.width < 1 || f.width > 20 || f.decimals < 0 || (f.decimals > 0 && f.decimals > f.width - 2))
          throw XbaseError("numeric field " + f.name + " needs a width of 1 to 20 and fitting decimals");
        break;
      default: throw XbaseError("field " + f.name + " has an unknown type");
    }
  }
  return fields;
}

void DbfFile::create(const std::filesystem::path& path, std::vector<FieldDef> fields, uint8_t codePageMark) {
  // Validation runs before the file is opened, so a bad definition leaves no file behind.
  fields = normalizedFields(std::move(fields));
  uint16_t recordLength = layOut(fields);
  bool memo = false;
  for (const auto& f : fields) memo = memo || f.type == FieldType::Memo;
  File out(path, "new");
  try {
    std::string bytes = headerFor(memo ? 0xF5 : 0x03, codePageMark, fields, recordLength);
    bytes.push_back('\x1A');
    out.writeAt(0, bytes);
  } catch (...) {
    out.close();
    std::error_code ec;
    std::filesystem::remove(path, ec);
    throw;
  }
}

DbfFile::DbfFile(const std::filesystem::path& path) : file_(path, "rw") {
  file_.lockExclusive();
  const std::string name = fileName(path);
  uint64_t size = file_.size();
  // A header, one descriptor and the terminator take at least 65 bytes.
  if (size < 32 + 32 + 1) throw DamagedFileError(name + " is too short to be a table (" + std::to_string(size) + " bytes)");
  std::string head = file_.readAt(0, 32);
  auto* p = reinterpret_cast<const unsigned char*>(head.data());
  uint8_t version = p[0];
  count_ = getLe32(p + 4);
  headerLength_ = getLe16(p + 8);
  recordLength_ = getLe16(p + 10);
  static const uint8_t known[] = {0x02, 0x03, 0x30, 0x31, 0x32, 0x43, 0x63, 0x83, 0x8B, 0xCB, 0xF5, 0xFB};
  if (std::find(std::begin(known), std::end(known), version) == std::end(known))
    throw DamagedFileError(name + " is not an xBase table (version byte " + std::to_string(version) + ")");
  if (headerLength_ < 32 + 32 + 1 || headerLength_ > size)
    throw DamagedFileError(name + " has an impossible header length " + std::to_string(headerLength_));
  header_ = file_.readAt(0, headerLength_);
  auto* h = reinterpret_cast<const unsigned char*>(header_.data());
  size_t pos = 32;
  int offset = 1;
  while (pos < headerLength_ && h[pos] != 0x0D) {
    if (pos + 32 > headerLength_) throw DamagedFileError(name + " has a field list without its end mark");
    FieldDef f;
    const unsigned char* d = h + pos;
    size_t len = 0;
    while (len < 11 && d[len]) ++len;
    f.name = upperAscii(std::string(reinterpret_cast<const char*>(d), len));
    char type = static_cast<char>(d[11]);
    f.width = d[16];
    f.decimals = d[17];
    switch (type) {
      case 'C':
        // E.g. width byte 44 with decimals byte 1 gives a width of 300.
        f.type = FieldType::Character;
        // Some writers keep widths above 255 in the decimals byte.
        if (f.decimals) f.width += 256 * f.decimals, f.decimals = 0;
        break;
      case 'L': f.type = FieldType::Logical; break;
      case 'D': f.type = FieldType::Date; break;
      case 'N':
      case 'F': f.type = FieldType::Numeric; break;
      case 'M':
        f.type = FieldType::Memo;
        if (f.width != 10 && f.width != 4) throw DamagedFileError(name + ": memo field " + f.name + " has width " + std::to_string(f.width));
        break;
      default:
        throw DamagedFileError(name + ": field " + f.name + " has the unsupported type '" + std::string(1, type) + "'");
    }
    if (f.name.empty() || f.width == 0) throw DamagedFileError(name + " has a field without a name or width");
    f.offset = offset;
    offset += f.width;
    fields_.push_back(f);
    pos += 32;
  }
  // Running off the header without 0x0D, or a terminator right at offset 32, marks the file
  // damaged.
  if (pos >= headerLength_ || fields_.empty()) throw DamagedFileError(name + " has no field list end mark or no fields");
  // Every field has a nonzero width, so recordLength_ is at least 2 past this check and the
  // division below never divides by zero.
  if (offset != recordLength_)
    throw DamagedFileError(name + ": record length " + std::to_string(recordLength_) + " does not match its fields (" +
                           std::to_string(offset) + ")");
  // Whole records after the header; extra bytes such as the end mark are allowed, a shortfall is
  // not.
  uint64_t room = (size - headerLength_) / recordLength_;
  if (count_ > room)
    throw DamagedFileError(name + " is truncated: the header counts " + std::to_string(count_) + " records, the file holds " +
                           std::to_string(room));
  codePage_ = &CodePage::forMark(codePageMark());
  // Maps kMapReserve past the current end so that appended records appear in the shared mapping
  // without remapping.
  map(size + kMapReserve);
}

DbfFile::~DbfFile() { close(); }

void DbfFile::close() {
  if (map_) munmap(const_cast<char*>(map_), mapLength_);
  map_ = nullptr;
  file_.close();
}

void DbfFile::map(uint64_t length) {
  // The new mapping is made before the old one is dropped, so a failed mmap leaves the old view in
  // place.
  void* at = mmap(nullptr, length, PROT_READ, MAP_SHARED, file_.fd(), 0);
  if (at == MAP_FAILED) throw IoError("cannot map " + file_.path().string() + " into memory", errno);
  if (map_) munmap(const_cast<char*>(map_), mapLength_);
  map_ = static_cast<const char*>(at);
  mapLength_ = length;
}

bool DbfFile::hasMemo() const {
  for (const auto& f : fields_)
    if (f.type == FieldType::Memo) return true;
  return false;
}

void DbfFile::setStructuralIndex(bool on) {
  char flags = static_cast<char>(on ? (header_[28] | kFlagStructuralIndex) : (header_[28] & ~kFlagStructuralIndex));
  if (flags == header_[28]) return;
  file_.writeAt(28, &flags, 1);
  header_[28] = flags;
}

std::string_view DbfFile::record(uint32_t recno) const {
  // No range check: recno must be 1 to recCount().
  return std::string_view(map_ + headerLength_ + static_cast<uint64_t>(recno - 1) * recordLength_, recordLength_);
}

void DbfFile::writeRecord(uint32_t recno, std::string_view bytes) {
  file_.writeAt(headerLength_ + static_cast<uint64_t>(recno - 1) * recordLength_, bytes);
}

uint32_t DbfFile::appendRecord(std::string_view bytes) {
  uint64_t at = headerLength_ + static_cast<uint64_t>(count_) * recordLength_;
  // Remaps when the new record and one more would not fit, which invalidates earlier views from
  // record().
  if (at + 2 * recordLength_ > mapLength_) map(at + kMapReserve);
  std::string out(bytes);
  // The end mark follows the new record; the next append writes over it.
  out.push_back('\x1A');
  file_.writeAt(at, out);
  writeHeaderCounts(count_ + 1);
  return ++count_;
}

void DbfFile::writeHeaderCounts(uint32_t count) {
  // Date bytes 1 to 3 and the count at 4 to 7 go out in one write, and header_ is kept in step.
  unsigned char b[7];
  stampDate(b);
  putLe32(b + 3, count);
  file_.writeAt(1, b, 7);
  header_.replace(1, 7, reinterpret_cast<const char*>(b), 7);
}

std::string DbfFile::blankRecord() const { return std::string(recordLength_, ' '); }

// ---------------------------------------------------------------- a packed copy

DbfCopy::DbfCopy(const std::filesystem::path& path, const DbfFile& like) : file_(path, "replace"), header_(like.header()) {
  // Records start right after the copied header, which finish() rewrites.
  written_ = header_.size();
}

void DbfCopy::add(std::string_view record) {
  buffer_.append(record);
  ++count_;
  // Flushes in chunks of about 1 MiB, so memory stays bounded whatever the table size.
  if (buffer_.size() >= (1u << 20)) {
    file_.writeAt(written_, buffer_);
    written_ += buffer_.size();
    buffer_.clear();
  }
}

// Call once, after the last add(). The header goes out last, with this copy's count, date and
// structural index flag, so the file describes its records only once all of them are written.
void DbfCopy::finish(bool structuralIndex) {
  buffer_.push_back('\x1A');
  file_.writeAt(written_, buffer_);
  auto* p = reinterpret_cast<unsigned char*>(header_.data());
  stampDate(p + 1);
  putLe32(p + 4, count_);
  p[28] = static_cast<unsigned char>((p[28] & ~DbfFile::kFlagStructuralIndex) | (structuralIndex ? DbfFile::kFlagStructuralIndex : 0));
  file_.writeAt(0, header_);
  file_.sync();
}

}  // namespace qvx::xbase
