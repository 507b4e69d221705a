#include "stack/apdu/Pdus.h"
#include "stack/database/BACnetDatabase.h"
#include "stack/datalink/BACnetDataLink.h"
#include "stack/datalink/ClientAnswer.h"
#include "stack/datalink/mstp/BACnetStackSubordinateProxy.h"
#include "stack/host/BACnetStackCallbacks.h"
#include "stack/network/BACnetNetworkLayer.h"
#include "stack/network/NpduHelpers.h"
#include "stack/network/messages/FixedMessages.h"
#include "stack/services/discovery/BACnetWhoIsRequest.h"
#include "stack/transaction/BACnetRespondingStateMachine.h"

namespace QVRBACnetStack {
namespace {

bool IsRequestFor(const BACnetPDU& apdu, UnconfirmedService service) {
  const auto* request = apdu.As<BACnetUnconfirmedRequestPDU>();
  return request && request->GetServiceChoice() == service;
}

bool IsRequestFor(const BACnetPDU& apdu, ConfirmedService service) {
  const auto* request = apdu.As<BACnetConfirmedRequestPDU>();
  return request && request->GetServiceChoice() == service;
}

void NoteRequestHeader(const BACnetConfirmedRequestPDU& request, BACnetNetworkParameters& parameters) {
  parameters.SetInvokeId(request.GetInvokeId());
  parameters.SetMaxApduLengthAccepted(request.GetMaxApduLengthAccepted());
  parameters.SetMaxSegmentsAccepted(request.GetMaxSegmentsAccepted());
  parameters.SetSegmentedResponseAccepted(request.IsSegmentedResponseAccepted());
}

// The subordinates on an MS/TP segment hear this Who-Is too, but cannot answer it.
void NoteWhoIsForSubordinateProxy(const BACnetDataLink& link, const BACnetPacket& incoming,
                                  const BACnetNetworkParameters& parameters) {
  const Octets mac = parameters.GetConnectionString();
  if (parameters.GetDataLinkType() != DataLinkType::mstp || mac.size() != kMstpMacLength) return;
  const auto* request = incoming.GetAPDUAs<BACnetUnconfirmedRequestPDU>();
  const auto* whoIs = request ? request->GetServiceRequestAs<BACnetWhoIsRequest>() : nullptr;
  const BACnetNPDU& npdu = incoming.GetNPDU();
  if (!whoIs || !parameters.HasNetworkPortInstance() || IsForRemoteNetwork(npdu)) return;

  BACnetStackSubordinateProxy::Requester requester{.mac = mac.front(), .network = npdu.GetSourceNetwork()};
  requester.address.Assign(npdu.GetSourceAddress());
  BACnetDatabase& database = link.GetDatabase();
  database.GetSubordinateProxy().NoteWhoIsOnPort(database, parameters.GetNetworkPortInstance(), *whoIs, requester,
                                                 static_cast<int64_t>(link.GetCallbacks().Now()));
}

bool StaySilent(const char* reason, const LogSite& site = {}) {
  site.Notice("%s", reason);
  return false;
}

}  // namespace

static bool AnswerBadValue(const BACnetStackErrorContainer& error, const BACnetConfirmedRequestPDU& request,
                           const BACnetNetworkParameters& parameters, BACnetPacket& outgoing) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDataLink::HandleProcessingErrors">;
  if (parameters.IsBroadcast()) {
    return StaySilent("Not answering a confirmed request with an out-of-range value that was received as a broadcast",
                      Here());
  }
  auto answer = Responder::CreateErrorPDU(error, request.GetServiceChoice(), request.GetInvokeId());
  if (!answer) return Here().Error("Failed to create the Error-PDU");
  return outgoing.InsertAPDUAndTakeOwnership(std::move(answer));
}

static bool AnswerMalformedApdu(const BACnetStackErrorContainer& error, const BACnetPDU* apdu,
                                const BACnetNetworkParameters& parameters, BACnetPacket& outgoing) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDataLink::HandleProcessingErrors">;
  if (!apdu || apdu->GetPDUType() != PduType::confirmedRequest) {
    Here().Notice("Not answering a malformed incoming PDU that is not a confirmed request, pduType=[%d]",
                  apdu ? static_cast<int>(apdu->GetPDUType()) : -1);
    return false;
  }
  if (parameters.IsBroadcast()) {
    return StaySilent("Not answering a malformed confirmed request that was received as a broadcast", Here());
  }
  auto answer = Responder::CreateErrorPDU(error, {}, apdu->GetInvokeId());
  if (!answer) return Here().Error("Failed to create error pdu");
  return outgoing.InsertAPDUAndTakeOwnership(std::move(answer));
}

