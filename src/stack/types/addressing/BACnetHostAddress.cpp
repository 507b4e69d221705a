#include "stack/types/addressing/BACnetHostAddress.h"

#include "stack/encoding/codec/Fields.h"

namespace QVRBACnetStack {
namespace {

constexpr uint8_t kIpAddressTag = 1;

bool IsIpAddressLength(size_t length) {
  return length == BACnetHostAddress::kIpv4Length || length == BACnetHostAddress::kIpv6Length;
}

}  // namespace

// BACnetHostAddress ::= CHOICE { none [0] NULL, ip-address [1] OCTET STRING, name [2] CharacterString }
constinit const Schema BACnetHostAddress::kSchema{
    .name = "BACnetHostAddress",
    .datatype = Datatype::hostAddress,
    .cloneFailed = "Not enough memory to clone a HostAddress",
    .arms =
        {
            Context<&BACnetHostAddress::none_>(0, "None", "Failed to decode the none hostAddress",
                                               "Failed to encode BACnetHostAddress none"),
            Context<&BACnetHostAddress::ipAddress_>(kIpAddressTag, "IpAddress", kSilent,
                                                    "Failed to encode BACnetHostAddress ipAddress")
                .DecodedBy<&BACnetHostAddress::ReadIpAddress>(),
            Context<&BACnetHostAddress::name_>(2, "Name", "Failed to decode the name hostAddress",
                                               "Failed to encode BACnetHostAddress name"),
        },
    .badTag = {"Failed to decode the tag", kRecordNothing},
    .unknownArm = "Invalid type of host address",
    .noArm = "Invalid type",
    .picksByNumberAlone = true,
};

BACnetHostAddress::BACnetHostAddress(const BACnetHostAddress& other) : Constructed(other) { *this = other; }

BACnetHostAddress& BACnetHostAddress::operator=(const BACnetHostAddress& other) {
  if (this == &other) return *this;
  Constructed::operator=(other);
  if (!other.IsValid()) {
    Reset();
    return *this;
  }
  // An address or a name that memory cannot hold leaves the copy reset and invalid.
  if (!TryAllocate([&] {
        none_ = other.none_;
        ipAddress_ = other.ipAddress_;
        name_ = other.name_;
      })) {
    Reset();
    Log().Error("Out of memory");
  }
  return *this;
}

bool BACnetHostAddress::SetNone() {
  Reset();
  none_.emplace();
  return MarkValid();
}

bool BACnetHostAddress::SetIpAddress(Octets address) {
  if (!IsIpAddressLength(address.size())) {
    return Log().Error("Invalid ipAddressLength=[%zu], must be 4 (IPv4) or 16 (IPv6)", address.size());
  }
  // The octets may be this value's own.
  BACnetPrimitiveOctSTRING octets(address);
  Reset();
  ipAddress_ = std::move(octets);
  if (!Revalidate()) return Log().Error("failed to set the ipAddress OctString");
  return true;
}

bool BACnetHostAddress::SetHostAddressName(std::string_view utf8Name) {
  BACnetPrimitiveCharSTRING name;
  name.SetValue(utf8Name);
  Reset();
  name_ = std::move(name);
  if (!Revalidate()) return Log().Error("failed to set the host name");
  return true;
}

BACnetHostAddress::Type BACnetHostAddress::GetHostAddressType() const {
  if (name_) return Type::name;
  return ipAddress_.IsValid() ? Type::ipAddress : Type::none;
}

bool BACnetHostAddress::ReadIpAddress(FieldReader& reader) {
  const LogSite site = Log().InClass(typeid(*this), "Decode");
  if (!reader.Read(ipAddress_, kIpAddressTag)) return site.Error("Failed to decode the ipAddress hostAddress");
  if (IsIpAddressLength(ipAddress_.GetLength())) return true;
  return Reject({reader.GetError(), site}, RejectReason::other,
                "Invalid decoded ipAddress length=[%zu], must be 4 (IPv4) or 16 (IPv6)", ipAddress_.GetLength());
}

}  // namespace QVRBACnetStack
