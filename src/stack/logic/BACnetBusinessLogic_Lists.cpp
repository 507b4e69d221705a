// AddListElement and RemoveListElement (clauses 15.1, 15.2). A list is the stack's own, the host's or a stored value.

#include "stack/database/BACnetDBDevice.h"
#include "stack/logic/BACnetBusinessLogic.h"
#include "stack/logic/HostProperties.h"
#include "stack/objects/ports/BACnetStackNetworkPortMSTP.h"
#include "stack/profile/BACnetPropertyProfile.h"

namespace QVRBACnetStack {
namespace {

using List = BACnetAbstractSyntaxType;
using Entries = std::vector<const BACnetObjectBase*>;

using Adding = ReportsAs<"QVRBACnetStack::BACnetBusinessLogic::AddListElement">;
using Removing = ReportsAs<"QVRBACnetStack::BACnetBusinessLogic::RemoveListElement">;

// The log counts elements from 0, the answer from 1.
Failed RefuseElement(const PropertyWrite& request, size_t index, ErrorClass errorClass, ErrorCode code) {
  request.error.SetChangeListError(errorClass, code, static_cast<uint32_t>(index + 1));
  return {};
}

bool CheckListProperty(const BACnetDBDevice& device, BACnetObjectIdentifier object, const PropertyWrite& request,
                       BACnetPropertyProfile& profile, const LogSite& site = {}) {
  request.error.Clear();
  if (!BACnetBusinessLogic::ValidateObjectAndProperty(device, object, request.property, profile, request.error)) {
    return false;
  }
  const FailureContext here(request.error, site);
  if (request.arrayIndex && !profile.IsArray()) {
    return Error(here, ErrorClass::property, ErrorCode::propertyIsNotAnArray, "Property is not an array");
  }
  if (BACnetBusinessLogic::RefuseDeviceAddressBindingWrite(object.GetObjectType(), request.property, request.error)) {
    return false;
  }
  if (!profile.IsList()) {
    return Error(here, ErrorClass::services, ErrorCode::propertyIsNotAList, "Property is not a list");
  }
  if (request.arrayIndex) {
    return Error(here, ErrorClass::property, ErrorCode::invalidArrayIndex,
                 "Array index on a BACnetLIST array element is not supported");
  }
  if (profile.IsWritable()) return true;
  return Error(here, ErrorClass::property, ErrorCode::writeAccessDenied, "Property is not writable");
}

// A source may answer with its entries encoded already. Taken for an empty list, they would be lost.
bool DecodeEncodedEntries(List& list, Datatype datatype) {
  if (list.GetEncodedBuffer().IsEmpty()) return true;
  List decoded;
  BACnetStackErrorContainer error;
  for (Octets rest = list.GetEncodedBuffer().GetOctets(); !rest.empty();) {
    std::unique_ptr<BACnetObjectBase> entry = List::ObjectFactory(datatype);
    const size_t length = entry ? entry->Decode(rest, error) : 0;
    if (length == 0 || !decoded.InsertObjectAndTakeControl(std::move(entry))) return false;
    rest = rest.subspan(length);
  }
  list = std::move(decoded);
  return true;
}

// With room for `spare` more, so that adding them cannot fail.
bool CollectEntries(const List& list, size_t spare, Entries& entries) {
  if (!TryAllocate([&] { entries.reserve(list.GetSize() + spare); })) return false;
  for (size_t index = 0; index < list.GetSize(); ++index) entries.push_back(list.GetObjectAt(index));
  return true;
}

// Stops where memory runs out, so `list` is then shorter.
bool CopyEntries(const Entries& entries, List& list) {
  return std::ranges::all_of(entries,
                             [&](const auto* entry) { return list.InsertObjectAndTakeControl(entry->Clone()); });
}

// False unless the property has a stored value.
bool ReplaceStoredList(BACnetDBDevice& device, BACnetObjectIdentifier object, PropertyId property, List list) {
  if (!device.GetStoredDBValue(object, property)) return false;
  list.SetValid(true);  // an empty list is a value too
  auto replacement = TryMake<List>(std::move(list));
  return replacement && device.SetStoredDBValue(object, property, std::move(replacement));
}

// One AddListElement on a writable list.
class ListAddition {
 public:
  ListAddition(const ObjectContext& context, const PropertyWrite& request, const BACnetPropertyProfile& profile)
      : context_(context), request_(request), profile_(profile) {}

  bool Run() {
    if (!ReadCurrentList()) return false;
    for (size_t index = 0; index < request_.value.GetSize(); ++index) {
      if (!CheckElement(index)) return false;
    }
    if (!Merge()) return false;
    return !changed_ || WriteMergedList();
  }

