// Index tags of a table: keys from expressions, opening and rebuilding the
// compound index file, and keeping its trees in step with record changes.
#include <algorithm>
#include <cctype>

#include "xbase/TableState.h"

namespace qvx::xbase {
namespace fs = std::filesystem;

// Strips spaces and tabs and upper-cases the text, then spells a leading "!" as ".NOT." unless it
// begins "!=". For example, "! deleted()" becomes "!DELETED()" and then ".NOT.DELETED()".
std::string canonicalCondition(std::string_view expression) {
  std::string out;
  for (char c : expression)
    if (c != ' ' && c != '\t') out.push_back(c);
  out = upperAscii(out);
  if (out.rfind("!", 0) == 0 && out.rfind("!=", 0) != 0) out = ".NOT." + out.substr(1);
  return out;
}

TagState TableImpl::makeTag(const std::string& name, const std::string& keyExpression, bool descending,
                            const std::string& forExpression) const {
  std::string upper = upperAscii(name);
  // A name is valid with 1 to 10 characters, a letter first and only letters, digits or _ after
  // it, checked on the upper-cased copy.
  bool valid = !upper.empty() && upper.size() <= 10 && std::isalpha(static_cast<unsigned char>(upper[0]));
  for (char c : upper) valid = valid && (std::isalnum(static_cast<unsigned char>(c)) || c == '_');
  if (!valid) throw XbaseError("\"" + name + "\" is not a valid tag name (1 to 10 letters, digits or _, starting with a letter)");
  // Both expressions are parsed and evaluated against a blank record with record number 0 and no
  // memo file. The key's value there fixes the tag's key type, length and pad byte.
  std::string blank = dbf->blankRecord();
  RecordView probe(*dbf, nullptr, blank, 0);
  TagState tag;
  tag.key = Expression(keyExpression, &probe);
  Value sample = tag.key.evaluate(probe);
  tag.keyType = sample.type;
  // A condition of blanks only counts as none, so forExpression is stored empty.
  if (!forExpression.empty() && forExpression.find_first_not_of(' ') != std::string::npos) {
    tag.condition = Expression(forExpression, &probe);
    if (tag.condition.evaluate(probe).type != ValueType::Logical)
      throw ExpressionError(forExpression, 1, "a tag condition must be a logical expression");
  }
  tag.name = upper;
  tag.keyExpression = keyExpression;
  tag.forExpression = tag.condition.empty() ? std::string() : forExpression;
  tag.descending = descending;
  tag.keyLength = static_cast<uint16_t>(keyLengthFor(sample));
  tag.pad = keyPadByte(sample.type);
  tag.conditionText = canonicalCondition(tag.forExpression);
  // Compares the canonical spelling, so "!deleted()" and ".not. DELETED()" both set the flag.
  tag.excludesDeleted = tag.conditionText == ".NOT.DELETED()";
  return tag;
}

std::string TableImpl::keyOf(const TagState& tag, const RecordContext& record) const {
  return encodeKey(tag.key.evaluate(record), tag.keyLength);
}

bool TableImpl::inTag(const TagState& tag, const RecordContext& record) const {
  // Gives the same answer as evaluating ".NOT.DELETED()", without evaluating it for each record.
  if (tag.excludesDeleted) return !record.deleted();  // the condition every fax log tag has, without evaluating it
  // An empty condition admits every record.
  return tag.condition.empty() || tag.condition.test(record);
}

CdxTagHeader TableImpl::headerOf(const TagState& tag) {
  CdxTagHeader h;
  h.name = tag.name;
  h.keyExpression = tag.keyExpression;
  h.forExpression = tag.forExpression;
  h.descending = tag.descending;
  h.keyLength = tag.keyLength;
  h.pad = tag.pad;
  return h;
}

// Evaluates every tag in which over each record in one pass from 1 to recCount, then sorts each
// tag's keys. Deleted records are included unless a tag's condition leaves them out.
std::vector<CdxTagKeys> TableImpl::gatherKeys(const std::vector<const TagState*>& which) const {
  std::vector<CdxTagKeys> out(which.size());
  for (size_t i = 0; i < which.size(); ++i) {
    out[i].tag = headerOf(*which[i]);
    // Reserves for the case where every record is in the tag.
    out[i].keys.reserve(size_t{dbf->recCount()} * which[i]->keyLength);
    out[i].recnos.reserve(dbf->recCount());
  }
  for (uint32_t r = 1; r <= dbf->recCount(); ++r) {
    RecordView v = view(r);
    for (size_t i = 0; i < which.size(); ++i)
      if (inTag(*which[i], v)) out[i].add(keyOf(*which[i], v), r);
  }
  for (CdxTagKeys& k : out) k.sort();
  return out;
}

// ---------------------------------------------------------------- the index file

void TableImpl::openIndex() {
  fs::path file = indexPath();
  cdx = std::make_unique<CdxFile>(file);
  tags.clear();
  try {
    for (size_t i = 0; i < cdx->tags().size(); ++i) {
      const CdxTagHeader& h = cdx->tags()[i];
      TagState tag;
      try {
        tag = makeTag(h.name, h.keyExpression, h.descending, h.forExpression);
      } catch (const XbaseError& e) {
        // Any parse or type error becomes an IndexMismatchError that names the index, the tag and
        // the table.
        throw IndexMismatchError("index " + fileName(file) + ", tag " + h.name + " does not fit " + fileName(path) + ": " + e.what());
      }
      // Character keys keep the stored length. Other key types must give the stored length
      // exactly, or the index is rejected.
      if (tag.keyType == ValueType::Character) tag.keyLength = h.keyLength;  // the writer's key length holds for character keys
      else if (tag.keyLength != h.keyLength)
        throw IndexMismatchError("index " + fileName(file) + ", tag " + h.name + " has keys of " + std::to_string(h.keyLength) +
                                 " bytes where its expression gives " + std::to_string(tag.keyLength));
      cdx->setPad(i, tag.pad);
      tags.push_back(std::move(tag));
    }
  } catch (...) {
    // On any failure no index is left open and the tag list is empty.
    cdx.reset();
    tags.clear();
    throw;
  }
  // Opening starts in natural order. changed() bumps the generation, so saved cursors and
  // visibility caches are worked out again.
  order = -1;
  changed();
  // A change mark left in the file means the trees may be half-updated. The whole index is
  // rebuilt, and the message is kept for indexRepair().
  if (cdx->foundMarked()) {
    rebuildIndex();
    indexRepair = "the index " + fileName(file) + " was left in the middle of a change and has been rebuilt";
  }
}

void TableImpl::replaceIndex(std::vector<CdxTagKeys>& keys) {
  fs::path file = indexPath();
  fs::path temp = withSuffix(file, ".new");
  try {
    // The new file is written beside the old one as ".new". If writing fails, the temp file is
    // removed and the old index stays as it was.
    CdxFile::create(temp, keys, true);
  } catch (...) {
    std::error_code ec;
    fs::remove(temp, ec);
    throw;
  }
  // The open index is closed before the rename replaces its file.
  if (cdx) cdx->close();
  cdx.reset();
  try {
    fs::rename(temp, file);
  } catch (...) {
    std::error_code ec;
    fs::remove(temp, ec);
    cdx = std::make_unique<CdxFile>(file);  // the old index stays in use
    throw;
  }
  cdx = std::make_unique<CdxFile>(file);
  // Pads are set by position, so keys must be in the same order as tags.
  for (size_t i = 0; i < tags.size(); ++i) cdx->setPad(i, tags[i].pad);
  dbf->setStructuralIndex(true);
  changed();
}

void TableImpl::rebuildIndex() {
  std::vector<const TagState*> all;
  for (const TagState& tag : tags) all.push_back(&tag);
  std::vector<CdxTagKeys> keys = gatherKeys(all);
  replaceIndex(keys);
}

// oldBytes is null when the record has no earlier version, so only insertions happen. pendingMemos
// lets key expressions see memo text that is not yet saved.
void TableImpl::changeRecord(uint32_t recno, const std::string* oldBytes, const std::string& newBytes,
                             const std::map<int, std::string>* pendingMemos, const std::function<void()>& write) {
  struct Move {
    size_t tag;
    std::optional<std::string> before, after;
  };
  std::vector<Move> moves;
  RecordView now(*dbf, memoFile(), newBytes, recno, pendingMemos);
  for (size_t i = 0; i < tags.size(); ++i) {
    Move m{i, std::nullopt, std::nullopt};
    if (oldBytes) {
      RecordView was(*dbf, memoFile(), *oldBytes, recno);
      if (inTag(tags[i], was)) m.before = keyOf(tags[i], was);
    }
    if (inTag(tags[i], now)) m.after = keyOf(tags[i], now);
    // A tag is touched only when membership or the key differs. For example, a record that drops
    // out of a tag's condition has before set and after empty, so it is only erased.
    if (m.before != m.after) moves.push_back(std::move(m));
  }
  if (!moves.empty()) {
    cdx->begin();
    try {
      for (const Move& m : moves) {
        CdxTree tree = this->tree(m.tag);
        // The old key must be in the tree. If it is missing, the index no longer matches the table
        // and the whole change is rolled back.
        if (m.before && !tree.erase(*m.before, recno))
          throw IndexMismatchError("index " + fileName(indexPath()) + ", tag " + tags[m.tag].name + " does not match " + fileName(path) +
                                   ": it lacks the key of record " + std::to_string(recno) + " (rebuild the indexes)");
        if (m.after) tree.insert(*m.after, recno);
      }
      // The mark goes on after the tree edits and before the record write, so a crash in between
      // leaves a marked index that openIndex rebuilds.
      cdx->markChanging();
    } catch (...) {
      cdx->rollback();
      throw;
    }
  }
  try {
    write();
  } catch (...) {
    if (!moves.empty()) {
      cdx->rollback();
      try {
        if (!bulk) cdx->flush();
      } catch (const XbaseError&) {
        // The mark stays; the next open rebuilds the (unchanged) index. The
        // write error below is the one to report.
      }
    }
    throw;
  }
  // Even a change with no index moves bumps the generation, because the record itself changed.
  changed();
  if (moves.empty()) return;
  // In bulk mode pages stay in memory until more than 1024 are unwritten.
  cdx->commit();
  if (!bulk) cdx->flush();
  else if (cdx->unwrittenPages() > 1024) cdx->writePages();  // bounds the memory of bulk mode
}

// ---------------------------------------------------------------- tags

void Table::indexTag(const std::string& name, const std::string& keyExpression, bool descending,
                     const std::string& forExpression) {
  TableImpl& t = *impl_;
  // post() ends any pending edit before the table's tags change.
  post();
  // Expressions arrive as UTF-8 and are stored in the table's code page.
  TagState tag = t.makeTag(name, t.fromUtf8(keyExpression), descending, t.fromUtf8(forExpression));
  std::vector<CdxTagKeys> keys = t.gatherKeys({&tag});
  std::string tagName = tag.name;
  // With an index open, the new tag goes into the existing file, and its pad is set at the last
  // tag position. Any earlier tag of the same name is dropped from tags, and the new one is
  // appended.
  if (t.cdx) {
    t.cdx->flush();
    t.cdx->addTag(keys.front(), true);
    t.cdx->setPad(t.cdx->tags().size() - 1, tag.pad);
    t.tags.erase(std::remove_if(t.tags.begin(), t.tags.end(), [&](const TagState& s) { return s.name == tagName; }), t.tags.end());
    t.tags.push_back(std::move(tag));
    t.dbf->setStructuralIndex(true);
    t.changed();
  } else {
    // Without an index, a new file is written holding only this tag. If that fails, the tag list
    // is emptied again.
    t.tags.clear();
    t.tags.push_back(std::move(tag));
    try {
      t.replaceIndex(keys);
    } catch (...) {
      t.tags.clear();
      throw;
    }
  }
  // The new tag becomes the active order.
  setOrder(tagName);
}

std::vector<TagInfo> Table::tags() const {
  std::vector<TagInfo> out;
  for (const TagState& t : impl_->tags)
    out.push_back({t.name, impl_->toUtf8(t.keyExpression), impl_->toUtf8(t.forExpression), t.descending});
  return out;
}

// Returns the 1-based position of the tag, matched without regard to case, or 0 when no tag has
// that name.
int Table::tagArea(std::string_view name) const {
  std::string upper = upperAscii(name);
  for (size_t i = 0; i < impl_->tags.size(); ++i)
    if (impl_->tags[i].name == upper) return static_cast<int>(i) + 1;
  return 0;
}

// Natural order (-1) reports 0.
int Table::indexOrd() const { return impl_->order + 1; }

std::string Table::orderTagName() const {
  return impl_->order < 0 ? std::string() : impl_->tags[static_cast<size_t>(impl_->order)].name;
}

// Position 0 selects natural order, and 1 to the tag count select a tag. changed() stops the saved
// cursor from being reused.
void Table::setOrder(int position) {
  TableImpl& t = *impl_;
  if (position < 0 || position > static_cast<int>(t.tags.size()))
    throw XbaseError(fileName(t.path) + " has no tag number " + std::to_string(position));
  t.order = position - 1;
  t.changed();
}

void Table::setOrder(std::string_view tagName) {
  // An empty name means natural order.
  if (tagName.empty()) {
    setOrder(0);
    return;
  }
  int area = tagArea(tagName);
  if (area == 0) throw XbaseError(fileName(impl_->path) + " has no tag \"" + std::string(tagName) + "\"");
  setOrder(area);
}

bool Table::hasIndexFile() const { return fs::exists(impl_->indexPath()); }

void Table::closeIndexes() {
  TableImpl& t = *impl_;
  post();
  if (t.cdx) {
    // Pending pages are flushed before closing, and the table stops claiming a structural index.
    t.cdx->flush();
    t.cdx->close();
    t.cdx.reset();
  }
  t.tags.clear();
  t.order = -1;
  t.dbf->setStructuralIndex(false);
  t.changed();
}

void Table::reindex() {
  TableImpl& t = *impl_;
  post();
  // A table without tags has nothing to rebuild.
  if (t.tags.empty()) return;
  t.rebuildIndex();
}

const std::string& Table::indexRepair() const { return impl_->indexRepair; }

}  // namespace qvx::xbase
