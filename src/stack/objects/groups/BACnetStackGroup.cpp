#include "stack/objects/groups/BACnetStackGroup.h"

#include <algorithm>
#include <set>

#include "stack/database/BACnetDBDevice.h"
#include "stack/logic/BACnetBusinessLogic.h"
#include "stack/objects/BACnetStackObjectHelpers.h"
#include "stack/types/properties/BACnetReadAccessResult.h"

namespace QVRBACnetStack {
namespace {

using Member = BACnetReadAccessSpecification;
using Members = std::vector<Member>;
using PropertyAndIndex = std::pair<PropertyId, std::optional<uint32_t>>;

constexpr const char* kMembers = "List_Of_Group_Members";

bool NamesGroupPresentValue(const Member& member) {
  return std::ranges::any_of(member.GetPropertyReferences(), [&](const BACnetPropertyReference& reference) {
    return BACnetStackGroup::IsGroupPresentValueReference(member.GetObjectIdentifier().GetObjectType(),
                                                          reference.GetPropertyIdentifier());
  });
}

bool NamesPresentValueAlone(const Member& member) {
  return member.GetNumberOfPropertyReferences() == 1 &&
         member.GetPropertyReference(0)->IsEqual(BACnetPropertyReference(PropertyId::presentValue));
}

// An element that lists no property also stands for the member that lists just its object's Present_Value.
Members::const_iterator FindMember(const Members& members, const BACnetObjectBase& element) {
  const auto equal = std::ranges::find_if(members, [&](const Member& member) { return member.IsEqual(element); });
  const auto* wanted = dynamic_cast<const Member*>(&element);
  if (equal != members.end() || !wanted || wanted->GetNumberOfPropertyReferences() != 0) return equal;
  return std::ranges::find_if(members, [&](const Member& member) {
    return member.GetObjectIdentifier() == wanted->GetObjectIdentifier() && NamesPresentValueAlone(member);
  });
}

// In order and without repeats, with ALL, REQUIRED and OPTIONAL spelled out.
std::vector<PropertyAndIndex> ListProperties(const BACnetDBDevice& device, const Member& member) {
  std::vector<PropertyAndIndex> properties;
  std::set<PropertyAndIndex> listed;
  const auto add = [&](PropertyId property, std::optional<uint32_t> arrayIndex) {
    if (listed.emplace(property, arrayIndex).second) properties.emplace_back(property, arrayIndex);
  };
  for (const BACnetPropertyReference& reference : member.GetPropertyReferences()) {
    const PropertyId named = reference.GetPropertyIdentifier();
    if (named != PropertyId::all && named != PropertyId::required && named != PropertyId::optional) {
      add(named, reference.GetPropertyArrayIndex());
      continue;
    }
    BACnetDBDevice::PropertySet meant;
    device.GetPropertiesForSpecialIdentifier(member.GetObjectIdentifier(), named, meant);
    for (const PropertyId property : meant) add(property, std::nullopt);
  }
  return properties;
}

std::unique_ptr<BACnetReadResult> ReadMemberProperty(const ObjectContext& member, PropertyId property,
                                                     std::optional<uint32_t> arrayIndex) {
  auto value = TryMake<BACnetAbstractSyntaxType>();
  if (!value) return nullptr;
  BACnetStackErrorContainer error;
  if (BACnetStackGroup::IsGroupPresentValueReference(member.object.GetObjectType(), property)) {
    error.SetError(ErrorClass::property, ErrorCode::valueOutOfRange);
  } else if (BACnetBusinessLogic::GetProperty(member.device, member.callbacks, member.object,
                                              {property, arrayIndex, *value, error}) &&
             value->IsValid()) {
    return TryMake<BACnetReadResult>(property, std::move(value), arrayIndex);
  }
  if (error.GetKind() != OutcomeKind::error) error.SetError(ErrorClass::property, ErrorCode::unknownProperty);
  return TryMake<BACnetReadResult>(property, BACnetError(error.GetErrorClass(), error.GetErrorCode()), arrayIndex);
}

// Null when memory runs out.
std::unique_ptr<BACnetReadAccessResult> ReadMember(const ObjectContext& group, const Member& member) {
  const BACnetObjectIdentifier object = member.GetObjectIdentifier();
  auto results = TryMake<BACnetReadAccessResult>(object.GetObjectType(), object.GetInstance());
  std::vector<PropertyAndIndex> properties;
  if (!results || !TryAllocate([&] { properties = ListProperties(group.device, member); })) return nullptr;
  for (const auto& [property, arrayIndex] : properties) {
    auto result = ReadMemberProperty({group.device, group.callbacks, object}, property, arrayIndex);
    if (result && result->IsValid()) results->InsertReadResultAndTakeControl(std::move(result));
  }
  return results;
}

}  // namespace

bool BACnetStackGroup::IsGroupPresentValueReference(ObjectType type, PropertyId property) {
  return (type == ObjectType::group || type == ObjectType::globalGroup) &&
         (property == PropertyId::all || property == PropertyId::presentValue || property == PropertyId::required);
}

PropertyResult BACnetStackGroup::ReadGenerated(const ObjectContext& context, const PropertyRead& read) {
  const ReportingScope scope{"BACnetStackGroup", "GetProperty", __FILE__};
  const bool isPresentValue = read.property == PropertyId::presentValue;
  if (!isPresentValue && read.property != PropertyId::listOfGroupMembers) return PropertyResult::declined;
  if (read.arrayIndex) return read.Refuse(ErrorCode::propertyIsNotAnArray);
  if (isPresentValue) return BuildPresentValue(context, read);
  return BACnetStackObjectHelpers::ReadNamedArray(read, kMembers, members_.size(),
                                                  [&](size_t position) { return members_[position].Clone(); });
}

// A value that the device derives from the members, not one of the group's own: its lines are the device's read's.
// A failure appends nothing.
PropertyResult BACnetStackGroup::BuildPresentValue(const ObjectContext& context, const PropertyRead& read) const {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::GetGeneratedPropertyValue">;
  const size_t sizeBefore = read.value.GetSize();
  const auto appendNothing = [&] {
    if (sizeBefore == 0) {
      read.value.Reset();
    } else {
      read.value.KeepObjectRange(0, sizeBefore);
    }
  };
  for (size_t position = 0; position < members_.size(); ++position) {
    auto results = ReadMember(context, members_[position]);
    if (!results) {
      appendNothing();
      return Error({read.error, Here()}, ErrorClass::resources, ErrorCode::other,
                   "Out of memory when building Group Present_Value's ReadAccessResult");
    }
    if (!read.value.InsertObjectAndTakeControl(std::move(results))) {
      appendNothing();
      return Error({read.error, Here()}, ErrorClass::resources, ErrorCode::other,
                   "error occurred when inserting Group Present_Value member offset=[%zu]", position);
    }
  }
  read.value.SetValid(true);
  return PropertyResult::served;
}

PropertyResult BACnetStackGroup::WriteGenerated(const ObjectContext&, const PropertyWrite& write) {
  const ReportingScope scope{"BACnetStackGroup", "SetProperty", __FILE__};
  if (write.property != PropertyId::listOfGroupMembers) return PropertyResult::declined;
  if (write.arrayIndex) return write.Refuse(ErrorCode::propertyIsNotAnArray);

  Members written;
  for (size_t position = 0; position < write.value.GetSize(); ++position) {
    const auto* member = write.value.GetAs<Member>(position);
    if (!member) {
      return Error(write.error, ErrorClass::property, ErrorCode::invalidDataType,
                   "%s element [%zu] is not a ReadAccessSpecification", kMembers, position);
    }
    if (NamesGroupPresentValue(*member)) {
      return Error(write.error, ErrorClass::property, ErrorCode::valueOutOfRange,
                   "%s element [%zu] refers to a Group or Global Group's Present_Value (cl. 12.14.5)", kMembers,
                   position);
    }
    // A copy whose list memory could not hold may lose elements and still be valid: only an equal one counts.
    if (!TryAllocate([&] { written.push_back(*member); }) || !written.back().IsValid() ||
        !written.back().IsEqual(*member)) {
      return Error(write.error, ErrorClass::resources, ErrorCode::noSpaceToWriteProperty,
                   "out of memory cloning %s element [%zu]", kMembers, position);
    }
  }
  members_ = std::move(written);
  return PropertyResult::served;
}

PropertyResult BACnetStackGroup::RemoveListElements(const ObjectContext&, const PropertyWrite& elements) {
  const ReportingScope scope{"BACnetStackGroup", "RemoveProperty", __FILE__};
  if (elements.property != PropertyId::listOfGroupMembers) return PropertyResult::declined;
  Members kept;
  if (!TryAllocate([&] { kept = members_; }) ||
      !std::ranges::equal(kept, members_, [](const Member& copy, const Member& member) {
        return copy.IsValid() && copy.IsEqual(member);
      })) {
    return AbortOutOfMemory(elements.error);
  }
  for (uint32_t position = 0; position < elements.value.GetSize(); ++position) {
    const auto match = FindMember(kept, *elements.value.GetObjectAt(position));
    if (match == kept.end()) {
      elements.error.SetChangeListError(ErrorClass::services, ErrorCode::listElementNotFound, position + 1);
      return Log().Error("RemoveListElement: requested element[%u] is not present in %s", position + 1, kMembers);
    }
    kept.erase(match);
  }
  members_ = std::move(kept);
  return PropertyResult::served;
}

}  // namespace QVRBACnetStack
