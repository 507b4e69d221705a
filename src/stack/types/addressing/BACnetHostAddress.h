#pragma once

#include <optional>
#include <string_view>

#include "stack/encoding/codec/BACnetConstructed.h"
#include "stack/encoding/primitives/BACnetPrimitiveCharSTRING.h"
#include "stack/encoding/primitives/BACnetPrimitiveNULL.h"
#include "stack/encoding/primitives/BACnetPrimitiveOctSTRING.h"

namespace QVRBACnetStack {

// A host given by nothing, by an IPv4 or IPv6 address, or by a name. A new value is invalid: "none" must be chosen too.
class BACnetHostAddress : public Constructed<BACnetHostAddress> {
 public:
  static const Schema kSchema;
  static constexpr size_t kIpv4Length = 4;
  static constexpr size_t kIpv6Length = 16;

  enum class Type : uint8_t { none, ipAddress, name };

  BACnetHostAddress() = default;
  // An invalid host copies as an empty one, whatever arm it was left with.
  BACnetHostAddress(const BACnetHostAddress& other);
  BACnetHostAddress& operator=(const BACnetHostAddress& other);

  bool SetNone();
  // A length other than those two changes nothing.
  bool SetIpAddress(Octets address);
  // A name of more than 255 octets leaves the value invalid.
  bool SetHostAddressName(std::string_view utf8Name);

  Type GetHostAddressType() const;
  bool IsNone() const { return GetHostAddressType() == Type::none; }
  bool IsName() const { return GetHostAddressType() == Type::name; }
  // Each is empty unless its arm is chosen.
  Octets GetIpAddress() const { return ipAddress_.GetValue(); }
  size_t GetIpAddressLength() const { return ipAddress_.GetLength(); }
  std::string_view GetHostAddressName() const { return name_ ? name_->GetValue() : std::string_view(); }
  size_t GetHostAddressNameLength() const { return GetHostAddressName().size(); }
  CharacterSet GetHostAddressNameEncoding() const { return name_ ? name_->GetEncoding() : CharacterSet::utf8; }

 private:
  bool ReadIpAddress(FieldReader& reader);

  std::optional<BACnetPrimitiveNULL> none_;
  BACnetPrimitiveOctSTRING ipAddress_;
  std::optional<BACnetPrimitiveCharSTRING> name_;
};

}  // namespace QVRBACnetStack
