#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

/// Where a request head ends: at its first empty line, each line ending with CR LF or with LF alone (RFC 9112,
/// section 2.2). Every reader of heads, before the library and beside it, ends a head here and nowhere else, so that
/// none of them can take for a head what another takes for a body or a frame.
class HeadEnd {
 public:
  /// Follows octets as they come, in reads of any size: how many of these belong to the head, the empty line that
  /// ends it included. All of them while it goes on; none once it has ended.
  size_t Take(std::span<const uint8_t> octets);
  size_t Take(std::string_view octets);
  bool HasEnded() const { return state_ == State::ended; }

  /// The empty lines that may come before a request line, which a server ignores (RFC 9112, section 2.2).
  static size_t EmptyLinesBefore(std::string_view octets);

  /// A request line begins with a method, a token of visible ASCII (RFC 9112 section 3), after any empty lines. A TLS
  /// handshake or other binary data does not: the library is given it at once, and refuses it at once as it always has.
  static bool CanBeginRequest(std::string_view octets);

  /// Just past the empty line that ends the head these octets begin, after the empty lines before its request line;
  /// npos while it has not come.
  static size_t Find(std::string_view octets);

  /// A line of a head, without its CR LF or LF.
  struct Line {
    std::string_view text;
    size_t start, end;  // in the octets, the end just past its line feed
  };
  /// The line that begins at `position`, and `position` moved past it; none, and `position` npos, when the octets end
  /// within it.
  static std::optional<Line> NextLine(std::string_view octets, size_t& position);

 private:
  // Of the line being read: whether it has nothing yet, or a CR alone, either of which a line feed makes empty.
  enum class State : uint8_t { inLine, atLineStart, afterCr, ended };

  State state_ = State::inLine;
};
