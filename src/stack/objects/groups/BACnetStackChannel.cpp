#include "stack/objects/groups/BACnetStackChannel.h"

#include "stack/database/BACnetDBDevice.h"
#include "stack/database/EventReporting.h"
#include "stack/database/generated/References.h"
#include "stack/encoding/primitives/Primitives.h"
#include "stack/objects/BACnetStackObjectHelpers.h"
#include "stack/objects/DABTable.h"

namespace QVRBACnetStack {
namespace {

using BACnetStackObjectHelpers::ReadNamedArray;

constexpr const char* kReferences = "List_Of_Object_Property_References";
constexpr const char* kDelays = "Execution_Delay";

}  // namespace

const BACnetStackChannel::Reference* BACnetStackChannel::GetObjectPropertyReference(size_t index) const {
  if (index < members_.size()) return &members_[index].reference;
  return Log().Error("invalid offset=[%zu] for %s size=[%zu]", index, kReferences, members_.size());
}

BACnetStackChannel::Locality BACnetStackChannel::ReferenceLocality(const Reference& reference,
                                                                   uint32_t localDeviceInstance) {
  if (!reference.HasDeviceIdentifier()) return Locality::local;
  const BACnetObjectIdentifier device = reference.GetDeviceIdentifier();
  if (device.GetObjectType() != ObjectType::device || device.GetInstance() == BACnetObjectIdentifier::kNoInstance) {
    return Locality::invalid;
  }
  return device.GetInstance() == localDeviceInstance ? Locality::local : Locality::remote;
}

// Reading

WriteStatus BACnetStackChannel::GetWriteStatus() const {
  return members_.empty() && !write_.IsWriteInProgress() ? WriteStatus::idle : write_.GetStatus();
}

Reliability BACnetStackChannel::GetWriteReliability() const {
  return GetWriteStatus() == WriteStatus::idle ? Reliability::noFaultDetected : write_.GetResult();
}

Reliability BACnetStackChannel::GetOwnReliability(const ObjectContext& context) const {
  const Reliability reliability = GetWriteReliability();
  const bool counts = reliability != Reliability::noFaultDetected && !context.IsOutOfServiceAtHost();
  return counts ? reliability : Reliability::noFaultDetected;
}

PropertyResult BACnetStackChannel::ReadReliability(const ObjectContext& context, const PropertyRead& read) const {
  const Reliability reliability = GetWriteReliability();
  if (reliability == Reliability::noFaultDetected || IsReliabilityEvaluationInhibited(context) ||
      context.IsOutOfService()) {
    return PropertyResult::declined;
  }
  return read.Answer<BACnetPrimitiveENUM>(reliability);
}

PropertyResult BACnetStackChannel::ReadGenerated(const ObjectContext& context, const PropertyRead& read) {
  const ReportingScope scope{"BACnetStackChannel", "GetProperty", __FILE__};  // the arrays' lines are this read's
  switch (read.property) {
    case PropertyId::listOfObjectPropertyReferences:
      return ReadNamedArray(read, kReferences, members_.size(),
                            [&](size_t position) { return members_[position].reference.Clone(); });
    case PropertyId::executionDelay:
      return ReadNamedArray(read, kDelays, members_.size(), [&](size_t position) {
        return TryMake<BACnetPrimitiveUINT>(members_[position].executionDelay);
      });
    case PropertyId::writeStatus:
      if (read.arrayIndex) return read.Refuse(ErrorCode::propertyIsNotAnArray);
      return read.Answer<BACnetWriteStatus>(GetWriteStatus());
    case PropertyId::reliability:
      return ReadReliability(context, read);
    default:
      return PropertyResult::declined;
  }
}

// Writing

PropertyResult BACnetStackChannel::WriteGenerated(const ObjectContext& context, const PropertyWrite& write) {
  const ReportingScope scope{"BACnetStackChannel", "SetProperty", __FILE__};
  const bool isDelay = write.property == PropertyId::executionDelay;
  if (!isDelay && write.property != PropertyId::listOfObjectPropertyReferences) return PropertyResult::declined;
  if (write.arrayIndex > members_.size()) return write.Refuse(ErrorCode::invalidArrayIndex);

  const PropertyResult result = isDelay ? WriteDelays(write) : WriteReferences(write);
  if (result.IsServed()) ReconcileBindings(context.device, context.GetDeviceInstance());
  return result;
}

PropertyResult BACnetStackChannel::WriteSize(const PropertyWrite& write, const char* arrayName) {
  if (const auto* size = write.value.GetAs<BACnetPrimitiveUINT>())
    return ResizeReferences(size->GetValue(), write.error);
  return Error(write.error, ErrorClass::property, ErrorCode::invalidDataType,
               "%s[0] write value is not an UnsignedInteger", arrayName);
}

PropertyResult BACnetStackChannel::ResizeReferences(uint32_t size, BACnetStackErrorContainer& error) {
  const ReportingScope scope;  // its lines are its own, whichever write runs it
  if (size > kMaxReferences) {
    return Error(error, ErrorClass::property, ErrorCode::invalidArraySize,
                 "%s cannot be resized to [%u] elements (at most [%zu])", kReferences, size, kMaxReferences);
  }
  if (TryAllocate([&] { members_.resize(size); })) return PropertyResult::served;
  return Error(error, ErrorClass::resources, ErrorCode::noSpaceToWriteProperty);
}

PropertyResult BACnetStackChannel::WriteReferences(const PropertyWrite& write) {
  if (!write.arrayIndex) return WriteAllReferences(write);
  const uint32_t index = *write.arrayIndex;
  if (index == 0) return WriteSize(write, kReferences);

  const auto* reference = write.value.GetAs<Reference>();
  if (!reference) {
    return Error(write.error, ErrorClass::property, ErrorCode::invalidDataType,
                 "%s[%u] write value is not a DeviceObjectPropertyReference", kReferences, index);
  }
  if (!reference->MeetsValueConstraints()) {
    return Error(write.error, ErrorClass::property, ErrorCode::valueOutOfRange,
                 "%s[%u] write value has a device identifier that is not a Device", kReferences, index);
  }
  members_[index - 1].reference = *reference;
  return PropertyResult::served;
}

PropertyResult BACnetStackChannel::WriteAllReferences(const PropertyWrite& write) {
  const size_t size = write.value.GetSize();
  if (size > kMaxReferences) {
    return Error(write.error, ErrorClass::property, ErrorCode::invalidArraySize,
                 "%s cannot be written with [%zu] elements (at most [%zu])", kReferences, size, kMaxReferences);
  }
  for (size_t position = 0; position < size; ++position) {
    const auto* reference = write.value.GetAs<Reference>(position);
    if (!reference) {
      return Error(write.error, ErrorClass::property, ErrorCode::invalidDataType,
                   "%s element [%zu] is not a DeviceObjectPropertyReference", kReferences, position);
    }
    if (!reference->MeetsValueConstraints()) {
      return Error(write.error, ErrorClass::property, ErrorCode::valueOutOfRange,
                   "%s element [%zu] has a device identifier that is not a Device", kReferences, position);
    }
  }
  if (!TryAllocate([&] { members_.resize(size); })) {
    return Error(write.error, ErrorClass::resources, ErrorCode::noSpaceToWriteProperty,
                 "out of memory cloning %s element [%zu]", kReferences, members_.size());
  }
  for (size_t position = 0; position < size; ++position) {
    members_[position].reference = *write.value.GetAs<Reference>(position);
  }
  return PropertyResult::served;
}

PropertyResult BACnetStackChannel::WriteDelays(const PropertyWrite& write) {
  if (!write.arrayIndex) return WriteAllDelays(write);
  const uint32_t index = *write.arrayIndex;
  if (index == 0) return WriteSize(write, kDelays);

  const auto* delay = write.value.GetAs<BACnetPrimitiveUINT>();
  if (!delay) {
    return Error(write.error, ErrorClass::property, ErrorCode::invalidDataType,
                 "%s[%u] write value is not an UnsignedInteger", kDelays, index);
  }
  members_[index - 1].executionDelay = delay->GetValue();
  return PropertyResult::served;
}

PropertyResult BACnetStackChannel::WriteAllDelays(const PropertyWrite& write) {
  const size_t size = write.value.GetSize();
  if (size != members_.size()) {
    return Error(write.error, ErrorClass::property, ErrorCode::invalidArraySize,
                 "%s write length=[%zu] does not match %s length=[%zu] - the two arrays must stay the same size",
                 kDelays, size, kReferences, members_.size());
  }
  for (size_t position = 0; position < size; ++position) {
    if (write.value.GetAs<BACnetPrimitiveUINT>(position)) continue;
    return Error(write.error, ErrorClass::property, ErrorCode::invalidDataType,
                 "%s element [%zu] is not an UnsignedInteger", kDelays, position);
  }
  for (size_t position = 0; position < size; ++position) {
    members_[position].executionDelay = write.value.GetAs<BACnetPrimitiveUINT>(position)->GetValue();
  }
  return PropertyResult::served;
}

// Address bindings

std::vector<uint32_t> BACnetStackChannel::GetChannelRemoteDeviceInstances(uint32_t localDeviceInstance) const {
  std::vector<uint32_t> instances;
  for (const Member& member : members_) {
    if (ReferenceLocality(member.reference, localDeviceInstance) != Locality::remote) continue;
    instances.push_back(member.reference.GetDeviceIdentifier().GetInstance());
  }
  return instances;
}

void BACnetStackChannel::ReconcileBindings(BACnetDBDevice& device, uint32_t localDeviceInstance) {
  std::vector<uint32_t> needed;
  if (!TryAllocate([&] { needed = GetChannelRemoteDeviceInstances(localDeviceInstance); })) return;
  ReconcileDeviceAddressBindings(device.GetAddressBindings(), needed, heldBindings_);
}

void BACnetStackChannel::OnDeleted(BACnetDBDevice& device, BACnetObjectIdentifier) {
  device.GetAddressBindings().CancelPendingWritesForWriteId(write_.GetCurrentWriteId());
  ReleaseDeviceBindings(device.GetAddressBindings(), heldBindings_);
}

void BACnetStackChannel::OnDeviceRenumbered(BACnetDBDevice& device, uint32_t oldInstance, uint32_t newInstance) {
  for (Member& member : members_) member.reference.UpdateDeviceInstance(oldInstance, newInstance);
  ReconcileBindings(device, newInstance);
}

}  // namespace QVRBACnetStack
