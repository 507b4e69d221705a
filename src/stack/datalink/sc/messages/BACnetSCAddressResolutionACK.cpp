#include "stack/datalink/sc/messages/BACnetSCAddressResolutionACK.h"

#include "stack/encoding/Allocation.h"
#include "stack/encoding/OctetCursor.h"
#include "stack/encoding/text/Utf8.h"
#include "stack/log/BACnetStackLog.h"

namespace QVRBACnetStack {
namespace {

constexpr char kSeparator = ' ';

bool IsPrintable(std::string_view uri) {
  const auto isControl = [](unsigned char octet) { return octet <= ' ' || octet == 0x7F; };
  return std::ranges::none_of(uri, isControl) && IsWellFormedUtf8(uri);
}

}  // namespace

std::string BACnetSCAddressResolutionACK::GetWebsocketUri(size_t index) const {
  std::string uri;
  if (index < uris_.size() && !TryAllocate([&] { uri = uris_[index]; })) return {};
  return uri;
}

std::optional<size_t> BACnetSCAddressResolutionACK::AddWebsocketUris(std::span<const std::string> uris, size_t limit) {
  // Where the next URI would begin.
  size_t position = GetHeaderLength();
  for (const std::string& uri : uris_) position += uri.size() + sizeof(kSeparator);

  const size_t before = uris_.size();
  for (const std::string& uri : uris) {
    if (uri.empty() || uri.find(kSeparator) != std::string::npos) continue;
    if (position + uri.size() > limit) break;
    if (!TryAllocate([&] { uris_.push_back(uri); })) {
      uris_.resize(before);
      return std::nullopt;
    }
    position += uri.size() + sizeof(kSeparator);
  }
  return uris_.size() - before;
}

bool BACnetSCAddressResolutionACK::DecodePayload(OctetReader& reader, BACnetStackErrorContainer& /*error*/) {
  for (std::string_view rest = AsText(reader.ReadRest()); !rest.empty();) {
    const std::string_view uri = rest.substr(0, rest.find(kSeparator));
    rest.remove_prefix(std::min(rest.size(), uri.size() + sizeof(kSeparator)));
    if (uri.empty()) continue;
    if (IsPrintable(uri)) {
      if (!TryAllocate([&] { uris_.emplace_back(uri); })) {
        return Log()
            .InClass(typeid(*this), "Decode")
            .Error("Out of memory holding an Address-Resolution-ACK WebSocket-URI");
      }
    } else {
      Log()
          .InClass(typeid(*this), "Decode")
          .Error(
              "Dropping an Address-Resolution-ACK WebSocket-URI that is not well-formed UTF-8 or holds a control "
              "octet");
    }
  }
  return true;
}

bool BACnetSCAddressResolutionACK::EncodePayload(OctetWriter& writer) const {
  for (size_t index = 0; index < uris_.size(); ++index) {
    const bool isLast = index + 1 == uris_.size();
    if (!writer.Has(uris_[index].size() + (isLast ? 0 : sizeof(kSeparator)))) {
      return Log()
          .InClass(typeid(*this), "Encode")
          .Error("Not enough space in the buffer to encode websocketURI at index=[%zu]", index);
    }
    writer.Write(AsOctets(uris_[index]));
    if (!isLast) writer.WriteUInt8(kSeparator);
  }
  return true;
}

}  // namespace QVRBACnetStack
