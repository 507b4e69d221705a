#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

/// A request head taken from its socket as it comes, so that a head that comes an octet at a time is not looked at
/// whole on each wake, but for the line breaks at the end of what has come: they stay in the socket, and with them
/// the empty line that ends the head. Given a POST's whole head in front of the socket, libwebsockets takes it for
/// a request without a body and spins for ever; it is to read the end of every head, and any body, from the socket.
class HeldHead {
 public:
  enum class State : uint8_t {
    coming,
    ended,        // the empty line that ends it has come, and waits in the socket
    full,         // the most that is held, without an end: all of it has been taken
    notARequest,  // nothing was taken: the library is given the socket untouched
    stopped,      // the peer has sent nothing more, and has closed its side
  };

  explicit HeldHead(size_t most) : most_(most) {}

  /// How many octets to look at in the socket at most.
  size_t Room() const { return most_ - taken_.size(); }

  /// Given what waits in the socket, looked at and not taken (at most `Room()` octets, the line breaks left there
  /// first): how many of its first octets are taken into the head, which the caller then reads from the socket.
  size_t Take(std::string_view waiting);

  State GetState() const { return state_; }
  const std::string& Taken() const { return taken_; }
  size_t Untaken() const { return untaken_; }  // the line breaks left in the socket, as far as they have come

  /// What the library is given in front of the socket once a screen has put `replacement` in place of the head's
  /// first `replaced` octets; `inSocket` receives how many of them are still in the socket, to be read and dropped.
  /// The replaced octets can reach into the line breaks left there, but never into the empty line that ends it.
  std::string ReadFirst(size_t replaced, std::string_view replacement, size_t& inSocket) const;

 private:
  size_t most_;
  std::string taken_;
  size_t untaken_ = 0;
  State state_ = State::coming;
};
