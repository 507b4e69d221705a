// The two ends of sending a packet, with the lines that report their failure.

#pragma once

#include <array>

#include "stack/log/BACnetStackLog.h"
#include "stack/network/BACnetPacket.h"

namespace QVRBACnetStack {

using FrameBuffer = std::array<uint8_t, BACnetPacket::kMaxFrameLength>;

// The part of `room` that the packet takes; empty when it does not encode.
Octets EncodeFrame(const BACnetPacket& packet, MutableOctets room, const LogSite& site = {});
// Whether the host, which answered `sent`, took all of the frame.
bool WasSentWhole(size_t sent, Octets frame, const LogSite& site = {});

}  // namespace QVRBACnetStack
