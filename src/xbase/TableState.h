#pragma once
// Private to the table engine: the state behind Table and the record view
// that expressions evaluate against.
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "xbase/CdxFile.h"
#include "xbase/DbfFile.h"
#include "xbase/Expression.h"
#include "xbase/MemoFile.h"
#include "xbase/Table.h"

namespace qvx::xbase {

// A record's bytes seen as fields (memos read from memo, or from pending
// changes when given).
class RecordView : public RecordContext {
 public:
  RecordView(const DbfFile& dbf, const MemoFile* memo, std::string_view bytes, uint32_t recno,
             const std::map<int, std::string>* pendingMemos = nullptr)
      : dbf_(dbf), memo_(memo), bytes_(bytes), recno_(recno), pending_(pendingMemos) {}

  int fieldIndex(std::string_view upperName) const override;
  Value fieldValue(int index) const override;
  bool deleted() const override { return !bytes_.empty() && bytes_[0] == '*'; }

  std::string_view raw(int index) const;
  uint32_t memoBlock(int index) const;  // DamagedFileError for garbage
  std::string memoText(int index) const;

 private:
  const DbfFile& dbf_;
  const MemoFile* memo_;
  std::string_view bytes_;
  uint32_t recno_;
  const std::map<int, std::string>* pending_;
};

struct TagState {
  CdxTagData data;
  Expression key;
  Expression condition;  // empty: every record
  ValueType keyType = ValueType::Character;
};

enum class EditMode { None, Append, Edit };

class TableImpl {
 public:
  std::filesystem::path path;
  std::unique_ptr<DbfFile> dbf;
  MemoFile memo;
  std::vector<TagState> tags;  // sorted by name
  int order = -1;              // index into tags, -1 natural order
  uint32_t cur = 0;
  bool eof = true, bof = true;
  Expression query;
  bool hideDeleted = false;
  EditMode mode = EditMode::None;
  std::string buffer;
  std::map<int, std::string> pendingMemos;
  bool indexDirty = false;
  bool bulk = false;
  uint64_t generation = 0;
  mutable std::optional<std::pair<uint64_t, uint32_t>> visibleCount;  // generation, count
  // Where the current record sits in the active tag, valid while nothing
  // changed since (same generation and order), so walking a tag costs no lookups.
  struct Cursor {
    std::set<CdxEntry>::const_iterator it;
    uint64_t generation = 0;
    int order = -1;
  };
  std::optional<Cursor> cursor;

  std::filesystem::path indexPath() const;
  std::filesystem::path memoPath() const;
  const MemoFile* memoFile() const { return memo.isOpen() ? &memo : nullptr; }

  RecordView view(uint32_t recno) const { return RecordView(*dbf, memoFile(), dbf->record(recno), recno); }
  bool visible(uint32_t recno) const;
  int fieldIndexOrThrow(std::string_view name) const;
  std::string_view currentBytes() const;  // pending change or current record
  uint32_t currentRecnoForRead() const;

  // Index keys.
  TagState makeTag(const std::string& name, const std::string& keyExpression, bool descending,
                   const std::string& forExpression) const;
  std::string keyOf(const TagState& tag, const RecordContext& record) const;
  bool inTag(const TagState& tag, const RecordContext& record) const;
  std::vector<CdxEntry> computeEntries(const TagState& tag) const;
  void updateTags(uint32_t recno, const std::string* oldBytes, const std::string& newBytes);
  void writeIndex(bool durable);
  void changed() { ++generation; }
  void afterChange();  // writes the index unless in bulk mode

  // Navigation in the active tag.
  std::set<CdxEntry>::const_iterator locate() const;
  bool stepTag(bool forward);
  void remember(std::set<CdxEntry>::const_iterator it) { cursor = Cursor{it, generation, order}; }
  bool stepNatural(bool forward);
  bool edge(bool first);
};

// Journal of a pack: finishes or drops an interrupted one. Called before open.
void recoverInterruptedCommit(const std::filesystem::path& dbfPath);
std::filesystem::path siblingPath(const std::filesystem::path& dbfPath, const char* upperExtension);
std::filesystem::path withSuffix(const std::filesystem::path& path, const char* suffix);

}  // namespace qvx::xbase
