/*
 * Serves three lists of references: a user's members, the users it is a member of, and its
 * credentials. Reads, writes and removals first check that the property is one of these, as the
 * list lookup takes that for granted. A write or a removal builds its result in a separate list
 * and moves it in at the end, so a bad element or a lack of memory leaves the held list as it was.
 */
#include "stack/objects/access/BACnetStackAccessUser.h"

#include <algorithm>

#include "stack/database/BACnetDBDevice.h"
#include "stack/objects/BACnetStackObjectHelpers.h"

namespace QVRBACnetStack {
namespace {

bool IsOwnList(PropertyId property) {
  return property == PropertyId::members || property == PropertyId::memberOf || property == PropertyId::credentials;
}

}  // namespace

// Null, with the error recorded, for an element that the list cannot hold.
static const BACnetDeviceObjectReference* GetWrittenReference(const ObjectContext& context, const PropertyWrite& write,
                                                              unsigned position) {
  const auto property = static_cast<unsigned>(write.property);
  // GetAs gives null for an element of another type, so one test covers both a wrong type and a
  // reference that is not valid.
  const auto* reference = write.value.GetAs<BACnetDeviceObjectReference>(position);
  if (!reference || !reference->IsValid()) {
    return Error(write.error, ErrorClass::property, ErrorCode::invalidDataType,
                 "BACnetStackAccessUser::SetProperty - element[%u] is not a valid BACnetDeviceObjectReference",
                 position);
  }
  const ObjectType type = reference->GetObjectIdentifier().GetObjectType();
  // Members and memberOf both name users, so an accessUser in credentials is refused as out of
  // range, and so is an accessCredential in the other two.
  const ObjectType expected =
      write.property == PropertyId::credentials ? ObjectType::accessCredential : ObjectType::accessUser;
  if (type == expected) return reference;
  return Error(write.error, ErrorClass::property, ErrorCode::valueOutOfRange,
               "accessUser %u property=[%u] element[%u] references objectType=[%u], expected=[%u]",
               context.GetInstance(), property, position, static_cast<unsigned>(type), static_cast<unsigned>(expected));
}

// The device's making of the state on first use, whose refusals name it.
BACnetStackAccessUser* BACnetStackAccessUser::GetOrCreateAccessUser(const ObjectContext& context) {
  // Looks first for the state already held, so a later call keeps its lists instead of adding the
  // object again.
  if (auto* user = context.device.FindState<BACnetStackAccessUser>(context.GetInstance())) return user;
  return context.device.AddObjectWithState<BACnetStackAccessUser>(
      {context.GetInstance(), Log().Named("QVRBACnetStack::BACnetDBDevice::GetOrCreateAccessUser")});
}

// Call it after IsOwnList: a property other than members and memberOf yields the credentials.
ObjectReferences& BACnetStackAccessUser::GetList(PropertyId property) {
  if (property == PropertyId::members) return members_;
  return property == PropertyId::memberOf ? memberOf_ : credentials_;
}

PropertyResult BACnetStackAccessUser::ReadGenerated(const ObjectContext&, const PropertyRead& read) {
  if (!IsOwnList(read.property)) return PropertyResult::declined;
  return BACnetStackObjectHelpers::GetArrayProperty(read, GetList(read.property));
}

PropertyResult BACnetStackAccessUser::WriteGenerated(const ObjectContext& context, const PropertyWrite& write) {
  const ReportingScope scope{"BACnetStackAccessUser", "SetProperty", __FILE__};
  if (!IsOwnList(write.property)) return PropertyResult::declined;
  // Octets that were never decoded would pass for an empty list.
  if (!write.value.GetEncodedBuffer().IsEmpty()) return write.Refuse(ErrorCode::invalidDataType);

  ObjectReferences written;
  // A value with no elements skips the loop, and the held list becomes empty.
  for (unsigned position = 0; position < write.value.GetSize(); ++position) {
    const BACnetDeviceObjectReference* reference = GetWrittenReference(context, write, position);
    if (!reference) return PropertyResult::failed;
    if (!TryAllocate([&] { written.push_back(*reference); })) return AbortOutOfMemory(write.error);
  }
  GetList(write.property) = std::move(written);
  return PropertyResult::served;
}

PropertyResult BACnetStackAccessUser::RemoveListElements(const ObjectContext&, const PropertyWrite& elements) {
  const ReportingScope scope{"BACnetStackAccessUser", "RemoveProperty", __FILE__};
  if (!IsOwnList(elements.property)) return PropertyResult::declined;
  ObjectReferences kept;
  // Works on a copy, so that a failure at a later element also undoes the removals before it.
  if (!TryAllocate([&] { kept = GetList(elements.property); })) return AbortOutOfMemory(elements.error);

  for (unsigned position = 0; position < elements.value.GetSize(); ++position) {
    const auto* reference = elements.value.GetAs<BACnetDeviceObjectReference>(position);
    if (!reference) {
      // The failed element is counted from 1, so position 0 is answered as 1.
      elements.error.SetChangeListError(ErrorClass::property, ErrorCode::invalidDataType, position + 1);
      return Log().Error("BACnetStackAccessUser::RemoveProperty - element[%u] is not a BACnetDeviceObjectReference",
                         position);
    }
    // Takes out one entry for each element given. With A, A, B held, removing A leaves A, B.
    // Removing A, A from A, B fails at the second element, answers 2 and leaves both held.
    const auto entry = std::ranges::find_if(kept, [&](const auto& held) { return held.IsEqual(*reference); });
    if (entry == kept.end()) {
      elements.error.SetChangeListError(ErrorClass::services, ErrorCode::listElementNotFound, position + 1);
      return Log().Error("BACnetStackAccessUser::RemoveProperty - element[%u] is not in the list", position);
    }
    kept.erase(entry);
  }
  GetList(elements.property) = std::move(kept);
  return PropertyResult::served;
}

}  // namespace QVRBACnetStack