// A request for a service that no device here executes is refused as such whatever its content, as it is on the
// data links that look at the service before decoding the request.
static void RefuseUnexecutedService(const BACnetPacket& incoming, const std::vector<BACnetDBDevice*>& devices,
                                    BACnetStackErrorContainer& answer) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetDataLink::AnswerUndecodableApdu">;
  const auto* request = incoming.GetAPDUAs<BACnetConfirmedRequestPDU>();
  if (!request || !request->IsServiceChoiceDecoded()) return;
  const ConfirmedService service = request->GetServiceChoice();
  if (std::ranges::any_of(
          devices, [service](const BACnetDBDevice* device) { return device->IsConfirmedServiceSupported(service); })) {
    return;
  }
  Here().Error("Confirmed Service=[%u] is not supported by this device", static_cast<unsigned>(service));
  answer.SetReject(RejectReason::unrecognizedService);
}

bool BACnetDataLink::ProcessReceivedNpdu(Octets npdu, BACnetPacket& incoming, BACnetNetworkParameters& parameters,
                                         BACnetPacket& outgoing, FunctionRef<void()> onAccepted, const LogSite& site) {
  BACnetStackErrorContainer error;
  const ReceiveResult result = networkLayer_->ProcessingIncomingNPDU(npdu, incoming, parameters, outgoing, error);
  if (result != ReceiveResult::failed) onAccepted();
  if (result == ReceiveResult::handled) return true;
  if (result == ReceiveResult::failed) {
    if (!error.IsSet()) return site.Error("Failed to process the incoming NPDU");
    if (!HandleProcessingErrors(error, parameters, incoming, outgoing)) return true;
  }
  if (!outgoing.IsValid())
    return incoming.GetNPDU().IsNetworkLayerMessage() || ProcessAPDU(incoming, parameters, outgoing);

  // An announcement is for everybody.
  if (IsNetworkNumberAnnouncement(outgoing.GetNPDU())) parameters.ClearConnectionString();
  const bool fromDevice = outgoing.GetAPDU() && parameters.GetDestinationNetwork() == kLocalNetwork;
  if (!ProcessOutgoingPacket(fromDevice ? database_->GetDefaultDevice() : nullptr, parameters, outgoing)) {
    return site.Error("Failed to process the outgoing packet");
  }
  return true;
}

bool BACnetDataLink::ProcessAPDU(BACnetPacket& incoming, BACnetNetworkParameters& parameters, BACnetPacket& outgoing,
                                 const DataAttributes& attributes) {
  BACnetPDU* apdu = incoming.GetAPDU();
  if (!apdu) return Log().Error("Incoming packet carries no APDU; nothing for the application layer to process");
  if (!ClientAnswer(*this, *respondingStateMachine_, *apdu, parameters, outgoing).Settle(attributes)) return true;
  NoteWhoIsForSubordinateProxy(*this, incoming, parameters);

  const PduType type = apdu->GetPDUType();
  const bool isRequest = type == PduType::confirmedRequest || type == PduType::unconfirmedRequest;
  const bool isAck = type == PduType::simpleAck || type == PduType::complexAck;
  if (const auto* request = apdu->As<BACnetConfirmedRequestPDU>()) NoteRequestHeader(*request, parameters);

  for (BACnetDBDevice* device : networkLayer_->GetDevicesToRespond(incoming.GetNPDU())) {
    if (!MayDeviceExecute(*device, *apdu)) continue;
    outgoing.Reset();
    // A request is executed by its transaction; what else a client sends concerns the transaction first.
    const Responder responder(*device, *this);
    if (!isAck) respondingStateMachine_->RunStateMachine(responder, &incoming, parameters, outgoing, attributes);
    if (!isRequest) responder.Execute(incoming, parameters, outgoing);
  }
  return true;
}

bool BACnetDataLink::MayDeviceExecute(BACnetDBDevice& device, const BACnetPDU& apdu) const {
  if (device.IsUnconfigured() && !IsRequestFor(apdu, UnconfirmedService::whoIs) &&
      !IsRequestFor(apdu, UnconfirmedService::youAre)) {
    ReportsAs<"QVRBACnetStack::BACnetDataLink::ProcessAPDU">().Notice(
        "Device [%u] is unconfigured (cl. 19.7): only Who-Is and You-Are are executed", device.GetDeviceInstance());
    return false;
  }
  return !device.IsDeviceCommunicationDisabled() || EndExpiredDeviceCommunicationControl(device, *callbacks_) ||
         IsRequestFor(apdu, ConfirmedService::deviceCommunicationControl) ||
         IsRequestFor(apdu, ConfirmedService::reinitializeDevice);
}

