#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace QVRBACnetStack {

// The seed sequence of a random engine, made of a fixed number of words: std::seed_seq's mixing (C++
// [rand.util.seedseq]) without its words on the heap, so that seeding an engine takes no memory and cannot fail.
template <size_t Words>
class FixedSeedSequence {
 public:
  using result_type = uint32_t;

  explicit FixedSeedSequence(const std::array<uint32_t, Words>& words) : words_(words) {}

  size_t size() const { return Words; }
  template <class Output>
  void param(Output output) const {
    std::copy(words_.begin(), words_.end(), output);
  }

  template <class Iterator>
  void generate(Iterator begin, Iterator end) const {
    const size_t n = static_cast<size_t>(end - begin);
    if (n == 0) return;
    std::fill(begin, end, 0x8B8B8B8Bu);
    const size_t t = n >= 623 ? 11 : n >= 68 ? 7 : n >= 39 ? 5 : n >= 7 ? 3 : (n - 1) / 2;
    const size_t p = (n - t) / 2;
    const size_t q = p + t;
    const size_t m = std::max(Words + 1, n);
    const auto at = [&](size_t k) -> decltype(auto) { return begin[k % n]; };
    const auto mix = [](uint32_t x) { return x ^ (x >> 27); };
    for (size_t k = 0; k < m; ++k) {
      const uint32_t r1 = 1664525u * mix(static_cast<uint32_t>(at(k) ^ at(k + p) ^ at(k + n - 1)));
      uint32_t r2 = r1 + static_cast<uint32_t>(k % n);
      if (k == 0) {
        r2 = r1 + static_cast<uint32_t>(Words);
      } else if (k <= Words) {
        r2 += words_[k - 1];
      }
      at(k + p) = static_cast<uint32_t>(at(k + p) + r1);
      at(k + q) = static_cast<uint32_t>(at(k + q) + r2);
      at(k) = r2;
    }
    for (size_t k = m; k < m + n; ++k) {
      const uint32_t r3 = 1566083941u * mix(static_cast<uint32_t>(at(k) + at(k + p) + at(k + n - 1)));
      const uint32_t r4 = r3 - static_cast<uint32_t>(k % n);
      at(k + p) ^= r3;
      at(k + q) ^= r4;
      at(k) = r4;
    }
  }

 private:
  std::array<uint32_t, Words> words_;
};

}  // namespace QVRBACnetStack
