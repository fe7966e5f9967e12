#pragma once
// A fixed-size FIFO of bytes (the port's input and output buffers). Not
// thread-safe: the dispatcher guards it with its mutex.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace qvx {

class ByteRing {
 public:
  explicit ByteRing(std::size_t capacity) : data_(capacity) {}

  std::size_t capacity() const { return data_.size(); }
  std::size_t used() const { return count_; }
  std::size_t free() const { return data_.size() - count_; }
  bool empty() const { return count_ == 0; }
  void clear() { head_ = count_ = 0; }

  // Appends up to n bytes; returns how many fitted.
  std::size_t push(const std::uint8_t* bytes, std::size_t n) {
    n = std::min(n, free());
    std::size_t tail = (head_ + count_) % data_.size();
    std::size_t first = std::min(n, data_.size() - tail);
    std::memcpy(data_.data() + tail, bytes, first);
    std::memcpy(data_.data(), bytes + first, n - first);
    count_ += n;
    return n;
  }

  // Takes up to n of the oldest bytes; returns how many.
  std::size_t pop(std::uint8_t* bytes, std::size_t n) {
    n = std::min(n, count_);
    std::size_t first = std::min(n, data_.size() - head_);
    std::memcpy(bytes, data_.data() + head_, first);
    std::memcpy(bytes + first, data_.data(), n - first);
    consume(n);
    return n;
  }

  std::uint8_t front() const { return data_[head_]; }

  // The oldest bytes that lie in one piece, for writing them out.
  const std::uint8_t* contiguous(std::size_t& n) const {
    n = std::min(count_, data_.size() - head_);
    return data_.data() + head_;
  }

  void consume(std::size_t n) {
    n = std::min(n, count_);
    head_ = count_ == n ? 0 : (head_ + n) % data_.size();
    count_ -= n;
  }

 private:
  std::vector<std::uint8_t> data_;
  std::size_t head_ = 0;
  std::size_t count_ = 0;
};

}  // namespace qvx
