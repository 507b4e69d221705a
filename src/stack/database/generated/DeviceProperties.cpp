#include "stack/database/generated/DeviceProperties.h"

#include <limits>

#include "stack/database/BACnetDBDevice.h"
#include "stack/database/DeviceTables.h"
#include "stack/database/ReadOwnProperty.h"
#include "stack/database/generated/ArrayProperties.h"
#include "stack/database/generated/DefaultValues.h"
#include "stack/encoding/primitives/Primitives.h"
#include "stack/host/BACnetStackCallbacks.h"
#include "stack/objects/BACnetStackObjectHelpers.h"
#include "stack/objects/RemoveListEntries.h"
#include "stack/types/AssignWhole.h"

namespace QVRBACnetStack {
namespace {

using BACnetStackObjectHelpers::CopyFailure;
using BACnetStackObjectHelpers::GetArrayProperty;
using BACnetStackObjectHelpers::GetArrayPropertyAs;
using Recipients = std::vector<BACnetRecipient>;

// Null for any other property.
Recipients* FindTimeSynchronizationRecipients(BACnetDBDevice& device, PropertyId property) {
  DeviceTables& tables = device.GetTables();
  if (property == PropertyId::timeSynchronizationRecipients) return &tables.timeSynchronizationRecipients;
  if (property == PropertyId::utcTimeSynchronizationRecipients) return &tables.utcTimeSynchronizationRecipients;
  return nullptr;
}

PropertyResult BuildObjectList(const BACnetDBDevice& device, const PropertyRead& read) {
  return CheckArrayElementInserted(
      GetArrayPropertyAs<BACnetPrimitiveObjectIdentifier>(read, device.GetObjects(), CopyFailure::leftToCaller), read);
}

PropertyResult BuildConfigurationFiles(const BACnetDBDevice& device, const PropertyRead& read) {
  const auto makeFile = [](uint32_t file) { return TryMake<BACnetPrimitiveObjectIdentifier>(ObjectType::file, file); };
  return CheckArrayElementInserted(
      GetArrayProperty(read, device.GetConfigurationFiles(), makeFile, CopyFailure::leftToCaller), read);
}

// A host that keeps the revision across restarts knows better than the counter.
PropertyResult BuildDatabaseRevision(const ObjectContext& context, const PropertyRead& read) {
  const auto& callback = context.callbacks.CallbackGetPropertyUInt;
  uint32_t revision = 0;
  ErrorCode ignored = ErrorCode::success;
  if (!callback || !callback(context.AddressOf(read.property), revision, ignored)) {
    revision = context.device.GetDatabaseRevision();
  }
  return read.Answer<BACnetPrimitiveUINT>(revision);
}

}  // namespace

static PropertyResult BuildLastRestoreTime(const ObjectContext& context, const PropertyRead& read) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::GetGeneratedPropertyValue">;
  const int64_t restored = context.device.GetLastRestoreTime();
  if (restored != 0) {
    BACnetTimeStamp stamp;
    if (stamp.SetDatetime(restored, context.GetUtcOffset())) return read.AnswerCopyOf(stamp);
    Here().Error("could not convert Last_Restore_Time=[%lld]; serving an unspecified date and time",
                 static_cast<long long>(restored));
  }
  return read.AnswerWith(MakeUnspecifiedTimeStamp());
}

// A subscription is listed with the time that it has left, so neither list can be read without a clock.
static bool RequireClock(const ObjectContext& context, const PropertyRead& read, const LogSite& site = {}) {
  if (context.callbacks.CallbackGetSystemTime) return true;
  return Abort({read.error, site}, AbortReason::other, "callback to get the system time does not exist");
}

// What ListedIncrements reads, held by the caller for the length of the listing.
static auto ReadCovIncrement(const ObjectContext& context) {
  return [&context](BACnetObjectIdentifier object) {
    return ReadOwnProperty({context.device, context.callbacks, object}, PropertyId::covIncrement).GetNumericValue();
  };
}

