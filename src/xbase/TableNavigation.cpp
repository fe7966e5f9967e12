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

uint32_t TableImpl::firstVisible() const {
  if (order < 0) {
    for (uint32_t r = 1; r <= dbf->recCount(); ++r)
      if (visible(r)) return r;
    return 0;
  }
  CdxTree t = tree(static_cast<size_t>(order));
  for (CdxTree::Position p = t.first(); p.valid(); t.next(p))
    if (uint32_t recno = visibleAt(p)) return recno;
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
      if ((found = visibleAt(p))) remember(p);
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

// Finds the current record's place in the active tag by its key.
void TableImpl::locateCursor() {
  cursor = Cursor{tree(static_cast<size_t>(order)).lowerBound(keyOf(tags[static_cast<size_t>(order)], view(cur)), cur), generation, order};
}

bool TableImpl::stepTag(bool forward) {
  CdxTree t = tree(static_cast<size_t>(order));
  // Step the remembered position in place while it still holds the current record.
  if (!cursor || cursor->generation != generation || cursor->order != order || !cursor->position.valid() ||
      cursor->position.recno() != cur)
    locateCursor();
  CdxTree::Position& p = cursor->position;
  bool present = p.valid() && p.recno() == cur;
  if (forward != tags[static_cast<size_t>(order)].descending) {
    if (present) t.next(p);
    for (; p.valid(); t.next(p))
      if (uint32_t recno = visibleAt(p)) return cur = recno, true;
  } else {
    // The entry before p (p may lie past the end).
    if (p.valid()) t.prior(p);
    else p = t.last();
    for (; p.valid(); t.prior(p))
      if (uint32_t recno = visibleAt(p)) return cur = recno, true;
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
  if (impl_->mode != EditMode::None) post();
  TableImpl& t = *impl_;
  if (t.cur == 0) return t.edge(true);
  bool moved = t.order < 0 ? t.stepNatural(true) : t.stepTag(true);
  t.eof = !moved;
  if (moved) t.bof = false;
  return moved;
}

bool Table::prior() {
  if (impl_->mode != EditMode::None) post();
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
    if (uint32_t recno = t.visibleAt(p)) out.push_back(recno);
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
    uint32_t recno = t.visibleAt(p);
    if (!recno) continue;
    found = recno;
    if (!wantLast) break;
  }
  if (found) {
    t.cur = found;
    t.eof = t.bof = false;
  }
  return found != 0;
}

}  // namespace qvx::xbase
