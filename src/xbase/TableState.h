#pragma once
// Private to the table engine: the state behind Table and the record view
// that expressions evaluate against.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "xbase/CdxFile.h"
#include "xbase/CdxKey.h"
#include "xbase/CdxTree.h"
#include "xbase/DbfFile.h"
#include "xbase/Expression.h"
#include "xbase/MemoFile.h"
#include "xbase/Table.h"

namespace qvx::xbase {

// A record's bytes seen as fields (memos read from memo, or from pending
// changes when given). Text stays in the table's code page.
class RecordView : public RecordContext {
 public:
  RecordView(const DbfFile& dbf, const MemoFile* memo, std::string_view bytes, uint32_t recno,
             const std::map<int, std::string>* pendingMemos = nullptr)
      : dbf_(dbf), memo_(memo), bytes_(bytes), recno_(recno), pending_(pendingMemos) {}

  int fieldIndex(std::string_view upperName) const override;
  Value fieldValue(int index) const override;
  bool deleted() const override { return !bytes_.empty() && bytes_[0] == '*'; }
  const CodePage& codePage() const override { return dbf_.codePage(); }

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

// A tag as the table uses it: its definition, parsed expressions and what
// its condition tells about the records in it.
struct TagState {
  std::string name;
  std::string keyExpression;   // as stored (code page bytes)
  std::string forExpression;
  bool descending = false;
  uint16_t keyLength = 0;
  char pad = ' ';
  Expression key;
  Expression condition;  // empty: every record
  ValueType keyType = ValueType::Character;
  std::string conditionText;   // the condition in a canonical spelling, to compare with the query's
  bool excludesDeleted = false;  // the condition is ".not. deleted()": no entry is deleted
};

enum class EditMode { None, Append, Edit };

// Expression text in a canonical spelling (upper case, no blanks), so that
// two spellings of one condition compare equal.
std::string canonicalCondition(std::string_view expression);

class TableImpl {
 public:
  std::filesystem::path path;
  std::unique_ptr<DbfFile> dbf;
  MemoFile memo;
  std::unique_ptr<CdxFile> cdx;  // null when the table has no index open
  std::vector<TagState> tags;    // in index file order (creation order)
  int order = -1;                // index into tags, -1 natural order
  uint32_t cur = 0;
  bool eof = true, bof = true;
  Expression query;
  std::string queryText;       // as the caller gave it (UTF-8)
  std::string queryCanonical;  // canonicalCondition of the query
  bool hideDeleted = false;
  EditMode mode = EditMode::None;
  std::string buffer;
  std::map<int, std::string> pendingMemos;
  bool bulk = false;
  uint64_t generation = 0;
  std::string indexRepair;
  mutable std::optional<std::pair<uint64_t, uint32_t>> visibleCount;  // generation, count
  // Where the current record sits in the active tag, valid while nothing
  // changed since (same generation and order), so walking a tag costs no lookups.
  struct Cursor {
    CdxTree::Position position;
    uint64_t generation = 0;
    int order = -1;
  };
  std::optional<Cursor> cursor;
  mutable uint64_t onlyVisibleGeneration = ~uint64_t{0};
  mutable bool onlyVisible = false;

  std::filesystem::path indexPath() const;
  std::filesystem::path memoPath() const;
  const MemoFile* memoFile() const { return memo.isOpen() ? &memo : nullptr; }
  const CodePage& codePage() const { return dbf->codePage(); }

  RecordView view(uint32_t recno) const { return RecordView(*dbf, memoFile(), dbf->record(recno), recno); }
  bool visible(uint32_t recno) const;
  int fieldIndexOrThrow(std::string_view name) const;
  std::string_view currentBytes() const;  // pending change or current record
  uint32_t currentRecnoForRead() const;
  void checkRecno(uint32_t recno) const {
    if (recno == 0 || recno > dbf->recCount()) noSuchRecord(recno);
  }
  [[noreturn]] void noSuchRecord(uint32_t recno) const;
  // The record at p of the active tag, checked against the table.
  uint32_t recnoAt(const CdxTree::Position& p) const {
    uint32_t recno = p.recno();
    if (recno == 0 || recno > dbf->recCount()) indexRefersToNoRecord(recno);
    return recno;
  }
  [[noreturn]] void indexRefersToNoRecord(uint32_t recno) const;

  // Text between the caller (UTF-8) and the table (its code page). Tables
  // without a code page mark may hold UTF-8 written by an earlier version
  // of this program: such text is taken as UTF-8.
  bool mayHoldUtf8() const { return dbf->codePageMark() == 0; }
  std::string toUtf8(std::string_view bytes) const;
  std::string fromUtf8(std::string_view text, bool* replaced = nullptr) const { return codePage().fromUtf8(text, replaced); }
  Value toUtf8(Value v) const;
  std::string fieldText(const RecordView& record, int index) const;

  // Index keys.
  TagState makeTag(const std::string& name, const std::string& keyExpression, bool descending,
                   const std::string& forExpression) const;
  std::string keyOf(const TagState& tag, const RecordContext& record) const;
  bool inTag(const TagState& tag, const RecordContext& record) const;
  CdxTree tree(size_t tag) const { return CdxTree(*cdx, tag); }
  // The sorted keys of tags over all records, in one pass.
  std::vector<CdxTagKeys> gatherKeys(const std::vector<const TagState*>& which) const;
  static CdxTagHeader headerOf(const TagState& tag);
  // Opens the index file and its tags; rebuilds it when it was left marked.
  void openIndex();
  // Writes a new index file with keys (all tags) and renames it into place.
  void replaceIndex(std::vector<CdxTagKeys>& keys);
  void rebuildIndex();
  // Writes a changed record (through write) with its index entries: keys
  // are worked out first, then the index is marked, the record written and
  // the changed index pages after it. Nothing changes when a step fails
  // before the record is written.
  void changeRecord(uint32_t recno, const std::string* oldBytes, const std::string& newBytes,
                    const std::map<int, std::string>* pendingMemos, const std::function<void()>& write);
  void changed() { ++generation; }

  // Navigation in the active tag.
  bool tagShowsOnlyVisible(const TagState& tag) const;
  bool orderShowsOnlyVisible() const {
    if (onlyVisibleGeneration != generation) {
      onlyVisible = order >= 0 && tagShowsOnlyVisible(tags[static_cast<size_t>(order)]);
      onlyVisibleGeneration = generation;
    }
    return onlyVisible;
  }  // tagShowsOnlyVisible for the active tag, kept per generation
  // The record at p when it is visible, else 0.
  uint32_t visibleAt(const CdxTree::Position& p) const {
    uint32_t recno = recnoAt(p);
    return orderShowsOnlyVisible() || visible(recno) ? recno : 0;
  }
  bool stepTag(bool forward);
  [[gnu::noinline]] void locateCursor();
  void remember(const CdxTree::Position& p) { cursor = Cursor{p, generation, order}; }
  bool stepNatural(bool forward);
  bool edge(bool first);
  uint32_t firstVisible() const;
};

// Puts a memo's first block into the memo field f of a record's bytes.
void putMemoBlock(std::string& bytes, const FieldDef& f, uint32_t block);

// Journal of a pack: finishes or drops an interrupted one. Called before open.
void recoverInterruptedCommit(const std::filesystem::path& dbfPath);
std::filesystem::path siblingPath(const std::filesystem::path& dbfPath, const char* upperExtension);
std::filesystem::path withSuffix(const std::filesystem::path& path, const char* suffix);

}  // namespace qvx::xbase
