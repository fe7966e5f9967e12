// Moving through a table in natural order or in the order of a tag,
// visiting only visible records.
#include <algorithm>
#include <iterator>

#include "xbase/TableState.h"

namespace qvx::xbase {

std::set<CdxEntry>::const_iterator TableImpl::locate() const {
  const TagState& tag = tags[static_cast<size_t>(order)];
  if (cursor && cursor->generation == generation && cursor->order == order && cursor->it != tag.data.entries.end() &&
      cursor->it->recno == cur)
    return cursor->it;
  return tag.data.entries.lower_bound(CdxEntry{keyOf(tag, view(cur)), cur});
}

bool TableImpl::edge(bool wantFirst) {
  uint32_t found = 0;
  if (order < 0) {
    uint32_t n = dbf->recCount();
    for (uint32_t i = 1; i <= n && !found; ++i) {
      uint32_t r = wantFirst ? i : n + 1 - i;
      if (visible(r)) found = r;
    }
  } else {
    const TagState& tag = tags[static_cast<size_t>(order)];
    // Physical order is ascending; a descending tag starts at the end.
    bool fromFront = wantFirst != tag.data.descending;
    const auto& entries = tag.data.entries;
    if (fromFront) {
      for (auto it = entries.begin(); it != entries.end() && !found; ++it)
        if (visible(it->recno)) found = it->recno, remember(it);
    } else {
      for (auto it = entries.rbegin(); it != entries.rend() && !found; ++it)
        if (visible(it->recno)) found = it->recno, remember(std::prev(it.base()));
    }
  }
  cur = found;
  eof = bof = found == 0;
  return found != 0;
}

bool TableImpl::stepNatural(bool forward) {
  uint32_t n = dbf->recCount();
  if (forward) {
    for (uint32_t r = cur + 1; r <= n; ++r)
      if (visible(r)) return cur = r, true;
  } else {
    for (uint32_t r = cur; r > 1; --r)
      if (visible(r - 1)) return cur = r - 1, true;
  }
  return false;
}

bool TableImpl::stepTag(bool forward) {
  const TagState& tag = tags[static_cast<size_t>(order)];
  const auto& entries = tag.data.entries;
  auto it = locate();
  bool present = it != entries.end() && it->recno == cur;
  bool physicalForward = forward != tag.data.descending;
  if (physicalForward) {
    if (present) ++it;
    for (; it != entries.end(); ++it)
      if (visible(it->recno)) return cur = it->recno, remember(it), true;
  } else {
    while (it != entries.begin()) {
      --it;
      if (visible(it->recno)) return cur = it->recno, remember(it), true;
    }
  }
  return false;
}

bool Table::first() {
  post();
  return impl_->edge(true);
}

bool Table::last() {
  post();
  return impl_->edge(false);
}

bool Table::next() {
  post();
  TableImpl& t = *impl_;
  if (t.cur == 0) return t.edge(true);
  bool moved = t.order < 0 ? t.stepNatural(true) : t.stepTag(true);
  t.eof = !moved;
  if (moved) t.bof = false;
  return moved;
}

bool Table::prior() {
  post();
  TableImpl& t = *impl_;
  if (t.cur == 0) return t.edge(false);
  bool moved = t.order < 0 ? t.stepNatural(false) : t.stepTag(false);
  t.bof = !moved;
  if (moved) t.eof = false;
  return moved;
}

void Table::go(uint32_t recno) {
  TableImpl& t = *impl_;
  if (recno == 0 || recno > t.dbf->recCount())
    throw XbaseError(fileName(t.path) + " has no record " + std::to_string(recno));
  post();
  t.cur = recno;
  t.eof = t.bof = false;
}

std::vector<uint32_t> Table::visibleRecords() const {
  const TableImpl& t = *impl_;
  std::vector<uint32_t> out;
  if (t.order < 0) {
    for (uint32_t r = 1; r <= t.dbf->recCount(); ++r)
      if (t.visible(r)) out.push_back(r);
    return out;
  }
  const TagState& tag = t.tags[static_cast<size_t>(t.order)];
  for (const CdxEntry& e : tag.data.entries)
    if (t.visible(e.recno)) out.push_back(e.recno);
  if (tag.data.descending) std::reverse(out.begin(), out.end());
  return out;
}

bool Table::seek(std::string_view key) {
  TableImpl& t = *impl_;
  if (t.order < 0) throw XbaseError(fileName(t.path) + ": seek needs an index order");
  const TagState& tag = t.tags[static_cast<size_t>(t.order)];
  const auto& entries = tag.data.entries;
  std::string prefix(key);
  auto matches = [&](const CdxEntry& e) { return e.key.compare(0, prefix.size(), prefix) == 0; };
  uint32_t found = 0;
  auto it = entries.lower_bound(CdxEntry{prefix, 0});
  if (!tag.data.descending) {
    for (; it != entries.end() && matches(*it) && !found; ++it)
      if (t.visible(it->recno)) found = it->recno;
  } else {
    auto end = it;
    while (end != entries.end() && matches(*end)) ++end;
    while (end != it && !found) {
      --end;
      if (t.visible(end->recno)) found = end->recno;
    }
  }
  if (found) {
    t.cur = found;
    t.eof = t.bof = false;
  }
  return found != 0;
}

}  // namespace qvx::xbase
