#pragma once
// A raster's words, which start at zero: taken zeroed from the allocator (calloc), whose large
// blocks are fresh pages from the kernel and already zero, so that a page of words is not
// cleared once by the kernel and again by the program. Copies and fills are as a vector's.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace picpress {

class ZeroedWords {
 public:
  using value_type = uint16_t;
  using iterator = uint16_t*;
  using const_iterator = const uint16_t*;

  ZeroedWords() = default;
  // `count` zero words; throws std::bad_alloc when they cannot be had.
  explicit ZeroedWords(size_t count);
  ZeroedWords(size_t count, uint16_t value);
  ZeroedWords(const ZeroedWords& other);
  ZeroedWords& operator=(const ZeroedWords& other);
  ZeroedWords(ZeroedWords&& other) noexcept = default;
  ZeroedWords& operator=(ZeroedWords&& other) noexcept = default;

  // Replaces the words by `count` copies of `value`.
  void assign(size_t count, uint16_t value) { ZeroedWords(count, value).swap(*this); }
  void swap(ZeroedWords& other) noexcept {
    words_.swap(other.words_);
    std::swap(size_, other.size_);
  }

  size_t size() const { return size_; }
  uint16_t* data() { return words_.get(); }
  const uint16_t* data() const { return words_.get(); }
  uint16_t& operator[](size_t i) { return words_[i]; }
  uint16_t operator[](size_t i) const { return words_[i]; }
  iterator begin() { return data(); }
  iterator end() { return data() + size_; }
  const_iterator begin() const { return data(); }
  const_iterator end() const { return data() + size_; }

  friend bool operator==(const ZeroedWords& a, const ZeroedWords& b);
  friend bool operator==(const ZeroedWords& a, const std::vector<uint16_t>& b);

 private:
  struct Free {
    void operator()(uint16_t* words) const;
  };
  std::unique_ptr<uint16_t[], Free> words_;
  size_t size_ = 0;
};

}  // namespace picpress
