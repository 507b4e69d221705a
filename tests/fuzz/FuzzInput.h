#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>

// The entry point of every fuzz target: libFuzzer calls it, and so does the replay program that runs the corpus.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace FuzzInput {

// One piece of a fuzz input: an octet that the target reads as it likes, and the octets that go in.
struct Piece {
  uint8_t selector = 0;
  std::span<const uint8_t> octets;
};

// Cuts an input into pieces, each a selector, a length in two octets (most significant first) and that many octets;
// the last piece takes what is left when the length overruns.
class Pieces {
 public:
  Pieces(const uint8_t* data, size_t size) : rest_(data, size) {}

  std::optional<Piece> Next() {
    constexpr size_t kHeaderLength = 3;
    if (rest_.size() < kHeaderLength) return std::nullopt;
    const size_t length = std::min<size_t>(size_t{rest_[1]} << 8 | rest_[2], rest_.size() - kHeaderLength);
    const Piece piece{rest_[0], rest_.subspan(kHeaderLength, length)};
    rest_ = rest_.subspan(kHeaderLength + length);
    return piece;
  }

 private:
  std::span<const uint8_t> rest_;
};

// The stack logs each refusal on standard output, which would slow the fuzzer down; its own report goes elsewhere.
inline void SilenceStandardOutput() {
  [[maybe_unused]] static const bool silenced = std::freopen("/dev/null", "w", stdout) != nullptr;
}

// Stops the run with a finding when a property of the code fails.
inline void Require(bool holds) {
  if (!holds) __builtin_trap();
}

}  // namespace FuzzInput
