/*
 * Translates between a BACnetHostNPort and the separate host callbacks that carry its pieces. The
 * property as a whole answers with the host type, element 1 holds the host and element 2 the port.
 * A read asks for the type first, then the port, then the host in the form that the type calls
 * for, and checks the assembled value before answering. A write checks that the needed callbacks
 * exist, then hands over the host and after it the port.
 */
#include "stack/database/ports/HostNPortProperty.h"

#include <array>

#include "stack/host/BACnetStackCallbacks.h"
#include "stack/logic/HostProperties.h"

namespace QVRBACnetStack {
namespace {

using HostType = BACnetHostAddress::Type;

constexpr uint32_t kHostElement = 1;
constexpr uint32_t kPortElement = 2;
// Also the limit for a reported name: a length of 256 is accepted and 257 is refused.
constexpr size_t kHostNameRoom = 256;
constexpr uint8_t kNoPriority = 0;

// The helpers report as the two operations that they serve.
using Reading = ReportsAs<"QVRBACnetStack::BACnetDBDevice::BuildNetworkPortFdBbmdAddress">;
using Handing = ReportsAs<"QVRBACnetStack::BACnetDBDevice::SetNetworkPortFdBbmdAddress">;

// C variadic, so that the compiler checks each format against its arguments.
[[gnu::format(printf, 2, 3)]] Failed NotInitialized(const FailureContext& failure, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  failure.site.Write(LogKind::error, format, arguments);
  va_end(arguments);
  return Error(failure.error, ErrorClass::property, ErrorCode::valueNotInitialized);
}

}  // namespace

// Asked for with every host type, even when there is no host. A missing callback aborts the
// request, while a refusal or a bad number is reported as a value that is not initialized.
static bool ReadPort(const ObjectContext& context, const PropertyRead& read, uint16_t& port) {
  const auto& callback = context.callbacks.CallbackGetPropertyUInt;
  if (!callback) return Abort({read.error, Reading()}, AbortReason::other, "CallbackGetPropertyUInt does not exist");

  uint32_t value = 0;
  ErrorCode code = ErrorCode::success;
  if (!callback(context.AddressOf(read.property, kPortElement), value, code)) {
    return NotInitialized({read.error, Reading()}, "failed to get the fdBbmdAddressPort");
  }
  // Checked before the cast, which would wrap: 65536 would turn into port 0.
  if (value > UINT16_MAX) {
    return NotInitialized({read.error, Reading()},
                          "CallbackGetPropertyUInt reported an fdBbmdAddress port [%u] above 65535", value);
  }
  port = static_cast<uint16_t>(value);
  return true;
}

namespace {

// How one kind of host is asked for, and what the log calls it.
struct HostQuery {
  // Refers to the host's callback without copying it, so a query must not outlive the callbacks.
  const BACnetStackCallbacks::GetProperty<LentBuffer>& callback;
  const char* callbackName;
  const char* pieceName;
  const char* description;
};

}  // namespace

// On success, buffer.length tells how much of the room is filled. A length of 0 passes here;
// judging the content is left to the validity check on the finished value.
static bool ReadHostElement(const ObjectContext& context, const PropertyRead& read, const HostQuery& query,
                            LentBuffer& buffer) {
  if (!query.callback)
    return Abort({read.error, Reading()}, AbortReason::other, "%s does not exist", query.callbackName);

  // Noted before the call, because the callback gets the buffer itself and reports its length
  // there. A longer length would make the caller read past its room.
  const size_t capacity = buffer.room.size();
  ErrorCode code = ErrorCode::success;
  if (!query.callback(context.AddressOf(read.property, kHostElement), buffer, code)) {
    return NotInitialized({read.error, Reading()}, "failed to get the %s", query.pieceName);
  }
  if (buffer.length <= capacity) return true;
  return NotInitialized({read.error, Reading()},
                        "%s reported an fdBbmdAddress %s length [%u] longer than its capacity [%zu]",
                        query.callbackName, query.description, buffer.length, capacity);
}

// Nothing is returned only after the error has been recorded, so the caller can fail without
// adding to it.
static std::optional<BACnetHostNPort> ReadHost(const ObjectContext& context, const PropertyRead& read,
                                               uint32_t hostType, uint16_t port) {
  const BACnetStackCallbacks& callbacks = context.callbacks;
  std::array<uint8_t, kHostNameRoom> room{};

  if (hostType == static_cast<uint32_t>(HostType::none)) return BACnetHostNPort(port);
  if (hostType == static_cast<uint32_t>(HostType::ipAddress)) {
    const HostQuery query{callbacks.CallbackGetPropertyOctetString, "CallbackGetPropertyOctetString",
                          "fdBbmdAddressHostIpAddress", "IP address"};
    // Lends only the first kIpv4Length octets, so a longer address is refused although the array
    // has more room. A shorter one passes on to the validity check.
    LentBuffer address{MutableOctets(room).first(BACnetHostAddress::kIpv4Length)};
    if (!ReadHostElement(context, read, query, address)) return std::nullopt;
    return BACnetHostNPort(Octets(room).first(address.length), port);
  }
  if (hostType == static_cast<uint32_t>(HostType::name)) {
    const HostQuery query{callbacks.CallbackGetPropertyCharString, "CallbackGetPropertyCharString",
                          "fdBbmdAddressHostName", "host name"};
    LentBuffer name{room};
    if (!ReadHostElement(context, read, query, name)) return std::nullopt;
    // The reported length alone ends the name; no terminating zero is looked for.
    return BACnetHostNPort(AsText(Octets(room).first(name.length)), port);
  }
  NotInitialized({read.error, Reading()}, "Invalid fdBbmdAddressHostType=[%u]", hostType);
  return std::nullopt;
}

// Calls the callbacks without testing them, so HasFdBbmdAddressCallbacks must have passed for the
// same host type. In each return the error is logged only if the host refuses, and the result is
// then false.
static bool HandOverHost(const BACnetStackCallbacks& callbacks, const PropertyAddress& address,
                         const BACnetHostAddress& host) {
  ErrorCode code = ErrorCode::success;
  if (host.IsNone()) {
    return callbacks.CallbackSetPropertyNull(address, kNoPriority, code) ||
           Handing().Error("failed to set host to none");
  }
  if (host.IsName()) {
    const HostText name{host.GetHostAddressName(), static_cast<uint8_t>(host.GetHostAddressNameEncoding())};
    return callbacks.CallbackSetPropertyCharString(address, name, kNoPriority, code) ||
           Handing().Error("failed to set host using name");
  }
  // Neither none nor a name, so the host is an IP address.
  return callbacks.CallbackSetPropertyOctetString(address, host.GetIpAddress(), kNoPriority, code) ||
         Handing().Error("failed to set host using ipAddress");
}

// Declined means that the application does not serve the property; failed means that it does, but
// an error was recorded. Once the host type has been answered, a missing piece is always a
// failure.
PropertyResult BuildNetworkPortFdBbmdAddress(const ObjectContext& context, const PropertyRead& read) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::BuildNetworkPortFdBbmdAddress">;
  if (!context.callbacks.CallbackGetPropertyEnum) {
    Here().Notice("the application does not serve fdBbmdAddress (no CallbackGetPropertyEnum)");
    return PropertyResult::declined;
  }
  uint32_t hostType = 0;
  ErrorCode code = ErrorCode::success;
  if (!context.callbacks.CallbackGetPropertyEnum(context.AddressOf(read.property), hostType, code)) {
    // A refusal that comes with an error code is passed on as that error; one without a code
    // counts as declined.
    if (RecordHostErrorCode(read.error, code)) {
      return Here().Error("the application refused the fdBbmdAddress host-type query, errorCode=[%u]",
                          static_cast<unsigned>(code));
    }
    Here().Notice("the application does not serve fdBbmdAddress (the host-type query was declined)");
    return PropertyResult::declined;
  }

