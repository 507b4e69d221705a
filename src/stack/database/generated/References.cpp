#include "stack/database/generated/References.h"

#include <map>

#include "stack/database/BACnetDBDevice.h"
#include "stack/database/generated/CommandProperties.h"
#include "stack/encoding/primitives/Primitives.h"
#include "stack/host/BACnetStackCallbacks.h"
#include "stack/logic/BACnetBusinessLogic.h"
#include "stack/logic/HostProperties.h"
#include "stack/logic/channels/ChannelFanOut.h"
#include "stack/logic/channels/ExternalWrites.h"
#include "stack/objects/DABTable.h"

namespace QVRBACnetStack {
namespace {

constexpr const char* kReporter = "BACnetDBDevice::WriteValueToPropertyReferences";

}  // namespace

// Through the write engine, so that the Channel passes the value on to its members.
static void WriteToChannel(const ObjectContext& writer, BACnetObjectIdentifier channel, const BACnetObjectBase& value,
                           uint8_t priority) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::WriteValueToPropertyReferences">;
  BACnetAbstractSyntaxType copy;
  if (!copy.InsertObjectAndTakeControl(value.Clone())) {
    Here().Error("%s - out of memory writing Channel instance=[%u]", kReporter, channel.GetInstance());
    return;
  }
  BACnetStackErrorContainer error;
  if (!BACnetBusinessLogic::SetProperty(writer.device, writer.callbacks, channel,
                                        {PropertyId::presentValue, std::nullopt, copy, error, priority})) {
    Here().Notice("%s - the write to Channel instance=[%u] Present_Value at priority=[%u] was refused", kReporter,
                  channel.GetInstance(), priority);
  }
}

static bool HandToHost(const HostWrite& write, const BACnetObjectBase& value, ErrorCode& code) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::WriteValueToPropertyReferences">;
  const Datatype datatype = value.GetDatatype();
  if (datatype <= Datatype::time) return UseCallbackSetProperty(write, datatype, &value, code);
  if (const auto* identifier = dynamic_cast<const BACnetPrimitiveObjectIdentifier*>(&value)) {
    const auto& callback = write.callbacks.CallbackSetPropertyObjectIdentifier;
    return callback &&
           callback(write.address, {identifier->GetObjectType(), identifier->GetInstance()}, write.priority, code);
  }
  return Here().Error("%s - unsupported local datatype=[%u], objectType=[%u] objectInstance=[%u]", kReporter,
                      unsigned(datatype), unsigned(write.address.object.GetObjectType()),
                      write.address.object.GetInstance());
}

static void WriteLocally(const ObjectContext& writer, PropertyAddress target, const BACnetObjectBase& value,
                         uint8_t priority) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::WriteValueToPropertyReferences">;
  target.deviceInstance = writer.GetDeviceInstance();
  if (IsChannelPresentValue(target) && writer.device.ObjectExists(target.object)) {
    return WriteToChannel(writer, target.object, value, priority);
  }

  ErrorCode code = ErrorCode::success;
  if (!HandToHost({writer.callbacks, target, priority}, value, code)) {
    return Here().Notice(
        "%s - the reference write to deviceInstance=[%u] objectType=[%u] objectInstance=[%u] propertyIdentifier=[%u] "
        "(datatype=[%u]) was not written: no Set callback for the datatype, or the callback refused it "
        "(errorCode=[%u])",
        kReporter, target.deviceInstance, unsigned(target.object.GetObjectType()), target.object.GetInstance(),
        unsigned(target.property), unsigned(value.GetDatatype()), unsigned(code));
  }
  RecordWriteByObject(writer, target, priority, value.GetDatatype() == Datatype::null);
}

static void WriteRemotely(const ObjectContext& writer, const PropertyAddress& target, const BACnetObjectBase& value,
                          uint8_t priority) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::WriteValueToPropertyReferences">;
  const auto targetType = unsigned(target.object.GetObjectType());
  const std::optional<double> number = ToExternalNumber(value);
  if (!number) {
    Here().Error(
        "%s - datatype=[%u] cannot be marshalled to an external/remote target (numeric-only bridge); target "
        "deviceInstance=[%u] objectType=[%u] objectInstance=[%u] skipped",
        kReporter, unsigned(value.GetDatatype()), target.deviceInstance, targetType, target.object.GetInstance());
    return;
  }
  if (!writer.device.GetInterface()) {
    Here().Error(
        "%s - device instance=[%u] has no interface to send an external WriteProperty; the write to "
        "deviceInstance=[%u] objectType=[%u] objectInstance=[%u] propertyIdentifier=[%u] is skipped",
        kReporter, writer.GetDeviceInstance(), target.deviceInstance, targetType, target.object.GetInstance(),
        unsigned(target.property));
    return;
  }
  SendExternalWriteProperty(writer.device, {target, priority, value.GetDatatype(), *number}, /*keepIfUnbound=*/true);
}

bool WriteValueToPropertyReferences(const ObjectContext& writer, std::span<const PropertyAddress> references,
                                    const BACnetObjectBase& value, uint8_t priority) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDBDevice::WriteValueToPropertyReferences">;
  // Copies, because a Channel among the references may write back to the writer's own list and value.
  std::vector<PropertyAddress> targets;
  const std::unique_ptr<BACnetObjectBase> sent = value.Clone();
  if (!sent || !TryAllocate([&] { targets.assign(references.begin(), references.end()); })) {
    return Here().Error("Out of memory");
  }
  for (const PropertyAddress& target : targets) {
    if (target.deviceInstance == BACnetObjectIdentifier::kNoInstance ||
        target.deviceInstance == writer.GetDeviceInstance()) {
      WriteLocally(writer, target, *sent, priority);
    } else {
      WriteRemotely(writer, target, *sent, priority);
    }
  }
  return !targets.empty();
}

void ReconcileDeviceAddressBindings(DABTable& table, std::span<const uint32_t> needed, std::vector<uint32_t>& held) {
  struct References {
    size_t needed = 0;
    size_t held = 0;
  };
  // All memory is taken first, so that the table and the list cannot part.
  std::map<uint32_t, References> devices;
  const bool counted = TryAllocate([&] {
    for (const uint32_t instance : needed) ++devices[instance].needed;
    for (const uint32_t instance : held) ++devices[instance].held;
    held.reserve(needed.size());
  });
  if (!counted) return;

  held.clear();
  for (auto& [instance, references] : devices) {
    while (references.held < references.needed && table.Acquire(instance)) ++references.held;
    for (; references.held > references.needed; --references.held) table.Release(instance);
    held.insert(held.end(), references.held, instance);
  }
}

void ReleaseDeviceBindings(DABTable& table, std::vector<uint32_t>& held) {
  for (const uint32_t instance : held) table.Release(instance);
  held.clear();
}

}  // namespace QVRBACnetStack
