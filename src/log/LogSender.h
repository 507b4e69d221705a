#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace QVRLog {

// Who sent the frame or request that a log line is about, as its count names it: a device's VMAC, or a client's
// address. Held in place, so that naming it costs a copy of a few octets and no allocation.
class LogSender {
 public:
  // A VMAC, an IPv6 address with its port, or a relayed node's VMAC, the relaying hub's address and a short certificate
  // name.
  static constexpr size_t kCapacity = 63;

  constexpr LogSender() = default;
  // Cut at the capacity.
  constexpr explicit LogSender(std::string_view text) { Assign(text); }

  // Copies only the octets of the name.
  constexpr void Assign(std::string_view text) {
    length_ = static_cast<unsigned char>(std::min(text.size(), kCapacity));
    std::copy_n(text.data(), length_, text_);
  }

  constexpr std::string_view Text() const { return {text_, length_}; }
  constexpr bool IsNamed() const { return length_ != 0; }

  friend constexpr bool operator==(const LogSender& one, const LogSender& other) { return one.Text() == other.Text(); }

 private:
  char text_[kCapacity];
  unsigned char length_ = 0;
};

}  // namespace QVRLog