// The limit does not hold for ReadRange, which is how a longer list is read.
static PropertyResult BuildActiveCOVSubscriptionsWithinLimit(const ObjectContext& context, const PropertyRead& read) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::BuildActiveCOVSubscriptions">;
  if (!RequireClock(context, read, Here())) return PropertyResult::failed;
  const int32_t limit = context.device.GetSettings().maxActiveCovSubscriptions;
  if (limit != BACnetDatabaseSettings::kNoLimit &&
      std::cmp_less(limit, context.device.GetTables().covSubscriptions.GetSubscriptionCount())) {
    return Error({read.error, Here()}, ErrorClass::resources, ErrorCode::outOfMemory,
                 "More active cov subscriptions than can fit in a response due to memory restirctions");
  }
  return BuildActiveCOVSubscriptions(context, read);
}

static PropertyResult BuildActiveCOVMultipleSubscriptions(const ObjectContext& context, const PropertyRead& read) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::GetGeneratedPropertyValue">;
  if (!RequireClock(context, read, Here())) return PropertyResult::failed;
  const auto readIncrement = ReadCovIncrement(context);
  if (!context.device.GetTables().covMultipleSubscriptions.BuildActiveCOVMultipleSubscriptionsProperty(
          static_cast<int64_t>(context.callbacks.Now()), ListedIncrements(readIncrement), read.value)) {
    return Abort(read.error, AbortReason::outOfResources);
  }
  return PropertyResult::served;
}

static PropertyResult SetTimeSynchronizationRecipients(Recipients& recipients, const PropertyWrite& write) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::SetTimeSynchronizationRecipients">;
  Recipients written;
  for (uint32_t position = 0; position < write.value.GetSize(); ++position) {
    const auto* recipient = write.value.GetAs<BACnetRecipient>(position);
    if (!recipient || !recipient->IsValid()) {
      return Error({write.error, Here()}, ErrorClass::property, ErrorCode::invalidDataType,
                   "SetTimeSynchronizationRecipients: element [%u] is not a BACnetRecipient", position);
    }
    if (!AppendWhole(written, *recipient)) return Abort(write.error, AbortReason::outOfResources);
  }
  recipients = std::move(written);
  return PropertyResult::served;
}

static PropertyResult SetBackupFailureTimeout(BACnetDBDevice& device, const PropertyWrite& write) {
  const auto* seconds = write.value.GetAs<BACnetPrimitiveUINT>();
  if (!seconds) return PropertyResult::declined;
  if (seconds->GetValue() > std::numeric_limits<uint16_t>::max()) return write.Refuse(ErrorCode::valueOutOfRange);
  device.GetBackupAndRestoreTimes().backupFailureTimeout = static_cast<uint16_t>(seconds->GetValue());
  return PropertyResult::served;
}

static PropertyResult SetMaxProxiedIAmsPerSecond(BACnetDBDevice& device, const PropertyWrite& write) {
  if (!device.IsDeviceAddressProxyEnabled()) return write.Refuse(ErrorCode::unknownProperty);
  const auto* rate = write.value.GetAs<BACnetPrimitiveUINT>();
  if (!rate) return write.Refuse(ErrorCode::invalidDataType);
  if (rate->GetValue() == 0) return write.Refuse(ErrorCode::valueOutOfRange);
  device.SetMaxProxiedIAmsPerSecond(rate->GetValue());
  return PropertyResult::served;
}

