/*
 * Decodes a chunked body as a state machine that takes lines character by character and chunk data
 * in runs. The state, the unfinished line and the bytes left in the chunk persist between calls,
 * so a piece may end anywhere: "5\r\nhel" yields "hel", and a following "lo\r\n" yields "lo".
 */
#include "hub/http/ChunkedDecoder.h"

#include <charconv>

namespace {

// Bounds what an endless size or trailer line can make the decoder store.
constexpr size_t kMaxLineLength = 1024;
constexpr int kHexadecimal = 16;

}  // namespace

std::string ChunkedDecoder::Decode(std::string_view piece) {
  std::string data;
  while (!piece.empty() && !IsComplete() && !IsMalformed()) {
    if (state_ != State::data) {
      AddToLine(piece.front());
      piece.remove_prefix(1);
      continue;
    }
    const std::string_view run = piece.substr(0, remaining_);
    data += run;
    piece.remove_prefix(run.size());
    remaining_ -= run.size();
    if (remaining_ == 0) state_ = State::dataEnd;
  }
  return data;
}

void ChunkedDecoder::AddToLine(char character) {
  if (character != '\n') {
    line_ += character;
    if (line_.size() > kMaxLineLength) state_ = State::malformed;
    return;
  }
  if (line_.ends_with('\r')) line_.pop_back();
  // Reads line_, so it must come before the clear.
  state_ = StateAfterLine();
  line_.clear();
}

ChunkedDecoder::State ChunkedDecoder::StateAfterLine() {
  if (state_ == State::size) return StateAfterSizeLine();
  if (state_ == State::dataEnd) return line_.empty() ? State::size : State::malformed;
  return line_.empty() ? State::complete : State::trailer;
}

ChunkedDecoder::State ChunkedDecoder::StateAfterSizeLine() {
  const std::string_view digits = std::string_view(line_).substr(0, line_.find_first_of("; \t"));
  const char* end = digits.data() + digits.size();
  // No digits, a number beyond 64 bits or a stray character, as in "5g", is malformed. A size of
  // "1A;x=1" reads as 26.
  const auto [stop, error] = std::from_chars(digits.data(), end, remaining_, kHexadecimal);
  if (error != std::errc() || stop != end) return State::malformed;
  return remaining_ == 0 ? State::trailer : State::data;
}
