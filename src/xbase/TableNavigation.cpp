// Moving through a table in natural order or in the order of a tag,
// visiting only visible records.
#include <algorithm>

#include "xbase/TableState.h"

namespace qvx::xbase {

// True when every entry of the tag is visible, so walking it needs no look
// at the records: its condition already hides deleted records and is the
// query itself.
bool TableImpl::tagShowsOnlyVisible(const TagState& tag) const {
  return (!hideDeleted || tag.excludesDeleted) && (query.empty() || queryCanonical == tag.conditionText);
}

bool TableImpl::visibleInOrder(uint32_t recno) const {
  checkRecno(recno);
  if (order >= 0 && tagShowsOnlyVisible(tags[static_cast<size_t>(order)])) return true;
  return visible(recno);
}

CdxTree::Position TableImpl::locate() const {
  if (cursor && cursor->generation == generation && cursor->order == order && cursor->position.valid() &&
      cursor->position.recno() == cur)
    return cursor->position;
  const TagState& tag = tags[static_cast<size_t>(order)];
  return tree(static_cast<size_t>(order)).lowerBound(keyOf(tag, view(cur)), cur);
}

uint32_t TableImpl::firstVisible() const {
  if (order < 0) {
    for (uint32_t r = 1; r <= dbf->recCount(); ++r)
      if (visible(r)) return r;
    return 0;
  }
  CdxTree t = tree(static_cast<size_t>(order));
  for (CdxTree::Position p = t.first(); p.valid(); t.next(p))
    if (visibleInOrder(p.recno())) return p.recno();
  return 0;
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
    // Stored order is ascending; a descending tag starts at the end.
    bool fromFront = wantFirst != tags[static_cast<size_t>(order)].descending;
    CdxTree t = tree(static_cast<size_t>(order));
    for (CdxTree::Position p = fromFront ? t.first() : t.last(); p.valid() && !found; fromFront ? t.next(p) : t.prior(p))
      if (visibleInOrder(p.recno())) found = p.recno(), remember(p);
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
  CdxTree t = tree(static_cast<size_t>(order));
  CdxTree::Position p = locate();
  bool present = p.valid() && p.recno() == cur;
  if (forward != tags[static_cast<size_t>(order)].descending) {
    if (present) t.next(p);
    for (; p.valid(); t.next(p))
      if (visibleInOrder(p.recno())) return cur = p.recno(), remember(p), true;
  } else {
    // The entry before p (p may lie past the end).
    if (p.valid()) t.prior(p);
    else p = t.last();
    for (; p.valid(); t.prior(p))
      if (visibleInOrder(p.recno())) return cur = p.recno(), remember(p), true;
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
  t.checkRecno(recno);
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
  CdxTree tree = t.tree(static_cast<size_t>(t.order));
  for (CdxTree::Position p = tree.first(); p.valid(); tree.next(p))
    if (t.visibleInOrder(p.recno())) out.push_back(p.recno());
  if (t.tags[static_cast<size_t>(t.order)].descending) std::reverse(out.begin(), out.end());
  return out;
}

bool Table::seek(std::string_view key) {
  TableImpl& t = *impl_;
  if (t.order < 0) throw XbaseError(fileName(t.path) + ": seek needs an index order");
  post();
  std::string prefix = t.fromUtf8(key);
  CdxTree tree = t.tree(static_cast<size_t>(t.order));
  // The first visible match in stored order; for a descending tag, the last.
  bool wantLast = t.tags[static_cast<size_t>(t.order)].descending;
  uint32_t found = 0;
  for (CdxTree::Position p = tree.lowerBound(prefix, 0); p.valid() && p.key().substr(0, prefix.size()) == prefix; tree.next(p)) {
    if (!t.visibleInOrder(p.recno())) continue;
    found = p.recno();
    if (!wantLast) break;
  }
  if (found) {
    t.cur = found;
    t.eof = t.bof = false;
  }
  return found != 0;
}

}  // namespace qvx::xbase
