#include "stack/application/processors/objects/BACnetCreateObjectProcessor.h"

#include "stack/application/processors/BackupDeadline.h"
#include "stack/database/BACnetDBDevice.h"
#include "stack/host/BACnetStackCallbacks.h"
#include "stack/logic/BACnetBusinessLogic.h"
#include "stack/services/objects/BACnetCreateObjectACK.h"
#include "stack/types/control/CommandPriority.h"

namespace QVRBACnetStack {
namespace {

using Here = InProcessOf<BACnetCreateObjectProcessor>;
using Request = BACnetCreateObjectRequest;

}  // namespace

// A value that its property cannot take has an error of its own, once the object exists.
static bool CheckInitialValues(const ServiceContext& context, const Request& request) {
  uint32_t number = 0;
  for (const BACnetPropertyValue& initial : request.GetListOfInitialValues()) {
    ++number;
    const bool hasOwnError = initial.IsValueOutOfRange() || initial.HasUnsupportedCharacterSet();
    if (initial.IsValid() || (hasOwnError && !initial.HadPriorityOutOfRange())) continue;
    return Reject({context.error, Here()}, RejectReason::parameterOutOfRange,
                  "initial value [%u] is not valid (most likely an out-of-range Priority poisoned at decode)", number);
  }
  return true;
}

static bool CheckCreatable(const ServiceContext& context, ObjectType type) {
  if (!context.device.IsObjectTypeSupported(type)) {
    return Error({context.error, Here()}, ErrorClass::object, ErrorCode::unsupportedObjectType,
                 "object type is not supported");
  }
  const BACnetStackObjectSetting* setting = context.device.GetObjectTypeSetting(type);
  if (setting && setting->IsCreatable()) return true;
  return Error({context.error, Here()}, ErrorClass::object, ErrorCode::dynamicCreationNotSupported,
               "object type cannot be created");
}

// The instance generation reports as a method of the processor.
static bool GenerateObjectInstance(const ServiceContext& context, ObjectType type, uint32_t& instance) {
  using Generating = ReportsAs<"QVRBACnetStack::BACnetCreateObjectProcessor::GenerateObjectInstance">;
  instance = context.device.GetHighestObjectInstanceOfObjectType(type) + 1;
  if (instance <= BACnetObjectIdentifier::kMaxInstance) return true;
  return Error({context.error, Generating()}, ErrorClass::resources, ErrorCode::noSpaceForObject,
               "no space for a new object of type=[%u]: object instance range exhausted", static_cast<unsigned>(type));
}

// The identifier of the new object, which is free.
static std::optional<BACnetObjectIdentifier> ChooseIdentifier(const ServiceContext& context, ObjectType type,
                                                              std::optional<uint32_t> instance) {
  if (!instance && !GenerateObjectInstance(context, type, instance.emplace())) {
    return Here().Error("unable to generate object instance");
  }
  if (*instance > BACnetObjectIdentifier::kMaxInstance) {
    return Error({context.error, Here()}, ErrorClass::object, ErrorCode::dynamicCreationNotSupported,
                 "object instance=[%u] is reserved and cannot be created", *instance);
  }
  const BACnetObjectIdentifier object(type, *instance);
  if (!context.device.ObjectExists(object)) return object;
  return Error({context.error, Here()}, ErrorClass::object, ErrorCode::objectIdentifierAlreadyExists,
               "the object being created already exists");
}

namespace {

// The name of the property when the value would make the object another one; else null.
const char* FindChangedIdentity(BACnetObjectIdentifier object, const BACnetPropertyValue& initial) {
  if (initial.GetPropertyIdentifier() == PropertyId::objectIdentifier) {
    const auto* identifier = initial.GetValue()->GetAs<BACnetPrimitiveObjectIdentifier>();
    if (identifier && identifier->GetValue() != object) return "Object_Identifier";
  } else if (initial.GetPropertyIdentifier() == PropertyId::objectType) {
    const auto* type = initial.GetValue()->GetAs<BACnetPrimitiveENUM>();
    if (type && type->GetValue() != static_cast<uint32_t>(object.GetObjectType())) return "Object_Type";
  }
  return nullptr;
}

}  // namespace

static bool WriteInitialValue(const ServiceContext& context, const Request& request, BACnetObjectIdentifier object,
                              const BACnetPropertyValue& initial, uint32_t number) {
  const FailureContext here(context.error, Here());
  if (!initial.GetValue()) {
    return Error(here, ErrorClass::services, ErrorCode::other, "property value does not exist at index=[%u]", number);
  }
  if (initial.HasUnsupportedCharacterSet()) {
    return Error(here, ErrorClass::property, ErrorCode::characterSetNotSupported,
                 "initial value [%u] holds a character string in a character set that is not supported", number);
  }
  if (initial.IsValueOutOfRange()) {
    return Error(here, ErrorClass::property, ErrorCode::valueOutOfRange,
                 "initial value [%u] holds a value outside its range", number);
  }
  if (const char* identity = FindChangedIdentity(object, initial)) {
    return Error(here, ErrorClass::property, ErrorCode::writeAccessDenied,
                 "initial value [%u] would change the new object's %s", number, identity);
  }
  if (request.IsUntypedInitialValue(number)) {
    return Error(here, ErrorClass::property, ErrorCode::invalidDataEncoding,
                 "initial value [%u] is not a valid encoding of its property's datatype", number);
  }

  const PropertyId property = initial.GetPropertyIdentifier();
  const bool commandable = BACnetBusinessLogic::IsPropertyCommandable(context.device, object, property);
  const PropertyWrite write{property, initial.GetPropertyArrayIndex(), *initial.GetValue(), context.error,
                            initial.GetPriority().value_or(commandable ? kLowestCommandPriority : 0)};
  return BACnetBusinessLogic::SetProperty(context.device, context.callbacks, object, write,
                                          {.receivingLink = &context.link, .creating = true});
}

static bool WriteInitialValues(const ServiceContext& context, const Request& request, BACnetObjectIdentifier object) {
  if (request.GetListOfInitialValues().GetSize() == 0) Here().Notice("ListOfInitialValues does not exist");
  BACnetStackErrorContainer& error = context.error;
  uint32_t number = 0;
  for (const BACnetPropertyValue& initial : request.GetListOfInitialValues()) {
    if (WriteInitialValue(context, request, object, initial, ++number)) continue;
    if (!error.IsSet()) return Abort(error, AbortReason::other);
    if (error.GetKind() == OutcomeKind::error) {
      error.SetChangeListError(error.GetErrorClass(), error.GetErrorCode(), number);
    }
    return false;
  }
  return true;
}

// All that is undone when it fails.
static bool BuildObject(const ServiceContext& context, const Request& request, BACnetObjectIdentifier object,
                        BACnetComplexACKPDU& ack) {
  if (!context.device.AddObject(object, /*incrementRevision=*/true, /*deletable=*/true)) {
    return Error({context.error, Here()}, ErrorClass::object, ErrorCode::dynamicCreationNotSupported,
                 "failed to add the object");
  }
  if (!WriteInitialValues(context, request, object)) return false;
  if (ack.SetServiceAck(BACnetCreateObjectACK(object.GetObjectType(), object.GetInstance()))) return true;
  return Abort({context.error, Here()}, AbortReason::outOfResources, "Out of memory when creating the CreateObjectACK");
}

static void RollBackCreatedObject(const ServiceContext& context, BACnetObjectIdentifier object, uint32_t revision) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetCreateObjectProcessor::RollBackCreatedObject">;
  const auto& deleteAtHost = context.callbacks.CallbackDeleteObject;
  if (deleteAtHost && !deleteAtHost(context.device.GetDeviceInstance(), object)) {
    Here().Error(
        "Error(object, other): CallbackDeleteObject failed to roll back objectType=[%u], objectInstance=[%u] after a "
        "failed CreateObject - host-side resources for this object may be leaked",
        static_cast<unsigned>(object.GetObjectType()), object.GetInstance());
  }
  context.device.DeleteObject(object);
  context.device.RestoreDatabaseRevision(revision);
}

