// Pack (removing records with the deletion mark), the crash-safe commit of
// its new files, and the consistency checks of a table's files.
#include <algorithm>
#include <unordered_set>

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

namespace {

// Text of a table without a code page mark that an earlier version of this
// program stored as UTF-8, in the table's code page; other text as it is.
// width: a character field's width (its text is padded to it), 0 for a memo.
std::string legacyText(const TableImpl& t, std::string_view bytes, size_t width) {
  std::string_view text = bytes;
  if (width)
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (!t.mayHoldUtf8() || !isUtf8BeyondAscii(text)) return std::string(bytes);
  std::string out = t.fromUtf8(text);
  if (width) out.resize(width, ' ');
  return out;
}

}  // namespace

void Table::pack() {
  TableImpl& t = *impl_;
  post();
  CommitPaths paths(t.path);
  paths.drop();
  const DbfFile& old = *t.dbf;
  bool indexed = !t.tags.empty();
  try {
    // Surviving records, with their memos copied into a fresh memo file and
    // their keys gathered for the new index.
    std::unique_ptr<MemoFile> newMemo;
    if (old.hasMemo()) {
      MemoFile::create(paths.newFpt, t.memo.blockSize());
      newMemo = std::make_unique<MemoFile>(paths.newFpt);
    }
    DbfCopy copy(paths.newDbf, old);
    std::vector<CdxTagKeys> keys(t.tags.size());
    for (size_t i = 0; i < t.tags.size(); ++i) keys[i].tag = TableImpl::headerOf(t.tags[i]);
    for (uint32_t r = 1; r <= old.recCount(); ++r) {
      if (old.isDeleted(r)) continue;
      std::string bytes(old.record(r));
      RecordView was(old, t.memoFile(), old.record(r), r);
      for (size_t i = 0; i < old.fields().size(); ++i) {
        const FieldDef& f = old.fields()[i];
        if (f.type == FieldType::Character) {
          bytes.replace(static_cast<size_t>(f.offset), static_cast<size_t>(f.width),
                        legacyText(t, was.raw(static_cast<int>(i)), static_cast<size_t>(f.width)));
        } else if (f.type == FieldType::Memo && newMemo) {
          putMemoBlock(bytes, f, newMemo->write(legacyText(t, was.memoText(static_cast<int>(i)), 0)));
        }
      }
      copy.add(bytes);
      RecordView now(old, newMemo.get(), bytes, copy.count());
      for (size_t i = 0; i < t.tags.size(); ++i)
        if (t.inTag(t.tags[i], now)) keys[i].add(t.keyOf(t.tags[i], now), copy.count());
    }
    if (indexed) {
      for (CdxTagKeys& k : keys) k.sort();
      CdxFile::create(paths.newCdx, keys, true);
    }
    if (newMemo) {
      File(paths.newFpt, "rw").sync();
      newMemo->close();
    }
    copy.finish(indexed);
    fs::rename(paths.newDbf, paths.marker);
  } catch (...) {
    paths.drop();
    throw;
  }
  // Committed: move the new files into place (still holding the old table's
  // lock, so no one else starts on them), then reopen.
  if (t.cdx) t.cdx->close();
  t.cdx.reset();
  paths.finish(indexed);
  t.dbf.reset();
  t.memo.close();
  t.dbf = std::make_unique<DbfFile>(t.path);
  if (t.dbf->hasMemo()) t.memo = MemoFile(t.memoPath());
  int order = t.order;
  if (indexed) t.openIndex();
  t.order = order;
  t.changed();
  first();
}

std::vector<std::string> Table::verifyIndex() const {
  const TableImpl& t = *impl_;
  std::vector<std::string> problems;
  fs::path file = t.indexPath();
  if (!t.cdx) {
    if (t.dbf->structuralIndex() && !fs::exists(file)) problems.push_back("index " + fileName(file) + " is missing");
    return problems;
  }
  t.cdx->flush();
  t.cdx->dropCleanPages();
  const uint32_t count = t.dbf->recCount();
  std::unordered_set<uint32_t> visited;
  for (size_t i = 0; i < t.tags.size(); ++i) {
    const TagState& tag = t.tags[i];
    const std::string where = "index " + fileName(file) + ", tag " + tag.name + " does not match " + fileName(t.path) + ": ";
    const size_t before = problems.size();
    auto problem = [&](const std::string& what) {
      if (problems.size() - before < 10) problems.push_back(where + what);
    };
    // The tree's entries by record number, then the records in file order
    // (which reads the table front to back) against them.
    std::string stored(size_t{count} * tag.keyLength, '\0');
    std::vector<bool> held(size_t{count} + 1);
    try {
      t.tree(i).verify(
          [&](std::string_view key, uint32_t recno) {
            if (recno == 0 || recno > count) return problem("it refers to record " + std::to_string(recno));
            if (held[recno]) return problem("it holds record " + std::to_string(recno) + " twice");
            held[recno] = true;
            stored.replace(size_t{recno - 1} * tag.keyLength, tag.keyLength, key);
          },
          visited, problems);
      for (uint32_t r = 1; r <= count; ++r) {
        RecordView v = t.view(r);
        bool in = t.inTag(tag, v);
        if (in != held[r])
          problem(in ? "it lacks record " + std::to_string(r) : "it holds record " + std::to_string(r) + ", which its condition excludes");
        else if (in && t.keyOf(tag, v).compare(0, tag.keyLength, stored, size_t{r - 1} * tag.keyLength, tag.keyLength) != 0)
          problem("record " + std::to_string(r) + " has another key");
      }
    } catch (const XbaseError& e) {
      problems.push_back(e.what());
    }
  }
  return problems;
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
  for (std::string& p : verifyIndex()) problems.push_back(std::move(p));
  return problems;
}

}  // namespace qvx::xbase
