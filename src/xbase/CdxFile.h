#pragma once
// The compound index file (CDX): a 1024-byte file header, a tag directory
// (itself a B-tree of tag names pointing at tag headers) and per tag a
// 1024-byte header (root node, key length, options, direction, key and FOR
// expressions) and a B-tree of 512-byte nodes (CdxNode). Keys are stored in
// ascending order; a descending tag is walked backwards. Tags are numbered
// in the order their headers lie in the file, which is the order they were
// created in.
//
// Opening reads the headers only; nodes are read when a walk or a lookup
// needs them, through a small page cache. A change replaces nodes in the
// cache (put) and writes only those pages. While pages on disk may be out of
// step with each other the file header carries a mark; an index found
// marked at open was interrupted in the middle of a change and must be
// rebuilt from its table.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "xbase/CdxNode.h"
#include "xbase/FileIo.h"

namespace qvx::xbase {

struct CdxTagHeader {
  std::string name;  // upper case
  std::string keyExpression;
  std::string forExpression;  // empty when the tag has no condition
  bool descending = false;
  uint16_t keyLength = 0;
  char pad = ' ';  // the byte filling the end of keys (0 for numbers and dates)
  uint32_t headerOffset = 0;
  uint32_t root = 0;
};

// The entries of one tag gathered for writing its tree bottom-up.
struct CdxTagKeys {
  CdxTagHeader tag;
  std::string keys;  // size() * keyLength bytes
  std::vector<uint32_t> recnos;

  size_t size() const { return recnos.size(); }
  std::string_view key(size_t i) const { return std::string_view(keys).substr(i * tag.keyLength, tag.keyLength); }
  void add(std::string_view key, uint32_t recno);
  // Sorts the entries into index order (once, after the last add).
  void sort();
};

class CdxFile {
 public:
  // Writes a complete index file at path holding tags (sorted) in this
  // order; durable also flushes it to the disk.
  static void create(const std::filesystem::path& path, std::vector<CdxTagKeys>& tags, bool durable);

  // Opens an index and reads its file header, directory and tag headers.
  // IndexDamagedError when these are not sound.
  explicit CdxFile(const std::filesystem::path& path);

  const std::filesystem::path& path() const { return file_.path(); }
  const std::vector<CdxTagHeader>& tags() const { return tags_; }
  // Sets the pad byte of a tag (known from its key expression's type).
  void setPad(size_t tag, char pad) { tags_[tag].pad = pad; }
  // True when the file was found marked as being changed.
  bool foundMarked() const { return foundMarked_; }

  // A node of a tag, read through the cache; IndexDamagedError when the
  // offset or the page is not sound.
  std::shared_ptr<const CdxNode> node(size_t tag, uint32_t offset);
  // True when the node fits in a page.
  bool fits(size_t tag, const CdxNode& node) const;

  // ---- changing: begin(), then put/allocate/setRoot, then commit() or
  // rollback() (which puts the cache back as it was before begin()).
  void begin();
  void put(size_t tag, CdxNode node);
  uint32_t allocate();
  void setRoot(size_t tag, uint32_t root);
  void commit();
  void rollback();
  // Writes the mark before the first page of a change goes to the file.
  void markChanging();
  size_t unwrittenPages() const { return dirty_.size(); }
  // Writes changed pages (the mark stays).
  void writePages();
  // Writes changed pages and removes the mark: the file is whole again.
  void flush();
  // Forgets unchanged pages, so the next reads come from the file.
  void dropCleanPages();

  // Adds a tag with its tree at the end of the file, in place of a tag of
  // the same name, under the mark.
  void addTag(CdxTagKeys& keys, bool durable);

  void close() { file_.close(); }

 private:
  struct Page {
    std::shared_ptr<const CdxNode> node;
    std::string bytes;      // the encoded page while it is not yet written
    uint64_t used = 0;      // when it was last used
    size_t bytesUsed = 0;   // the memory it takes
  };
  struct Change {
    bool active = false;
    uint32_t end = 0;
    std::map<uint32_t, std::optional<Page>> before;
    std::set<uint32_t> dirtyBefore;
    std::vector<CdxTagHeader> tagsBefore;
    std::set<size_t> dirtyRootsBefore;
  };

  [[noreturn]] void damaged(const std::string& what) const;
  void writeDirectory(const std::vector<CdxTagHeader>& tags);
  void setMark(bool on);
  void insertPage(uint32_t offset, Page page);
  void erasePage(uint32_t offset);
  void evict();

  File file_;
  std::string name_;
  uint64_t size_ = 0;  // bytes on disk when opened, plus pages written since
  uint32_t end_ = 0;   // where the next page goes
  std::vector<CdxTagHeader> tags_;
  std::unordered_map<uint32_t, Page> pages_;
  size_t cacheBytes_ = 0;
  std::set<uint32_t> dirty_;
  std::set<size_t> dirtyRoots_;
  uint64_t clock_ = 0;
  uint16_t dirKeyLength_ = 10;
  bool foundMarked_ = false;
  bool marked_ = false;
  bool keepMark_ = false;  // a tag was left half added: the file must be rebuilt
  Change change_;
};

}  // namespace qvx::xbase
