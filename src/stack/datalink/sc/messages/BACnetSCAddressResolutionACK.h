#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "stack/datalink/sc/messages/BACnetSCBVLL.h"

namespace QVRBACnetStack {

// The URIs at which a node accepts direct connections, one space between each two (Annex AB.2.7).
class BACnetSCAddressResolutionACK final
    : public BvlcMessage<BvlcFunction::addressResolutionAck, BACnetSCPayloadMessage> {
 public:
  size_t GetWebsocketUriCount() const { return uris_.size(); }
  // A copy; empty past the end, and when memory runs out for it (a URI that the message holds is never empty).
  std::string GetWebsocketUri(size_t index) const;
  // Appends URIs until one would take the whole message past `limit` octets, and answers how many it took. It passes
  // over those that are empty or hold a space. None, and the message as it was, when memory runs out.
  std::optional<size_t> AddWebsocketUris(std::span<const std::string> uris, size_t limit);

 private:
  void ResetPayload() override { uris_.clear(); }
  bool DecodePayload(OctetReader& reader, BACnetStackErrorContainer& error) override;
  bool EncodePayload(OctetWriter& writer) const override;

  std::vector<std::string> uris_;
};

}  // namespace QVRBACnetStack
