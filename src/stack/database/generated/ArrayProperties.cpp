/*
 * Answers reads of array properties from the first source that has one: a valid stored value, then
 * the host, then a built-in default. BuildArrayProperty makes that choice and hands over to a
 * builder, which fills read.value or records the trouble in read.error. A read without an index
 * wants the whole array, index 0 wants its size, and elements count from 1. Most builders pass
 * their result through CheckArrayElementInserted, so that a failed copy does not leave half an
 * array behind as an answer.
 */
#include "stack/database/generated/ArrayProperties.h"

#include "stack/database/BACnetDBDevice.h"
#include "stack/database/generated/DefaultValues.h"
#include "stack/encoding/primitives/Primitives.h"
#include "stack/host/BACnetStackCallbacks.h"
#include "stack/logic/HostProperties.h"
#include "stack/objects/BACnetStackObjectHelpers.h"
#include "stack/objects/PropertyAccess.h"
#include "stack/types/addressing/BACnetHostAddress.h"

namespace QVRBACnetStack {
namespace {

using BACnetStackObjectHelpers::CopyFailure;
using BACnetStackObjectHelpers::ReadArray;

// Property and object type must both match. Access_Doors on anything but an access point gets
// false here and so has no default array.
bool HasEmptyArrayDefault(ObjectType type, PropertyId property) {
  switch (property) {
    case PropertyId::assignedAccessRights:
    case PropertyId::authenticationFactors:
      return type == ObjectType::accessCredential;
    case PropertyId::accessDoors:
      return type == ObjectType::accessPoint;
    case PropertyId::negativeAccessRules:
    case PropertyId::positiveAccessRules:
      return type == ObjectType::accessRights;
    default:
      return false;
  }
}

bool IsDnsServerArray(ObjectType type, PropertyId property) {
  return type == ObjectType::networkPort &&
         (property == PropertyId::ipDnsServer || property == PropertyId::ipv6DnsServer);
}

// With a size of 0 there is no position to make an element for, so the maker just returns null to
// satisfy ReadArray. The whole array reads as empty.
PropertyResult BuildEmptyArrayProperty(const PropertyRead& read) {
  return ReadArray(read, 0, [](size_t) { return std::unique_ptr<BACnetObjectBase>(); });
}

// The array has at least one element; an address of zeros stands for no server.
PropertyResult BuildDefaultDnsServerArray(const PropertyRead& read) {
  // One buffer of IPv6 length serves both properties: ipDnsServer takes a view of its first
  // kIpv4Length octets, ipv6DnsServer a view of the whole.
  static constexpr std::array<uint8_t, BACnetHostAddress::kIpv6Length> kZeros{};
  const Octets address =
      Octets(kZeros).first(read.property == PropertyId::ipDnsServer ? BACnetHostAddress::kIpv4Length : kZeros.size());
  const PropertyResult result = ReadArray(
      read, 1, [&](size_t) { return MakeAnswer<BACnetPrimitiveOctSTRING>(address); }, CopyFailure::leftToCaller);
  // This has to come before the check below, which would report a declined read as a lack of
  // memory.
  if (result.IsDeclined()) return PropertyResult(Abort(read.error, AbortReason::other));
  return CheckArrayElementInserted(result, read);
}

// The array has one unspecified time stamp for each event transition, so its size is fixed by
// kBitCount and does not depend on the object.
PropertyResult BuildDefaultEventTimeStamps(const PropertyRead& read) {
  return CheckArrayElementInserted(ReadArray(
                                       read, BACnetEventTransitionBits::kBitCount,
                                       [](size_t) { return MakeUnspecifiedTimeStamp(); }, CopyFailure::leftToCaller),
                                   read);
}

// Event_Time_Stamps is matched by property alone, the other defaults by property and type.
// Declined means that there is no default, and BuildArrayProperty then goes on to choose an error.
PropertyResult BuildDefaultArray(ObjectType type, const PropertyRead& read) {
  if (IsDnsServerArray(type, read.property)) return BuildDefaultDnsServerArray(read);
  if (read.property == PropertyId::eventTimeStamps) return BuildDefaultEventTimeStamps(read);
  if (HasEmptyArrayDefault(type, read.property)) return BuildEmptyArrayProperty(read);
  return PropertyResult::declined;
}

}  // namespace

// A missing index counts as 0 and passes, as does 0 itself, which asks for the size. With a size
// of 3 the indexes 0 to 3 pass, and 4 is refused.
static bool CheckIndex(const PropertyRead& read, size_t size) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::BuildArrayProperty">;
  if (read.arrayIndex.value_or(0) <= size) return true;
  return Error({read.error, Here()}, ErrorClass::property, ErrorCode::invalidArrayIndex, "invalid array index");
}

namespace {

// The elements are cloned because the stored value stays with the device while the answer owns
// what it holds. Positions here count from 0, unlike the array index of the read.
PropertyResult ReadStoredArray(const BACnetAbstractSyntaxType& stored, const PropertyRead& read) {
  if (!CheckIndex(read, stored.GetSize())) return PropertyResult::failed;
  return CheckArrayElementInserted(
      ReadArray(
          read, stored.GetSize(), [&](size_t position) { return stored.GetObjectAt(position)->Clone(); },
          CopyFailure::leftToCaller),
      read);
}

}  // namespace

