#pragma once

#include <map>

#include "stack/datalink/sc/messages/BvlcHeader.h"

namespace QVRBACnetStack {

struct BACnetSCWebsocket;

// The requests that the hub connector has sent, to either hub, and that await their answer.
class SentMessageTable {
 public:
  struct Request {
    BvlcFunction function;
    std::optional<BACnetSCVmac> destination;
    const BACnetSCWebsocket* hub;
  };

  static constexpr bool ExpectsAnswer(BvlcFunction function) {
    using enum BvlcFunction;
    return function == addressResolution || function == connectRequest || function == disconnectRequest ||
           function == heartbeatRequest;
  }

  // Replaces a request that has waited since the IDs last came round.
  void TrackSentMessage(uint16_t messageId, const Request& request) { requests_.insert_or_assign(messageId, request); }
  std::optional<Request> FindSentMessage(uint16_t messageId, const BACnetSCWebsocket& hub) const;
  bool HasSentHeartbeat() const;
  size_t size() const { return requests_.size(); }

  void UntrackSentMessage(uint16_t messageId) { requests_.erase(messageId); }
  void UntrackSentMessageIfFunction(uint16_t messageId, BvlcFunction function);
  void DropSentMessagesOfFunction(BvlcFunction function);
  void DropSentHeartbeats() { DropSentMessagesOfFunction(BvlcFunction::heartbeatRequest); }
  void DropSentMessagesTo(const BACnetSCWebsocket& hub);

 private:
  std::map<uint16_t, Request> requests_;
};

}  // namespace QVRBACnetStack