 private:
  bool ReadCurrentList();
  bool CheckElement(size_t index) const;
  bool Merge();
  bool WriteMergedList();
  bool WriteToHostOrStore(List merged);
  // Null unless the list is a port's Manual_Subordinate_Address_Binding.
  const BACnetStackNetworkPortMSTP* FindPortOfManualBindings() const;
  unsigned GetTypeNumber() const { return static_cast<unsigned>(context_.object.GetObjectType()); }

  ObjectContext context_;
  const PropertyWrite& request_;
  const BACnetPropertyProfile& profile_;
  List current_;
  Entries merged_;  // of current_ and of the request
  bool changed_ = false;
};

bool ListAddition::ReadCurrentList() {
  BACnetStackErrorContainer error;
  const PropertyRead read{request_.property, std::nullopt, current_, error};
  if (BACnetBusinessLogic::GetProperty(context_.device, context_.callbacks, context_.object, read) &&
      DecodeEncodedEntries(current_, profile_.datatype)) {
    return true;
  }
  return Error({request_.error, Adding()}, ErrorClass::device, ErrorCode::operationalProblem,
               "AddListElement: could not read the current list for objectType=[%u], objectInstance=[%u], "
               "propertyIdentifier=[%u]; refusing rather than rewriting the property from nothing",
               GetTypeNumber(), context_.GetInstance(), static_cast<unsigned>(request_.property));
}

bool ListAddition::CheckElement(size_t index) const {
  const BACnetObjectBase& element = *request_.value.GetObjectAt(index);
  if (element.GetDatatype() != profile_.datatype) {
    Adding().Error("AddListElement: element[%zu] datatype=[%u] does not match property datatype=[%u]", index,
                   static_cast<unsigned>(element.GetDatatype()), static_cast<unsigned>(profile_.datatype));
    return RefuseElement(request_, index, ErrorClass::property, ErrorCode::invalidDataType);
  }

  // A reference whose device is not a Device breaks its own constraint too, but is refused as beyond the stack.
  const char* fault = nullptr;
  if (!BACnetBusinessLogic::IsWrittenElementWithinStackLimits(element, static_cast<uint32_t>(index))) {
    fault = "exceeds a stack limit on written values";
  } else if (!element.MeetsValueConstraints()) {
    fault = "fails a property-specific value constraint";
  } else if (const BACnetStackNetworkPortMSTP* port = FindPortOfManualBindings()) {
    const auto* binding = dynamic_cast<const BACnetAddressBinding*>(&element);
    if (!binding || !port->IsAcceptableManualBinding(*binding)) fault = "does not name a subordinate on this port";
  }
  if (!fault) return true;
  Adding().Error("AddListElement: element[%zu] %s", index, fault);
  return RefuseElement(request_, index, ErrorClass::property, ErrorCode::valueOutOfRange);
}

bool ListAddition::Merge() {
  if (!CollectEntries(current_, request_.value.GetSize(), merged_)) return AbortOutOfMemory({request_.error, Adding()});
  for (size_t index = 0; index < request_.value.GetSize(); ++index) {
    const BACnetObjectBase* element = request_.value.GetObjectAt(index);
    const auto match =
        std::ranges::find_if(merged_, [&](const auto* entry) { return entry->MatchesListEntry(*element); });
    if (match != merged_.end()) {
      if ((*match)->KeepsIdenticalListEntry() && (*match)->IsEqual(*element)) continue;
      *match = element;
    } else if (merged_.size() >= BACnetStackNetworkPortMSTP::kMaxBindings && FindPortOfManualBindings()) {
      Adding().Error("AddListElement: element[%zu] does not fit in Manual_Subordinate_Address_Binding", index);
      return RefuseElement(request_, index, ErrorClass::resources, ErrorCode::noSpaceToAddListElement);
    } else {
      merged_.push_back(element);
    }
    changed_ = true;
  }
  return true;
}

bool ListAddition::WriteMergedList() {
  List merged;
  if (!CopyEntries(merged_, merged)) {
    return Abort({request_.error, Adding()}, AbortReason::outOfResources,
                 "AddListElement: could not build the post-add list at element[%zu]", merged.GetSize());
  }
  const PropertyResult result = context_.device.SetGeneratedPropertyValue(
      context_.object, context_.callbacks, {request_.property, std::nullopt, merged, request_.error, /*priority=*/1});
  return result.IsDeclined() ? WriteToHostOrStore(std::move(merged)) : result.IsServed();
}

// The host is given the whole list, one numbered element at a time. What it took before a refusal stays with it.
bool ListAddition::WriteToHostOrStore(List merged) {
  for (size_t index = 0; index < merged_.size(); ++index) {
    List element;
    if (!element.InsertObjectAndTakeControl(merged_[index]->Clone())) {
      return Abort({request_.error, Adding()}, AbortReason::outOfResources,
                   "AddListElement: failed to clone element[%zu]", index);
    }
    const HostWrite write{context_.callbacks, context_.AddressOf(request_.property, static_cast<uint32_t>(index + 1))};
    ErrorCode code = ErrorCode::success;
    if (SetValueUsingCallbacks(write, profile_, element, code)) continue;

    const bool hostKeepsNoList = index == 0 && code == ErrorCode::success;
    if (hostKeepsNoList && ReplaceStoredList(context_.device, context_.object, request_.property, std::move(merged))) {
      return true;
    }
    Adding().Error(
        "AddListElement: failed to write element[%zu] to objectType=[%u], objectInstance=[%u], propertyIdentifier=[%u]",
        index, GetTypeNumber(), context_.GetInstance(), static_cast<unsigned>(request_.property));
    return SetErrorFromHostErrorCode(request_.error, code, ErrorCode::other);
  }
  return true;
}

const BACnetStackNetworkPortMSTP* ListAddition::FindPortOfManualBindings() const {
  if (request_.property != PropertyId::manualSubordinateAddressBinding) return nullptr;
  return dynamic_cast<const BACnetStackNetworkPortMSTP*>(context_.device.FindState(context_.object));
}

}  // namespace

static bool CheckRemovedDatatypes(const PropertyWrite& request, Datatype datatype) {
  for (size_t index = 0; index < request.value.GetSize(); ++index) {
    if (request.value.GetDatatypeAt(index) == datatype) continue;
    Removing().Error("RemoveListElement: element[%zu] does not match property datatype=[%u]", index,
                     static_cast<unsigned>(datatype));
    return RefuseElement(request, index, ErrorClass::property, ErrorCode::invalidDataType);
  }
  return true;
}

// Each requested element takes one equal entry. Unless all find theirs, nothing is removed.
static bool RemoveFromStoredList(BACnetDBDevice& device, BACnetObjectIdentifier object, const PropertyWrite& request) {
  const List* stored = device.GetStoredDBValue(object, request.property);
  if (!stored) {
    return Error({request.error, Removing()}, ErrorClass::device, ErrorCode::operationalProblem,
                 "RemoveListElement: property is not held in stack memory and no host remove path exists");
  }

  Entries kept;
  if (!CollectEntries(*stored, 0, kept)) return Abort(request.error, AbortReason::outOfResources);
  for (size_t index = 0; index < request.value.GetSize(); ++index) {
    const BACnetObjectBase& element = *request.value.GetObjectAt(index);
    const auto match = std::ranges::find_if(kept, [&](const auto* entry) { return entry->IsEqual(element); });
    if (match == kept.end()) {
      Removing().Error("RemoveListElement: requested element[%zu] is not in the stored list", index);
      return RefuseElement(request, index, ErrorClass::services, ErrorCode::listElementNotFound);
    }
    kept.erase(match);
  }

  List rest;
  if (CopyEntries(kept, rest) && ReplaceStoredList(device, object, request.property, std::move(rest))) return true;
  return Abort(request.error, AbortReason::outOfResources);
}

bool BACnetBusinessLogic::AddListElement(BACnetDBDevice& device, const BACnetStackCallbacks& callbacks,
                                         BACnetObjectIdentifier object, const PropertyWrite& elements) {
  BACnetPropertyProfile profile;
  if (!CheckListProperty(device, object, elements, profile)) return false;
  return elements.value.GetSize() == 0 || ListAddition({device, callbacks, object}, elements, profile).Run();
}

bool BACnetBusinessLogic::RemoveListElement(BACnetDBDevice& device, const BACnetStackCallbacks& callbacks,
                                            BACnetObjectIdentifier object, const PropertyWrite& elements) {
  BACnetPropertyProfile profile;
  if (!CheckListProperty(device, object, elements, profile)) return false;
  if (elements.value.GetSize() == 0) return true;

  const PropertyResult result = device.RemoveGeneratedPropertyValueElement(object, callbacks, elements);
  if (!result.IsDeclined()) return result.IsServed();
  return CheckRemovedDatatypes(elements, profile.datatype) && RemoveFromStoredList(device, object, elements);
}

bool BACnetBusinessLogic::RefuseDeviceAddressBindingWrite(ObjectType type, PropertyId property,
                                                          BACnetStackErrorContainer& error) {
  if (type != ObjectType::device || property != PropertyId::deviceAddressBinding) return false;
  Error(error, ErrorClass::property, ErrorCode::writeAccessDenied,
        "Device_Address_Binding is served from the stack's address binding table and is not written");
  return true;
}

}  // namespace QVRBACnetStack