  uint16_t port = 0;
  if (!ReadPort(context, read, port)) return PropertyResult::failed;
  const std::optional<BACnetHostNPort> value = ReadHost(context, read, hostType, port);
  if (!value) return PropertyResult::failed;
  // The pieces can each be acceptable and still not form a valid value together.
  if (!value->IsValid()) {
    return NotInitialized({read.error, Here()},
                          "fdBbmdAddress from the host is not a valid BACnetHostNPort, host type [%u]", hostType);
  }
  // A copy is needed, since the value is local to this call.
  return read.AnswerCopyOf(*value);
}

// The unsigned callback is needed for every host type because the port always goes through it; one
// more is needed according to the type. Only the first one missing is logged.
bool HasFdBbmdAddressCallbacks(const BACnetStackCallbacks& callbacks, HostType hostType) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::HasFdBbmdAddressCallbacks">;
  if (!callbacks.CallbackSetPropertyUInt) {
    return Here().Error("CallbackSetPropertyUInt does not exist, unable to take an fdBbmdAddress");
  }
  if (hostType == HostType::none && !callbacks.CallbackSetPropertyNull) {
    return Here().Error("CallbackSetPropertyNull does not exist, unable to take an fdBbmdAddress with no host");
  }
  if (hostType == HostType::ipAddress && !callbacks.CallbackSetPropertyOctetString) {
    return Here().Error(
        "CallbackSetPropertyOctetString does not exist, unable to take an fdBbmdAddress with an IP address");
  }
  if (hostType == HostType::name && !callbacks.CallbackSetPropertyCharString) {
    return Here().Error(
        "CallbackSetPropertyCharString does not exist, unable to take an fdBbmdAddress with a host name");
  }
  return true;
}

// The two calls are not one step: if the port is refused, the host already has the new host
// element beside its old port. A caller that must undo this has to hand back the whole earlier
// value, even after a refusal.
bool SetNetworkPortFdBbmdAddress(const ObjectContext& context, PropertyId property, const BACnetHostNPort& value) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::SetNetworkPortFdBbmdAddress">;
  const BACnetStackCallbacks& callbacks = context.callbacks;
  // Comes first, so that a missing callback is noticed before the host has been given anything.
  if (!HasFdBbmdAddressCallbacks(callbacks, value.GetHost().GetHostAddressType())) return false;
  if (!HandOverHost(callbacks, context.AddressOf(property, kHostElement), value.GetHost())) return false;

  ErrorCode code = ErrorCode::success;
  const PropertyAddress portElement = context.AddressOf(property, kPortElement);
  return callbacks.CallbackSetPropertyUInt(portElement, value.GetPort(), kNoPriority, code) ||
         Here().Error("failed to set the port");
}

}  // namespace QVRBACnetStack
