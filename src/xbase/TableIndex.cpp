// Index tags of a table: keys from expressions, keeping tags in step with
// record changes, and writing the compound index file.
#include <algorithm>
#include <cctype>

#include "xbase/TableState.h"

namespace qvx::xbase {
namespace fs = std::filesystem;

TagState TableImpl::makeTag(const std::string& name, const std::string& keyExpression, bool descending,
                            const std::string& forExpression) const {
  std::string upper = upperAscii(name);
  bool valid = !upper.empty() && upper.size() <= 10 && std::isalpha(static_cast<unsigned char>(upper[0]));
  for (char c : upper) valid = valid && (std::isalnum(static_cast<unsigned char>(c)) || c == '_');
  if (!valid) throw XbaseError("\"" + name + "\" is not a valid tag name (1 to 10 letters, digits or _, starting with a letter)");
  std::string blank = dbf->blankRecord();
  RecordView probe(*dbf, nullptr, blank, 0);
  TagState tag;
  tag.key = Expression(keyExpression, &probe);
  Value sample = tag.key.evaluate(probe);
  tag.keyType = sample.type;
  if (!forExpression.empty() && forExpression.find_first_not_of(' ') != std::string::npos) {
    tag.condition = Expression(forExpression, &probe);
    if (tag.condition.evaluate(probe).type != ValueType::Logical)
      throw ExpressionError(forExpression, 1, "a tag condition must be a logical expression");
  }
  tag.data.name = upper;
  tag.data.keyExpression = keyExpression;
  tag.data.forExpression = tag.condition.empty() ? std::string() : forExpression;
  tag.data.descending = descending;
  tag.data.keyLength = static_cast<uint16_t>(keyLengthFor(sample));
  tag.data.padByte = keyPadByte(sample.type);
  return tag;
}

std::string TableImpl::keyOf(const TagState& tag, const RecordContext& record) const {
  return encodeKey(tag.key.evaluate(record), tag.data.keyLength);
}

bool TableImpl::inTag(const TagState& tag, const RecordContext& record) const {
  return tag.condition.empty() || tag.condition.test(record);
}

std::vector<CdxEntry> TableImpl::computeEntries(const TagState& tag) const {
  std::vector<CdxEntry> entries;
  entries.reserve(dbf->recCount());
  for (uint32_t r = 1; r <= dbf->recCount(); ++r) {
    RecordView v = view(r);
    if (inTag(tag, v)) entries.push_back({keyOf(tag, v), r});
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

void TableImpl::updateTags(uint32_t recno, const std::string* oldBytes, const std::string& newBytes) {
  changed();
  RecordView now(*dbf, memoFile(), newBytes, recno);
  for (TagState& tag : tags) {
    std::optional<CdxEntry> before, after;
    if (oldBytes) {
      RecordView was(*dbf, memoFile(), *oldBytes, recno);
      if (inTag(tag, was)) before = CdxEntry{keyOf(tag, was), recno};
    }
    if (inTag(tag, now)) after = CdxEntry{keyOf(tag, now), recno};
    if (before == after) continue;
    if (before) tag.data.entries.erase(*before);
    if (after) tag.data.entries.insert(*after);
    indexDirty = true;
  }
}

void TableImpl::writeIndex(bool durable) {
  fs::path cdx = indexPath();
  if (tags.empty()) {
    indexDirty = false;
    return;
  }
  std::vector<const CdxTagData*> data;
  for (const TagState& tag : tags) data.push_back(&tag.data);
  fs::path temp = withSuffix(cdx, ".new");
  try {
    writeCdx(temp, data, durable);
    fs::rename(temp, cdx);
  } catch (...) {
    std::error_code ec;
    fs::remove(temp, ec);
    throw;
  }
  dbf->setStructuralIndex(true);
  indexDirty = false;
}

void TableImpl::afterChange() {
  if (indexDirty && !bulk) writeIndex(false);
}

void Table::indexTag(const std::string& name, const std::string& keyExpression, bool descending,
                     const std::string& forExpression) {
  TableImpl& t = *impl_;
  TagState tag = t.makeTag(name, keyExpression, descending, forExpression);
  std::vector<CdxEntry> entries = t.computeEntries(tag);
  tag.data.entries = std::set<CdxEntry>(entries.begin(), entries.end());
  std::string tagName = tag.data.name;
  auto same = std::find_if(t.tags.begin(), t.tags.end(), [&](const TagState& s) { return s.data.name == tagName; });
  if (same != t.tags.end()) *same = std::move(tag);
  else t.tags.push_back(std::move(tag));
  std::sort(t.tags.begin(), t.tags.end(), [](const TagState& a, const TagState& b) { return a.data.name < b.data.name; });
  t.writeIndex(true);
  setOrder(tagName);
}

std::vector<TagInfo> Table::tags() const {
  std::vector<TagInfo> out;
  for (const TagState& t : impl_->tags)
    out.push_back({t.data.name, t.data.keyExpression, t.data.forExpression, t.data.descending});
  return out;
}

int Table::tagArea(std::string_view name) const {
  std::string upper = upperAscii(name);
  for (size_t i = 0; i < impl_->tags.size(); ++i)
    if (impl_->tags[i].data.name == upper) return static_cast<int>(i) + 1;
  return 0;
}

int Table::indexOrd() const { return impl_->order + 1; }

std::string Table::orderTagName() const {
  return impl_->order < 0 ? std::string() : impl_->tags[static_cast<size_t>(impl_->order)].data.name;
}

void Table::setOrder(int position) {
  TableImpl& t = *impl_;
  if (position < 0 || position > static_cast<int>(t.tags.size()))
    throw XbaseError(fileName(t.path) + " has no tag number " + std::to_string(position));
  t.order = position - 1;
  t.changed();
}

void Table::setOrder(std::string_view tagName) {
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
  if (t.indexDirty) t.writeIndex(false);
  t.tags.clear();
  t.order = -1;
  t.dbf->setStructuralIndex(false);
  t.changed();
}

void Table::reindex() {
  TableImpl& t = *impl_;
  for (TagState& tag : t.tags) {
    std::vector<CdxEntry> entries = t.computeEntries(tag);
    tag.data.entries = std::set<CdxEntry>(entries.begin(), entries.end());
  }
  t.changed();
  t.writeIndex(true);
}

}  // namespace qvx::xbase
