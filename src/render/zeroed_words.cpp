/*
 * Owns a block of 16-bit words taken with calloc and released with free. The other constructors
 * delegate to the zeroing one, and assignment builds a copy and swaps it in.
 */
#include "render/zeroed_words.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace picpress {
namespace {

uint16_t* TakeZeroed(size_t count) {
  // calloc may answer a zero count with null, which would be mistaken for exhausted memory below.
  if (count == 0) return nullptr;
  void* words = std::calloc(count, sizeof(uint16_t));
  if (words == nullptr) throw std::bad_alloc();
  return static_cast<uint16_t*>(words);
}

}  // namespace

void ZeroedWords::Free::operator()(uint16_t* words) const {
  std::free(words);
}

ZeroedWords::ZeroedWords(size_t count) : words_(TakeZeroed(count)), size_(count) {}

ZeroedWords::ZeroedWords(size_t count, uint16_t value) : ZeroedWords(count) {
  // Zero needs no fill, so fresh pages stay untouched.
  if (value != 0) std::fill(begin(), end(), value);
}

ZeroedWords::ZeroedWords(const ZeroedWords& other) : ZeroedWords(other.size_) {
  std::copy(other.begin(), other.end(), begin());
}

ZeroedWords& ZeroedWords::operator=(const ZeroedWords& other) {
  // The copy is complete before the swap, so a failed allocation leaves this object as it was.
  if (this != &other) ZeroedWords(other).swap(*this);
  return *this;
}

bool operator==(const ZeroedWords& a, const ZeroedWords& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

bool operator==(const ZeroedWords& a, const std::vector<uint16_t>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

}  // namespace picpress
