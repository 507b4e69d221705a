#include "stack/application/processors/discovery/BACnetWhoHasProcessor.h"

#include "stack/application/processors/discovery/OwnIdentity.h"
#include "stack/database/BACnetDBDevice.h"
#include "stack/logic/BACnetBusinessLogic.h"
#include "stack/services/discovery/BACnetIHaveRequest.h"

namespace QVRBACnetStack {
namespace {

using Here = InProcessOf<BACnetWhoHasProcessor>;

struct NamedObject {
  BACnetObjectIdentifier identifier;
  BACnetPrimitiveCharSTRING name;
};

}  // namespace

// The name is read back, so that the I-Have carries it in the character set in which the object holds it.
static std::optional<NamedObject> FindByName(const ServiceContext& context, std::string_view wanted) {
  BACnetObjectIdentifier object;
  if (!BACnetBusinessLogic::GetObjectByName(context.device, context.callbacks, wanted, object)) {
    Here().Notice("Did not find an object with the name=[%s]", EscapeForLog(wanted).c_str());
    return std::nullopt;
  }
  auto name = BACnetWhoHasProcessor::GetObjectNameUsingObjectIdentifier(context, object);
  if (!name) return Here().Error("Unable to read back the Object_Name of the object found by name");
  return NamedObject{object, std::move(*name)};
}

static std::optional<NamedObject> FindByIdentifier(const ServiceContext& context, BACnetObjectIdentifier object) {
  auto name = BACnetWhoHasProcessor::GetObjectNameUsingObjectIdentifier(context, object);
  if (name) return NamedObject{object, std::move(*name)};
  Here().Notice("Did not find an object with the objectType=[%u], objectInstance=[%u]",
                static_cast<unsigned>(object.GetObjectType()), object.GetInstance());
  return std::nullopt;
}

static std::optional<NamedObject> Find(const ServiceContext& context, const BACnetWhoHasRequest& request) {
  if (const auto* name = request.GetObjectName()) return FindByName(context, name->GetValue());
  if (const auto* object = request.GetObjectIdentifier()) return FindByIdentifier(context, object->GetValue());
  return Here().Error("whoHasRequest does not have an objectIdentifier or objectName");
}

void BACnetWhoHasProcessor::Process(const ServiceContext& context, const BACnetWhoHasRequest& request,
                                    BACnetUnconfirmedRequestPDU& answer) {
  const uint32_t device = context.device.GetDeviceInstance();
  if (!request.AsksDevice(device)) return;
  const std::optional<NamedObject> object = Find(context, request);
  if (!object) return;

  if (object->name.GetLength() == 0) {
    Log().Error("object name is empty");
    return;
  }
  const BACnetIHaveRequest iHave(device, object->identifier, object->name.GetValue(),
                                 CharacterSetOctetOf(object->name));
  if (!answer.SetService(iHave)) Log().Error("Failed to set the IHaveRequest in the outgoingPDU");
}

std::optional<BACnetPrimitiveCharSTRING> BACnetWhoHasProcessor::GetObjectNameUsingObjectIdentifier(
    const ServiceContext& context, BACnetObjectIdentifier object) {
  if (!context.device.ObjectExists(object)) return std::nullopt;
  return ReadText(context, object, PropertyId::objectName,
                  {"unable to get the objectName", "ObjectName does not exist"});
}

}  // namespace QVRBACnetStack
