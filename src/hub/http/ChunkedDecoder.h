#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Takes the chunked transfer coding (RFC 9112, section 7.1) off a body that arrives in arbitrary pieces:
//
//   size in hex [; extension] CRLF  data CRLF  ...  0 CRLF  [trailer CRLF]...  CRLF
class ChunkedDecoder {
 public:
  // Returns the data in this piece. Whatever follows the end of the body, or a fault, is ignored.
  std::string Decode(std::string_view piece);

  bool IsComplete() const { return state_ == State::complete; }
  bool IsMalformed() const { return state_ == State::malformed; }

 private:
  enum class State { size, data, dataEnd, trailer, complete, malformed };

  void AddToLine(char character);
  State StateAfterLine();
  State StateAfterSizeLine();

  State state_ = State::size;
  std::string line_;
  uint64_t remaining_ = 0;  // of the current chunk
};
