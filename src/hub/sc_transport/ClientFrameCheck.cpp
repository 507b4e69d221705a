#include "hub/sc_transport/ClientFrameCheck.h"

#include <algorithm>

// A frame's header (RFC 6455, 5.2):
//   FIN, RSV1-3, opcode (1) | MASK bit and 7-bit length (1) | longer length (0, 2 or 8) | masking key (4) | payload

namespace {

constexpr uint8_t kFinalBit = 0x80;
constexpr uint8_t kReservedBits = 0x70;  // No extension is agreed on.
constexpr uint8_t kOpcodeBits = 0x0f;
constexpr uint8_t kControlOpcode = 0x08;
constexpr uint8_t kHighestDataOpcode = 0x02;
constexpr uint8_t kHighestControlOpcode = 0x0a;
constexpr uint8_t kMaskBit = 0x80;
constexpr uint8_t kLengthBits = 0x7f;
constexpr uint8_t kLengthIn2Octets = 126;
constexpr uint8_t kLengthIn8Octets = 127;
constexpr uint8_t kLongestControlPayload = 125;
constexpr uint64_t kLowestIn8Octets = 0x10000;
constexpr size_t kMaskingKeyLength = 4;
constexpr uint8_t kCloseOpcode = 0x08;
constexpr size_t kCloseCodeLength = 2;
// RFC 6455 section 7.4.1, and IANA's registry of close codes: codes that the library takes for unassigned and rewrites
// to 1002. They all share their first octet with the code read in their place.
constexpr uint16_t kCloseCodesUnknownToTheLibrary[] = {1012, 1013, 1014};  // restart, try again later, bad gateway
constexpr uint16_t kCloseCodeTheLibraryKnows = 1000;
static_assert(std::ranges::all_of(kCloseCodesUnknownToTheLibrary,
                                  [](uint16_t code) { return code >> 8 == kCloseCodeTheLibraryKnows >> 8; }));

}  // namespace

void ClientFrameCheck::Arm(FaultHandler onFault, void* connection) {
  armed_ = true;
  onFault_ = onFault;
  connection_ = connection;
}

size_t ClientFrameCheck::Take(std::span<uint8_t> octets) {
  if (fault_) return armed_ ? 0 : octets.size();
  const size_t head = headEnd_.Take(octets);
  const size_t sound = head + ScanFrames(octets.subspan(head));
  // Before the upgrade the library takes it all: a fault then is refused as the WebSocket comes up.
  if (!armed_) return octets.size();
  if (fault_ && onFault_) onFault_(connection_, fault_);
  return sound;
}

// Returns where the faulty frame begins in these octets: 0 when its header began in an earlier read.
size_t ClientFrameCheck::ScanFrames(std::span<uint8_t> octets) {
  size_t frameStart = 0;
  for (size_t at = 0; at < octets.size();) {
    if (payloadToSkip_ != 0 && closeCodeOctetsSeen_ < kCloseCodeLength) {
      TakeCloseCodeOctet(octets[at++]);
      --payloadToSkip_;
      continue;
    }
    if (payloadToSkip_ != 0) {
      const size_t skipped = std::min<uint64_t>(payloadToSkip_, octets.size() - at);
      payloadToSkip_ -= skipped;
      at += skipped;
      continue;
    }
    if (headerLength_ == 0) frameStart = at;
    if (!TakeHeaderOctet(octets[at++])) return frameStart;
  }
  return octets.size();
}

// Of these the library knows the first octet's faults too, but then keeps parsing what follows, and the reason that
// it keeps for the close frame is no longer the one that it sent.
const char* ClientFrameCheck::FirstOctetFault(uint8_t octet) {
  const uint8_t opcode = octet & kOpcodeBits;
  const bool control = (opcode & kControlOpcode) != 0;
  if ((octet & kReservedBits) != 0) return "reserved bits set";
  if (control ? opcode > kHighestControlOpcode : opcode > kHighestDataOpcode) return "reserved opcode";
  if (control && (octet & kFinalBit) == 0) return "fragmented control frame";
  return nullptr;
}

bool ClientFrameCheck::TakeHeaderOctet(uint8_t octet) {
  header_[headerLength_++] = octet;
  if (headerLength_ == 1) {
    fault_ = FirstOctetFault(octet);
    return !fault_;
  }
  if (headerLength_ == 2 && ((header_[1] & kMaskBit) != 0) != masked_) {
    fault_ = masked_ ? "unmasked frame" : "masked frame";
    return false;
  }
  const uint8_t shortLength = header_[1] & kLengthBits;
  const size_t lengthOctets = shortLength == kLengthIn2Octets ? 2 : shortLength == kLengthIn8Octets ? 8 : 0;
  const size_t lengthEnd = 2 + lengthOctets;
  if (headerLength_ < lengthEnd) return true;

  uint64_t length = lengthOctets == 0 ? shortLength : 0;
  for (size_t index = 2; index < lengthEnd; ++index) length = length << 8 | header_[index];
  if (headerLength_ == lengthEnd && (fault_ = LengthFault(length, lengthOctets))) return false;
  if (headerLength_ < lengthEnd + (masked_ ? kMaskingKeyLength : 0)) return true;
  payloadToSkip_ = length;
  if ((header_[0] & kOpcodeBits) == kCloseOpcode && length >= kCloseCodeLength) {
    closeCodeOctetsSeen_ = 0;
    closeCodeMask_[0] = masked_ ? header_[lengthEnd] : 0;
    closeCodeMask_[1] = masked_ ? header_[lengthEnd + 1] : 0;
  }
  headerLength_ = 0;
  return true;
}

// The code's second octet is always in the read at hand, whatever became of the first.
void ClientFrameCheck::TakeCloseCodeOctet(uint8_t& octet) {
  const uint8_t plain = octet ^ closeCodeMask_[closeCodeOctetsSeen_];
  if (closeCodeOctetsSeen_++ == 0) {
    closeCodeHigh_ = plain;
    return;
  }
  const auto code = static_cast<uint16_t>(closeCodeHigh_ << 8 | plain);
  if (std::ranges::find(kCloseCodesUnknownToTheLibrary, code) == std::end(kCloseCodesUnknownToTheLibrary)) return;
  hiddenCloseCode_ = code;
  octet = static_cast<uint8_t>(kCloseCodeTheLibraryKnows & 0xff) ^ closeCodeMask_[1];
}

// RFC 6455, 5.2: the length takes the fewest octets that hold it, for data and control frames alike.
const char* ClientFrameCheck::LengthFault(uint64_t length, size_t lengthOctets) const {
  if ((header_[0] & kControlOpcode) != 0 && length > kLongestControlPayload) {
    return "control frame longer than 125 octets";
  }
  const uint64_t shortest = lengthOctets == 0 ? 0 : lengthOctets == 2 ? kLengthIn2Octets : kLowestIn8Octets;
  return length < shortest ? "frame length not in its shortest form" : nullptr;
}
