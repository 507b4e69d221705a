// From a received APDU to its processor, and from the processor's result to the answer.
#include "stack/apdu/Pdus.h"
#include "stack/application/processors/BACnetConfirmedRequestProcessor.h"
#include "stack/application/processors/BACnetUnconfirmedRequestProcessor.h"
#include "stack/application/processors/answers/AnswerProcessors.h"
#include "stack/application/processors/answers/BACnetSegmentAckProcessor.h"
#include "stack/datalink/BACnetDataLink.h"
#include "stack/datalink/ipv4/BACnetIPPacket.h"
#include "stack/encoding/Allocation.h"
#include "stack/logic/BACnetBusinessLogic.h"
#include "stack/services/errors/BACnetAuthRequestError.h"
#include "stack/services/errors/BACnetChangeListError.h"
#include "stack/services/errors/BACnetConfirmedPrivateTransferError.h"
#include "stack/services/errors/BACnetCreateObjectError.h"

namespace QVRBACnetStack {
namespace {

LogSite Here(std::source_location location = std::source_location::current()) {
  return Log(location).InClass(typeid(BACnetBusinessLogic), "ProcessMessage");
}

}  // namespace

// An answer goes through its transaction, which may segment it; a request goes at once.
static void Transmit(const ServiceContext& context, BACnetPacket& outgoing) {
  if (!outgoing.IsValid()) {
    Here().Error("Outgoing packet is not valid, not sending anything");
    return;
  }
  const bool isRequest = outgoing.IsConfirmedRequest() || outgoing.IsUnconfirmedRequest();
  context.link.TransmitOutgoingPacket(context.device, context.parameters, outgoing, isRequest);
}

static void AnswerConfirmedRequest(const ServiceContext& context, const BACnetConfirmedRequestPDU& request,
                                   BACnetPacket& outgoing) {
  std::unique_ptr<BACnetPDU> answer = BACnetConfirmedRequestProcessor::Process(context, request);
  if (context.error.IsSet()) {
    answer = BACnetBusinessLogic::CreateErrorPDU(context.error, request.GetServiceChoice(), request.GetInvokeId());
  }
  if (!answer) return;  // the processor has answered by itself

  if (!answer->IsValid()) {
    Here().Error("OutgoingPDU is not valid and there should be a valid PDU at this point");
  } else if (!outgoing.InsertAPDUAndTakeOwnership(std::move(answer))) {
    Here().Error("Failed to set outgoing confirmed request in PDU");
  } else {
    Transmit(context, outgoing);
  }
}

static void AnswerUnconfirmedRequest(const ServiceContext& context, BACnetUnconfirmedRequestPDU& request,
                                     BACnetPacket& outgoing) {
  auto answer = TryMake<BACnetUnconfirmedRequestPDU>();
  if (!answer) {
    Here().Error("Out of memory");
    return;
  }
  BACnetUnconfirmedRequestProcessor::Process(context, request, *answer);
  if (context.error.IsSet() || !answer->IsValid()) return;

  if (!outgoing.InsertAPDUAndTakeOwnership(std::move(answer))) {
    Here().Error("Failed to set outgoing unconfirmed request in PDU");
    return;
  }
  const UnconfirmedService service = request.GetServiceChoice();
  outgoing.SetIsResponse(service == UnconfirmedService::whoIs || service == UnconfirmedService::whoHas);
  Transmit(context, outgoing);
}

namespace {

// The error in the form that the service uses.
std::unique_ptr<BACnetErrorBase> CreateServiceError(const BACnetStackErrorContainer& error, ConfirmedService service) {
  const ErrorClass errorClass = error.GetErrorClass();
  const ErrorCode code = error.GetErrorCode();
  const uint32_t element = error.HasFirstFailedElementNumber() ? error.GetFirstFailedElementNumber() : 0;
  switch (service) {
    case ConfirmedService::addListElement:
    case ConfirmedService::removeListElement:
      return TryMake<BACnetChangeListError>(service, errorClass, code, element);
    case ConfirmedService::createObject:
      return TryMake<BACnetCreateObjectError>(errorClass, code, element);
    case ConfirmedService::confirmedPrivateTransfer:
      return TryMake<BACnetConfirmedPrivateTransferError>(errorClass, code, /*vendorId=*/0, /*serviceNumber=*/0);
    case ConfirmedService::authRequest:
      return TryMake<BACnetAuthRequestError>(errorClass, code);
    default:
      return TryMake<BACnetErrorBase>(service, errorClass, code);
  }
}

}  // namespace

void BACnetBusinessLogic::ProcessMessage(const BACnetStackCallbacks& callbacks, BACnetDBDevice& device,
                                         BACnetPacket& incoming, BACnetDataLink& link,
                                         BACnetNetworkParameters& parameters, BACnetPacket& outgoing) {
  BACnetPDU* apdu = incoming.GetAPDU();
  if (!apdu) {
    Log().Error("Incoming apdu does not exist");
    return;
  }
  BACnetStackErrorContainer error;
  const ServiceContext context{callbacks, device, link, parameters, error, apdu->GetInvokeId()};
  switch (apdu->GetPDUType()) {
    case PduType::confirmedRequest:
      if (IsPacketBroadcasted(incoming, parameters)) return;
      return AnswerConfirmedRequest(context, *apdu->As<BACnetConfirmedRequestPDU>(), outgoing);
    case PduType::unconfirmedRequest:
      return AnswerUnconfirmedRequest(context, *apdu->As<BACnetUnconfirmedRequestPDU>(), outgoing);
    case PduType::simpleAck:
      return BACnetSimpleAckProcessor::Process(context, *apdu->As<BACnetSimpleACKPDU>());
    case PduType::complexAck:
      return BACnetComplexAckProcessor::Process(context, *apdu->As<BACnetComplexACKPDU>());
    case PduType::segmentAck:
      return BACnetSegmentAckProcessor::Process(context, *apdu->As<BACnetSegmentACKPDU>());
    case PduType::error:
      return BACnetErrorProcessor::Process(context, *apdu->As<BACnetErrorPDU>());
    case PduType::reject:
      return BACnetRejectProcessor::Process(context, *apdu->As<BACnetRejectPDU>());
    case PduType::abort:
      return BACnetAbortProcessor::Process(context, *apdu->As<BACnetAbortPDU>());
  }
  Log().Error("Invalid PDU type=[%u]", static_cast<unsigned>(apdu->GetPDUType()));
}

bool BACnetBusinessLogic::IsPacketBroadcasted(const BACnetPacket& packet, const BACnetNetworkParameters& parameters) {
  if (!packet.IsValid()) return Log().Error("Packet is not valid");
  if (const auto* datagram = dynamic_cast<const BACnetIPPacket*>(&packet)) {
    if (!datagram->GetBVLL().IsValid()) return Log().Error("Bvll does not exist or is not valid");
    if (datagram->IsOriginalBroadcast()) return true;
  }
  return packet.GetNPDU().GetDestinationNetwork() == kGlobalBroadcastNetwork || parameters.GetBroadcastFlag();
}

std::unique_ptr<BACnetPDU> BACnetBusinessLogic::CreateErrorPDU(const BACnetStackErrorContainer& error,
                                                               ConfirmedService service, uint8_t invokeId) {
  if (!error.IsSet()) return nullptr;
  if (error.GetKind() == OutcomeKind::abort) {
    return TryMake<BACnetAbortPDU>(error.GetAbortReason(), /*server=*/true, invokeId);
  }
  if (error.GetKind() == OutcomeKind::reject) return TryMake<BACnetRejectPDU>(error.GetRejectReason(), invokeId);

  const std::unique_ptr<BACnetErrorBase> serviceError = CreateServiceError(error, service);
  return serviceError ? TryMake<BACnetErrorPDU>(*serviceError, invokeId) : nullptr;
}

}  // namespace QVRBACnetStack
