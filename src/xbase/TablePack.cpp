// Pack (removing records with the deletion mark), the crash-safe commit of
// its new files, and the consistency check of a table's files.
#include <algorithm>

#include "xbase/TableState.h"

namespace qvx::xbase {
namespace fs = std::filesystem;

namespace {

// Pack writes "X.DBF.new", "X.FPT.new" and "X.CDX.new" completely, then
// renames "X.DBF.new" to "X.DBF.pack": from that moment the new files are
// the table, and an interrupted commit is finished at the next open. Before
// it, the old files are untouched and the new ones are dropped.
struct CommitPaths {
  fs::path dbf, fpt, cdx, newDbf, newFpt, newCdx, marker;
  explicit CommitPaths(const fs::path& dbfPath)
      : dbf(dbfPath),
        fpt(siblingPath(dbfPath, ".FPT")),
        cdx(siblingPath(dbfPath, ".CDX")),
        newDbf(withSuffix(dbfPath, ".new")),
        newFpt(withSuffix(fpt, ".new")),
        newCdx(withSuffix(cdx, ".new")),
        marker(withSuffix(dbfPath, ".pack")) {}

  void finish(bool hasIndex) const {
    if (fs::exists(newFpt)) fs::rename(newFpt, fpt);
    if (fs::exists(newCdx)) fs::rename(newCdx, cdx);
    else if (!hasIndex) fs::remove(cdx);
    fs::rename(marker, dbf);
  }
  void drop() const {
    std::error_code ec;
    fs::remove(newDbf, ec);
    fs::remove(newFpt, ec);
    fs::remove(newCdx, ec);
  }
};

}  // namespace

void recoverInterruptedCommit(const fs::path& dbfPath) {
  CommitPaths p(dbfPath);
  if (fs::exists(p.marker)) p.finish(true);
  else p.drop();
}

void Table::pack() {
  TableImpl& t = *impl_;
  post();
  CommitPaths paths(t.path);
  paths.drop();
  const DbfFile& old = *t.dbf;
  try {
    // Surviving records, with their memos copied into a fresh memo file.
    std::unique_ptr<MemoFile> newMemo;
    if (old.hasMemo()) {
      MemoFile::create(paths.newFpt, t.memo.blockSize());
      newMemo = std::make_unique<MemoFile>(paths.newFpt);
    }
    std::string records;
    uint32_t count = 0;
    for (uint32_t r = 1; r <= old.recCount(); ++r) {
      std::string bytes(old.record(r));
      if (bytes[0] == '*') continue;
      if (newMemo) {
        RecordView v(old, t.memoFile(), bytes, r);
        for (size_t i = 0; i < old.fields().size(); ++i) {
          const FieldDef& f = old.fields()[i];
          if (f.type != FieldType::Memo) continue;
          uint32_t block = newMemo->write(v.memoText(static_cast<int>(i)), 0);
          std::string text = block ? std::to_string(block) : std::string();
          if (f.width == 4) {
            unsigned char b[4];
            putLe32(b, block);
            bytes.replace(static_cast<size_t>(f.offset), 4, reinterpret_cast<const char*>(b), 4);
          } else {
            bytes.replace(static_cast<size_t>(f.offset), static_cast<size_t>(f.width),
                          std::string(static_cast<size_t>(f.width) - text.size(), ' ') + text);
          }
        }
      }
      records += bytes;
      ++count;
    }
    // Tags over the new records.
    std::vector<TagState> newTags;
    if (!t.tags.empty()) {
      uint16_t length = old.recordLength();
      for (const TagState& tag : t.tags) {
        TagState copy = t.makeTag(tag.data.name, tag.data.keyExpression, tag.data.descending, tag.data.forExpression);
        copy.data.keyLength = tag.data.keyLength;
        std::vector<CdxEntry> entries;
        for (uint32_t r = 1; r <= count; ++r) {
          RecordView v(old, newMemo.get(), std::string_view(records).substr(static_cast<size_t>(r - 1) * length, length), r);
          if (t.inTag(copy, v)) entries.push_back({t.keyOf(copy, v), r});
        }
        std::sort(entries.begin(), entries.end());
        copy.data.entries = std::set<CdxEntry>(entries.begin(), entries.end());
        newTags.push_back(std::move(copy));
      }
      std::vector<const CdxTagData*> data;
      for (const TagState& tag : newTags) data.push_back(&tag.data);
      writeCdx(paths.newCdx, data, true);
    }
    if (newMemo) {
      File(paths.newFpt, "rw").sync();
      newMemo->close();
    }
    DbfFile::write(paths.newDbf, old, records, count, !newTags.empty());
    fs::rename(paths.newDbf, paths.marker);
    t.tags = std::move(newTags);
  } catch (...) {
    paths.drop();
    throw;
  }
  // Committed: move the new files into place (still holding the old table's
  // lock, so no one else starts on them), then reopen.
  paths.finish(!t.tags.empty());
  t.dbf.reset();
  t.memo.close();
  t.dbf = std::make_unique<DbfFile>(t.path);
  if (t.dbf->hasMemo()) t.memo = MemoFile(t.memoPath());
  t.indexDirty = false;
  t.changed();
  first();
}

std::vector<std::string> Table::check() const {
  const TableImpl& t = *impl_;
  std::vector<std::string> problems;
  const DbfFile& dbf = *t.dbf;
  const std::string name = fileName(t.path);
  for (uint32_t r = 1; r <= dbf.recCount(); ++r) {
    RecordView v = t.view(r);
    std::string_view bytes = dbf.record(r);
    if (bytes[0] != ' ' && bytes[0] != '*')
      problems.push_back(name + ": record " + std::to_string(r) + " has an unknown deletion mark");
    for (size_t i = 0; i < dbf.fields().size(); ++i) {
      const FieldDef& f = dbf.fields()[i];
      if (f.type != FieldType::Memo) continue;
      try {
        v.memoText(static_cast<int>(i));
      } catch (const XbaseError& e) {
        problems.push_back(e.what());
      }
    }
  }
  if (const_cast<TableImpl&>(t).indexDirty) const_cast<TableImpl&>(t).writeIndex(false);
  fs::path cdx = t.indexPath();
  if (!fs::exists(cdx)) {
    if (!t.tags.empty() || dbf.structuralIndex()) problems.push_back("index " + fileName(cdx) + " is missing");
    return problems;
  }
  try {
    std::vector<CdxTagData> onDisk = readCdx(cdx, [&](const std::string& expression) {
      for (const TagState& tag : t.tags)
        if (tag.data.keyExpression == expression) return tag.data.padByte;
      return ' ';
    });
    if (onDisk.size() != t.tags.size())
      problems.push_back("index " + fileName(cdx) + " holds " + std::to_string(onDisk.size()) + " tags, the table uses " +
                         std::to_string(t.tags.size()));
    for (const CdxTagData& disk : onDisk) {
      auto tag = std::find_if(t.tags.begin(), t.tags.end(), [&](const TagState& s) { return s.data.name == disk.name; });
      if (tag == t.tags.end()) continue;
      std::vector<CdxEntry> expected = t.computeEntries(*tag);
      if (expected.size() != disk.entries.size() || !std::equal(expected.begin(), expected.end(), disk.entries.begin()))
        problems.push_back("index " + fileName(cdx) + ": tag " + disk.name + " does not match the records (" +
                           std::to_string(disk.entries.size()) + " keys, " + std::to_string(expected.size()) + " expected)");
    }
  } catch (const XbaseError& e) {
    problems.push_back(e.what());
  }
  return problems;
}

}  // namespace qvx::xbase