bool BACnetDataLink::HandleProcessingErrors(const BACnetStackErrorContainer& error,
                                            const BACnetNetworkParameters& parameters, const BACnetPacket& incoming,
                                            BACnetPacket& outgoing) {
  const ReportingScope scope;
  if (!error.IsSet()) return Log().Error("Error container is not set");
  if (error.GetKind() != OutcomeKind::error)
    return AnswerMalformedApdu(error, incoming.GetAPDU(), parameters, outgoing);

  const auto* request = incoming.GetAPDUAs<BACnetConfirmedRequestPDU>();
  if (request && request->HasPendingError()) return AnswerBadValue(error, *request, parameters, outgoing);
  if (error.GetErrorCode() == ErrorCode::unknownNetworkMessage) {
    return outgoing.IsValid() || AnswerUnknownNetworkMessage(parameters, incoming.GetNPDU(), outgoing);
  }
  return Log().Error("Error container is set to error, error=[%u], but it is not a handled error type",
                     error.GetCode());
}

bool BACnetDataLink::AnswerUnknownNetworkMessage(const BACnetNetworkParameters& parameters, const BACnetNPDU& npdu,
                                                 BACnetPacket& outgoing) {
  if (parameters.GetBroadcastFlag()) {
    return StaySilent("Not answering an unknown network layer message type that was received as a broadcast");
  }
  if (npdu.HasDestinationSpecifier()) {
    Log().Notice("Not answering an unknown network layer message type that carries a DNET, dnet=[%u]",
                 npdu.GetDestinationNetwork());
    return false;
  }
  if (!networkLayer_->AllowRejectToSource(networkLayer_->ResolveParametersPortId(parameters),
                                          parameters.GetRateLimitedAddress(), parameters.GetDataLinkType())) {
    return StaySilent(
        "Suppressing an unknownNetworkLayerMessageType RejectMessageToNetwork: the per-source rate limit is exhausted");
  }

  auto reject =
      TryMake<BACnetRejectMessageToNetwork>(NetworkRejectReason::unknownNetworkLayerMessageType, kLocalNetwork);
  if (!reject) return Log().Error("Not enough memory to create rejectMessageToNetwork");
  BACnetNPDU& answer = outgoing.GetNPDU();
  answer.SetNetworkLayerMessageAndTakeControl(NetworkMessageType::rejectMessageToNetwork, std::move(reject));
  if (BACnetNetworkLayer::HasUsableSourceAddress(npdu) &&
      !answer.SetDestination(npdu.GetSourceNetwork(), npdu.GetSourceAddress())) {
    return Log().Error("Failed to address an unknownNetworkLayerMessageType reject back to snet=[%u]",
                       npdu.GetSourceNetwork());
  }
  outgoing.SetValid(true);
  return true;
}

void BACnetDataLink::AnswerUndecodableApdu(const BACnetStackErrorContainer& error, const BACnetPacket& incoming,
                                           BACnetNetworkParameters& parameters, BACnetPacket& outgoing) {
  if (!incoming.GetAPDU()) return Log().Notice("Discarding an NPDU received on BACnet/SC with no identifiable PDU");
  const std::vector<BACnetDBDevice*> devices = networkLayer_->GetDevicesToRespond(incoming.GetNPDU());
  if (devices.empty())
    return Log().Notice("Not answering an undecodable APDU received on BACnet/SC: no device here takes it");
  BACnetStackErrorContainer answer = error;
  RefuseUnexecutedService(incoming, devices, answer);
  if (!answer.IsSet() || !HandleProcessingErrors(answer, parameters, incoming, outgoing)) {
    return Log().Notice("Not answering an undecodable APDU received on BACnet/SC");
  }
  BACnetDBDevice* addressed = FindVirtualDeviceForInternalMessage(parameters, incoming);
  if (!ProcessOutgoingPacket(addressed ? addressed : devices.front(), parameters, outgoing)) {
    Log().Error("Failed to send the answer to an undecodable APDU");
  }
}

}  // namespace QVRBACnetStack
