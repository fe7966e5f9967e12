/*
 * Reads the fields of one record from its raw bytes. raw() cuts a field out by its offset and
 * width. memoBlock() turns a memo field's pointer into a block number, and memoText() turns that
 * number into text: it prefers a pending memo that has not been posted and otherwise reads the
 * memo file. fieldValue() converts the bytes into a Value according to the field type.
 * putMemoBlock() writes a block number in either of the two layouts that memoBlock() reads.
 */
#include "xbase/Dates.h"
#include "xbase/TableState.h"
#include "xbase/XbaseError.h"

namespace qvx::xbase {

// The comparison is exact, so the caller passes the name in the case the fields store it. Returns
// -1 when no field matches.
int RecordView::fieldIndex(std::string_view upperName) const {
  const auto& fields = dbf_.fields();
  for (size_t i = 0; i < fields.size(); ++i)
    if (fields[i].name == upperName) return static_cast<int>(i);
  return -1;
}

// The index must be a valid field position. The returned view points into bytes_ and lives only as
// long as that record buffer.
std::string_view RecordView::raw(int index) const {
  const FieldDef& f = dbf_.fields()[static_cast<size_t>(index)];
  return bytes_.substr(static_cast<size_t>(f.offset), static_cast<size_t>(f.width));
}

// A 4-byte field holds the block in binary; wider fields hold decimal digits padded with blanks or
// NULs. Leading padding is skipped and padding after digits ends the number: "   123  " gives 123,
// and an all-blank field gives 0, the empty memo.
uint32_t RecordView::memoBlock(int index) const {
  std::string_view r = raw(index);
  if (r.size() == 4) return getLe32(reinterpret_cast<const unsigned char*>(r.data()));
  uint64_t block = 0;
  bool any = false;
  for (char c : r) {
    if (c == ' ' || c == '\0') {
      if (any) break;
      continue;
    }
    if (c < '0' || c > '9')
      throw DamagedFileError(fileName(dbf_.path()) + ": record " + std::to_string(recno_) + ", memo field " +
                             dbf_.fields()[static_cast<size_t>(index)].name + " holds no block number");
    block = block * 10 + static_cast<uint64_t>(c - '0');
    any = true;
    // The check runs after every digit, so block stays at most 0xFFFFFFFF before the next
    // multiply, and block * 10 + 9 cannot overflow 64 bits.
    if (block > 0xFFFFFFFFu) throw DamagedFileError(fileName(dbf_.path()) + ": record " + std::to_string(recno_) + " has an impossible memo block number");
  }
  return static_cast<uint32_t>(block);
}

// A nonzero block of width 10 is stored right-aligned: 57 becomes eight blanks followed by "57".
// Block 0 is stored as all blanks.
void putMemoBlock(std::string& bytes, const FieldDef& f, uint32_t block) {
  std::string pointer;
  if (f.width == 4) {
    unsigned char b[4];
    putLe32(b, block);
    pointer.assign(reinterpret_cast<const char*>(b), 4);
  } else {
    pointer = block ? std::to_string(block) : std::string();
    pointer.insert(0, static_cast<size_t>(f.width) - pointer.size(), ' ');
  }
  bytes.replace(static_cast<size_t>(f.offset), static_cast<size_t>(f.width), pointer);
}

std::string RecordView::memoText(int index) const {
  // pending_ maps a field index to memo text that has been set but not yet posted, so reads during
  // an edit see the new text.
  if (pending_) {
    auto it = pending_->find(index);
    if (it != pending_->end()) return it->second;
  }
  uint32_t block = memoBlock(index);
  // Block 0 is the empty memo and needs no memo file.
  if (block == 0) return {};
  if (!memo_) throw DamagedFileError(fileName(dbf_.path()) + " refers to memos but its memo file is not open");
  try {
    return memo_->read(block);
  } catch (const DamagedFileError& e) {
    // Rethrows with the record number and field name added to the message.
    throw DamagedFileError(std::string(e.what()) + " (record " + std::to_string(recno_) + ", field " +
                           dbf_.fields()[static_cast<size_t>(index)].name + ")");
  }
}

Value RecordView::fieldValue(int index) const {
  const FieldDef& f = dbf_.fields()[static_cast<size_t>(index)];
  std::string_view r = raw(index);
  switch (f.type) {
    case FieldType::Character: return Value::character(std::string(r));
    // Any other byte, a blank included, reads as false.
    case FieldType::Logical: return Value::boolean(r[0] == 'T' || r[0] == 't' || r[0] == 'Y' || r[0] == 'y');
    case FieldType::Date: return Value::date(julianFromDtos(r));
    case FieldType::Numeric: {
      std::string s(r);
      // strtod stops at the first character that is not part of a number; an all-blank field gives
      // 0.
      return Value::num(std::strtod(s.c_str(), nullptr));
    }
    case FieldType::Memo: return Value::character(memoText(index));
  }
  return {};
}

}  // namespace qvx::xbase