PropertyResult ReadDeviceProperty(const ObjectContext& context, const PropertyRead& read) {
  BACnetDBDevice& device = context.device;
  const BackupAndRestoreTimes& times = device.GetBackupAndRestoreTimes();
  switch (read.property) {
    case PropertyId::objectList:
      return BuildObjectList(device, read);
    case PropertyId::systemStatus:
      return read.Answer<BACnetPrimitiveENUM>(device.GetSystemStatus());
    case PropertyId::databaseRevision:
      return BuildDatabaseRevision(context, read);

    case PropertyId::segmentationSupported:
      return read.Answer<BACnetPrimitiveENUM>(device.GetSegmentationSupported());
    case PropertyId::maxSegmentsAccepted:
      return read.Answer<BACnetPrimitiveUINT>(device.GetMaxSegmentsAccepted());
    case PropertyId::apduSegmentTimeout:
      return read.Answer<BACnetPrimitiveUINT>(device.GetApduSegmentTimeout());

    case PropertyId::deviceAddressBinding:
    case PropertyId::deviceAddressProxyTable:
      if (GetDefaultDeviceProperty(device, read.property, read.value)) return PropertyResult::served;
      return Abort(read.error, AbortReason::outOfResources);
    case PropertyId::maxProxiedIAmsPerSecond:
      if (!device.IsDeviceAddressProxyEnabled()) return PropertyResult::declined;
      return read.Answer<BACnetPrimitiveUINT>(device.GetMaxProxiedIAmsPerSecond());

    case PropertyId::timeSynchronizationRecipients:
    case PropertyId::utcTimeSynchronizationRecipients:
      return CheckArrayElementInserted(
          GetArrayProperty(read, *FindTimeSynchronizationRecipients(device, read.property), CopyFailure::leftToCaller),
          read);
    case PropertyId::activeCovSubscriptions:
      return BuildActiveCOVSubscriptionsWithinLimit(context, read);
    case PropertyId::activeCovMultipleSubscriptions:
      return BuildActiveCOVMultipleSubscriptions(context, read);

    case PropertyId::configurationFiles:
      return BuildConfigurationFiles(device, read);
    case PropertyId::lastRestoreTime:
      return BuildLastRestoreTime(context, read);
    case PropertyId::backupAndRestoreState:
      return read.Answer<BACnetPrimitiveENUM>(device.GetBackupAndRestoreState());
    case PropertyId::backupFailureTimeout:
      return read.Answer<BACnetPrimitiveUINT>(times.backupFailureTimeout);
    case PropertyId::backupPreparationTime:
      return read.Answer<BACnetPrimitiveUINT>(times.backupPreparationTime);
    case PropertyId::restorePreparationTime:
      return read.Answer<BACnetPrimitiveUINT>(times.restorePreparationTime);
    case PropertyId::restoreCompletionTime:
      return read.Answer<BACnetPrimitiveUINT>(times.restoreCompletionTime);

    default:
      return PropertyResult::declined;
  }
}

PropertyResult BuildActiveCOVSubscriptions(const ObjectContext& context, const PropertyRead& read) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::BuildActiveCOVSubscriptions">;
  if (!RequireClock(context, read, Here())) return PropertyResult::failed;
  const auto readIncrement = ReadCovIncrement(context);
  if (!context.device.GetTables().covSubscriptions.GetActiveCOVSubscriptions(
          static_cast<int64_t>(context.callbacks.Now()), ListedIncrements(readIncrement), read.value)) {
    return Abort({read.error, Here()}, AbortReason::other, "Error occurred while getting the active cov subscriptions");
  }
  return PropertyResult::served;
}

PropertyResult WriteDeviceProperty(BACnetDBDevice& device, const PropertyWrite& write) {
  if (Recipients* recipients = FindTimeSynchronizationRecipients(device, write.property)) {
    return SetTimeSynchronizationRecipients(*recipients, write);
  }
  if (write.property == PropertyId::backupFailureTimeout) return SetBackupFailureTimeout(device, write);
  if (write.property == PropertyId::maxProxiedIAmsPerSecond) return SetMaxProxiedIAmsPerSecond(device, write);
  return PropertyResult::declined;
}

PropertyResult RemoveTimeSynchronizationRecipients(BACnetDBDevice& device, const PropertyWrite& elements) {
  Recipients* recipients = FindTimeSynchronizationRecipients(device, elements.property);
  return recipients ? RemoveListEntries(elements, *recipients) : PropertyResult::declined;
}

}  // namespace QVRBACnetStack