static PropertyResult ReadHostArray(const ObjectContext& context, const PropertyRead& read,
                                    const BACnetPropertyProfile& profile, uint32_t size) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::BuildArrayProperty">;
  if (!CheckIndex(read, size)) return PropertyResult::failed;
  // The size that the host has just given answers index 0, without a second question.
  if (read.arrayIndex == 0u) return read.Answer<BACnetPrimitiveUINT>(size);

  HostRefusal refusal;
  if (read.arrayIndex) {
    // A refusal of a single element is not recorded in read.error. Declining leaves the read open
    // for another source.
    const bool served = GetValueUsingCallbacks(context, read.property, read.arrayIndex, profile, read.value, refusal);
    return served ? PropertyResult::served : PropertyResult::declined;
  }
  // Each element is asked into a container of its own, so that the host's refusal and a copy that runs out of memory
  // are told apart.
  for (uint32_t position = 0; position < size; ++position) {
    BACnetAbstractSyntaxType element;
    if (!GetValueUsingCallbacks(context, read.property, position + 1, profile, element, refusal)) {
      Here().Error("error occurred when trying to get the value at index=[%u]", position + 1);
      // The answer is whole or nothing: if element 3 is refused, elements 1 and 2 are dropped as
      // well.
      read.value.Reset();
      return SetErrorFromHostErrorCode(read.error, refusal.code, ErrorCode::valueNotInitialized);
    }
    // One element may consist of several parts. They are cloned because the container they sit in
    // ends with this round of the loop.
    for (size_t part = 0; part < element.GetSize(); ++part) {
      if (read.value.InsertObjectAndTakeControl(element.GetObjectAt(part)->Clone())) continue;
      Here().Error("failed to copy the value at index=[%u] (out of memory)", position + 1);
      read.value.Reset();
      return Abort(read.error, AbortReason::outOfResources);
    }
  }
  // With a size of 0 the loop inserts nothing, and this mark is what makes the empty array a valid
  // answer.
  read.value.SetValid(true);
  return PropertyResult::served;
}

PropertyResult BuildArrayProperty(const ObjectContext& context, const PropertyRead& read) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::BuildArrayProperty">;
  BACnetPropertyProfile profile = read.profile ? *read.profile : BACnetPropertyProfile();
  if (!read.profile && !context.device.GetPropertyDescriptor(context.object, read.property, profile)) {
    return Error({read.error, Here()}, ErrorClass::property, ErrorCode::unknownProperty,
                 "unable to get the property profile");
  }
  if (!profile.IsArray()) {
    return Error({read.error, Here()}, ErrorClass::property, ErrorCode::propertyIsNotAnArray,
                 "property is not an array");
  }
  const BACnetAbstractSyntaxType* stored = context.device.GetStoredDBValue(context.object, read.property);
  // A stored value that is present but not valid is passed over, and the host is asked instead.
  if (stored && stored->IsValid()) return ReadStoredArray(*stored, read);

  const ObjectType type = context.object.GetObjectType();
  const auto& getSize = context.callbacks.CallbackGetPropertyUInt;
  uint32_t size = 0;
  ErrorCode code = ErrorCode::success;
  // The size is asked for whatever index the read carries, since ReadHostArray needs it to check
  // that index.
  if (getSize && getSize(context.AddressOf(read.property, 0), size, code)) {
    // A host that reports no DNS servers still gets an array of one element, so index 0 reads as 1
    // and not as 0.
    if (size == 0 && IsDnsServerArray(type, read.property)) return BuildDefaultDnsServerArray(read);
    return ReadHostArray(context, read, profile, size);
  }
  // Once the host's code is recorded as an error the read ends, so the defaults below serve where
  // the host gave no such reason.
  if (RecordHostErrorCode(read.error, code)) return PropertyResult::failed;

  // Defaults are tried before the missing callback is reported, which lets these arrays be read
  // without a host callback for sizes.
  if (const PropertyResult result = BuildDefaultArray(type, read); !result.IsDeclined()) return result;
  if (!getSize) return Abort({read.error, Here()}, AbortReason::other, "the CallbackGetPropertyUInt does not exist");
  // Without a size from the host, State_Text reads as an empty array: index 0 gives 0, and index 1
  // is refused as invalid.
  if (read.property == PropertyId::stateText) return ReadHostArray(context, read, profile, 0);
  return Error({read.error, Here()}, ErrorClass::property, ErrorCode::unknownProperty,
               "failed to get the size of the array");
}

// A bad index is the reader's mistake and keeps its own error. Any other result that is not
// served, declined included, becomes the abort.
PropertyResult CheckArrayElementInserted(PropertyResult result, const PropertyRead& read) {
  if (result.IsServed() || read.error.IsError(ErrorClass::property, ErrorCode::invalidArrayIndex)) return result;
  read.value.Reset();
  return Abort(read.error, AbortReason::outOfResources, "failed to insert an array element (out of memory)");
}

}  // namespace QVRBACnetStack
