#include "stack/application/processors/discovery/BACnetWhoIsProcessor.h"

#include "stack/application/processors/discovery/OwnIdentity.h"
#include "stack/database/BACnetDBDevice.h"
#include "stack/services/discovery/BACnetWhoAmIRequest.h"

namespace QVRBACnetStack {
namespace {

using Here = InProcessOf<BACnetWhoIsProcessor>;

}  // namespace

static void AnswerWithWhoAmI(const ServiceContext& context, BACnetUnconfirmedRequestPDU& answer) {
  const std::optional<DeviceIdentity> own = ReadOwnIdentity(context);
  if (!own) {
    Here().Error("Who-Is: failed to read the unconfigured device's identity for its Who-Am-I");
    return;
  }
  const BACnetWhoAmIRequest whoAmI(static_cast<uint16_t>(own->vendorId), own->modelName.GetValue(),
                                   own->serialNumber.GetValue(), CharacterSetOctetOf(own->modelName),
                                   CharacterSetOctetOf(own->serialNumber));
  if (!answer.SetService(whoAmI)) {
    Abort({context.error, Here()}, AbortReason::other, "Failed to set the WhoAmIRequest in the outgoing PDU");
  }
}

static void AnswerWithIAm(const ServiceContext& context, BACnetUnconfirmedRequestPDU& answer) {
  const std::optional<IAmValues> own = ReadIAmValues(context, Here());
  if (own && !answer.SetService(own->ForInstance(context.device.GetDeviceInstance()))) {
    Abort({context.error, Here()}, AbortReason::other, "Failed to set the IAmRequest in the outgoing PDU");
  }
}

void BACnetWhoIsProcessor::Process(const ServiceContext& context, const BACnetWhoIsRequest& request,
                                   BACnetUnconfirmedRequestPDU& answer) {
  if (context.device.IsUnconfigured()) {
    if (request.AsksDevice(BACnetObjectIdentifier::kNoInstance)) AnswerWithWhoAmI(context, answer);
  } else if (request.AsksDevice(context.device.GetDeviceInstance())) {
    AnswerWithIAm(context, answer);
  }
}

}  // namespace QVRBACnetStack