bool BACnetCreateObjectProcessor::Process(const ServiceContext& context, const Request& request,
                                          BACnetComplexACKPDU& ack) {
  const BACnetObjectSpecifier& specifier = request.GetObjectSpecifier();
  const std::optional<uint32_t> instance = specifier.GetObjectIdentifierInstance();
  const std::optional<ObjectType> type = instance ? specifier.GetObjectIdentifierType() : specifier.GetObjectType();
  if (!type) return Reject(context.error, RejectReason::invalidTag);
  if (!CheckInitialValues(context, request) || !CheckCreatable(context, *type)) return false;
  const std::optional<BACnetObjectIdentifier> object = ChooseIdentifier(context, *type, instance);
  if (!object) return false;

  BACnetDBDevice& device = context.device;
  const auto& createAtHost = context.callbacks.CallbackCreateObject;
  if (createAtHost && !createAtHost(device.GetDeviceInstance(), *object)) {
    return Error(context.error, ErrorClass::resources, ErrorCode::noSpaceForObject,
                 "the device cannot allocate the space needed for the new object");
  }
  const uint32_t revision = device.GetDatabaseRevision();
  if (!BuildObject(context, request, *object, ack)) {
    RollBackCreatedObject(context, *object, revision);
    return false;
  }

  // A restore brings back the files that the backup took (clause 19.1.3.3); it changes the revision once, at its end.
  if (*type == ObjectType::file && device.GetBackupAndRestoreState() == BackupState::performingARestore) {
    device.AddConfigurationFile(object->GetInstance());
    device.RestoreDatabaseRevision(revision);
  }
  ExtendBackupDeadline(context, *object);
  return true;
}

}  // namespace QVRBACnetStack
