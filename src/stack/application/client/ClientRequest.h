#pragma once

#include <optional>

#include "stack/transaction/PeerKeys.h"

namespace QVRBACnetStack {

class BACnetDBDevice;

// What a confirmed request of our own may be given beside its peer.
struct RequestOptions {
  BACnetDBDevice* device = nullptr;                    // the sender; null for the default device
  std::optional<uint8_t> destinationMaxSegments = {};  // the peer's Max_Segments_Accepted, where it is known
};

struct NetworkControl {
  NetworkPriority priority = NetworkPriority::normal;
  std::optional<uint8_t> hopCount = {};
};

// A confirmed request that went out: its invoke ID, and the peer under which it awaits its answer. Nothing when it
// did not go out.
using SentRequest = std::optional<SentConfirmedRequestKey>;

}  // namespace QVRBACnetStack
