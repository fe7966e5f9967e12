#include "xbase/DbfFile.h"

#include <algorithm>
#include <ctime>
#include <iterator>

#include "xbase/Expression.h"
#include "xbase/XbaseError.h"

namespace qvx::xbase {
namespace {

constexpr size_t kMaxFields = 255;

std::string headerFor(uint8_t version, uint8_t flags, uint32_t count, const std::vector<FieldDef>& fields,
                      uint16_t recordLength) {
  size_t headerLength = 32 + 32 * fields.size() + 2;  // terminator and one padding byte
  std::string h(headerLength, '\0');
  auto* p = reinterpret_cast<unsigned char*>(h.data());
  p[0] = version;
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  p[1] = static_cast<unsigned char>(tm.tm_year & 0xff);
  p[2] = static_cast<unsigned char>(tm.tm_mon + 1);
  p[3] = static_cast<unsigned char>(tm.tm_mday);
  putLe32(p + 4, count);
  putLe16(p + 8, static_cast<uint16_t>(headerLength));
  putLe16(p + 10, recordLength);
  p[28] = flags;
  for (size_t i = 0; i < fields.size(); ++i) {
    unsigned char* d = p + 32 + 32 * i;
    std::copy(fields[i].name.begin(), fields[i].name.end(), d);
    d[11] = static_cast<unsigned char>(fields[i].type);
    d[16] = static_cast<unsigned char>(fields[i].width);
    d[17] = static_cast<unsigned char>(fields[i].decimals);
  }
  p[32 + 32 * fields.size()] = 0x0D;
  return h;
}

uint16_t layOut(std::vector<FieldDef>& fields) {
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
        if (f.width < 1 || f.width > 20 || f.decimals < 0 || (f.decimals > 0 && f.decimals > f.width - 2))
          throw XbaseError("numeric field " + f.name + " needs a width of 1 to 20 and fitting decimals");
        break;
      default: throw XbaseError("field " + f.name + " has an unknown type");
    }
  }
  return fields;
}

void DbfFile::create(const std::filesystem::path& path, std::vector<FieldDef> fields) {
  fields = normalizedFields(std::move(fields));
  uint16_t recordLength = layOut(fields);
  bool memo = false;
  for (const auto& f : fields) memo = memo || f.type == FieldType::Memo;
  File out(path, "new");
  try {
    std::string bytes = headerFor(memo ? 0xF5 : 0x03, 0, 0, fields, recordLength);
    bytes.push_back('\x1A');
    out.writeAt(0, bytes);
  } catch (...) {
    out.close();
    std::error_code ec;
    std::filesystem::remove(path, ec);
    throw;
  }
}

void DbfFile::write(const std::filesystem::path& path, const DbfFile& layout, const std::string& records,
                    uint32_t count, bool structuralIndex) {
  File out(path, "replace");
  uint8_t flags = static_cast<uint8_t>((layout.flags_ & ~kFlagStructuralIndex) | (structuralIndex ? kFlagStructuralIndex : 0));
  std::string bytes = headerFor(layout.version_, flags, count, layout.fields_, layout.recordLength_);
  bytes += records;
  bytes.push_back('\x1A');
  out.writeAt(0, bytes);
  out.sync();
}

DbfFile::DbfFile(const std::filesystem::path& path) : file_(path, "rw") {
  file_.lockExclusive();
  const std::string name = fileName(path);
  uint64_t size = file_.size();
  if (size < 32 + 32 + 1) throw DamagedFileError(name + " is too short to be a table (" + std::to_string(size) + " bytes)");
  std::string head = file_.readAt(0, 32);
  auto* p = reinterpret_cast<const unsigned char*>(head.data());
  version_ = p[0];
  count_ = getLe32(p + 4);
  headerLength_ = getLe16(p + 8);
  recordLength_ = getLe16(p + 10);
  flags_ = p[28];
  static const uint8_t known[] = {0x02, 0x03, 0x30, 0x31, 0x32, 0x43, 0x63, 0x83, 0x8B, 0xCB, 0xF5, 0xFB};
  if (std::find(std::begin(known), std::end(known), version_) == std::end(known))
    throw DamagedFileError(name + " is not an xBase table (version byte " + std::to_string(version_) + ")");
  if (headerLength_ < 32 + 32 + 1 || headerLength_ > size)
    throw DamagedFileError(name + " has an impossible header length " + std::to_string(headerLength_));
  headerBytes_ = file_.readAt(0, headerLength_);
  auto* h = reinterpret_cast<const unsigned char*>(headerBytes_.data());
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
  if (pos >= headerLength_ || fields_.empty()) throw DamagedFileError(name + " has no field list end mark or no fields");
  if (offset != recordLength_)
    throw DamagedFileError(name + ": record length " + std::to_string(recordLength_) + " does not match its fields (" +
                           std::to_string(offset) + ")");
  uint64_t room = (size - headerLength_) / recordLength_;
  if (count_ > room)
    throw DamagedFileError(name + " is truncated: the header counts " + std::to_string(count_) + " records, the file holds " +
                           std::to_string(room));
  data_ = count_ ? file_.readAt(headerLength_, static_cast<size_t>(count_) * recordLength_) : std::string();
  marks_.resize(count_);
  for (uint32_t r = 0; r < count_; ++r) marks_[r] = data_[static_cast<size_t>(r) * recordLength_];
}

bool DbfFile::hasMemo() const {
  for (const auto& f : fields_)
    if (f.type == FieldType::Memo) return true;
  return false;
}

void DbfFile::setStructuralIndex(bool on) {
  uint8_t flags = static_cast<uint8_t>(on ? (flags_ | kFlagStructuralIndex) : (flags_ & ~kFlagStructuralIndex));
  if (flags == flags_) return;
  flags_ = flags;
  file_.writeAt(28, &flags_, 1);
}

std::string_view DbfFile::record(uint32_t recno) const {
  return std::string_view(data_).substr(static_cast<size_t>(recno - 1) * recordLength_, recordLength_);
}

void DbfFile::writeRecord(uint32_t recno, std::string_view bytes) {
  size_t at = static_cast<size_t>(recno - 1) * recordLength_;
  file_.writeAt(headerLength_ + at, bytes);
  data_.replace(at, recordLength_, bytes);
  marks_[recno - 1] = bytes[0];
}

uint32_t DbfFile::appendRecord(std::string_view bytes) {
  uint64_t at = headerLength_ + static_cast<uint64_t>(count_) * recordLength_;
  std::string out(bytes);
  out.push_back('\x1A');
  file_.writeAt(at, out);
  data_.append(bytes);
  marks_.push_back(bytes[0]);
  ++count_;
  writeHeaderCounts();
  return count_;
}

void DbfFile::writeHeaderCounts() {
  unsigned char b[8];
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  b[0] = static_cast<unsigned char>(tm.tm_year & 0xff);
  b[1] = static_cast<unsigned char>(tm.tm_mon + 1);
  b[2] = static_cast<unsigned char>(tm.tm_mday);
  putLe32(b + 3, count_);
  file_.writeAt(1, b, 7);
}

std::string DbfFile::blankRecord() const { return std::string(recordLength_, ' '); }

}  // namespace qvx::xbase
