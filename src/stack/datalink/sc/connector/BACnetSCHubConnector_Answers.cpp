// The answers to the hub connector's own requests.

#include "stack/datalink/sc/BACnetDataLinkSC.h"
#include "stack/datalink/sc/BACnetSCBVLLValidator.h"
#include "stack/encoding/Allocation.h"

namespace QVRBACnetStack {

// Empty when it names none.
static std::string FindUsableUri(const BACnetSCAddressResolutionACK& answer) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetSCHubConnector::ProcessAddressResolutionACK">;
  for (size_t index = 0; index < answer.GetWebsocketUriCount(); ++index) {
    std::string uri = answer.GetWebsocketUri(index);
    if (uri.empty()) {
      Here().Error("Out of memory when copying a discovered direct-connect URI");
    } else if (uri.size() > BACNET_SC_MAX_URI_LENGTH) {
      Here().Error("Ignoring discovered direct-connect URI of length=[%zu]: longer than BACNET_SC_MAX_URI_LENGTH=[%u]",
                   uri.size(), BACNET_SC_MAX_URI_LENGTH);
    } else if (!BACnetSCCommon::HasWssScheme(uri)) {
      Here().Error("Ignoring discovered direct-connect URI that does not use the wss scheme");
    } else {
      return uri;
    }
  }
  return {};
}

static void LogResult(const BACnetSCBVLCResult& result) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetSCHubConnector::ProcessBVLCResult">;
  const auto function = static_cast<unsigned>(result.GetResultForFunction());
  if (!result.IsNak()) {
    return Here().Notice("Received BVLC Result ACK for function=[%u] messageId=[%u]", function, result.GetMessageId());
  }
  Here().Error("Received BVLC Result NAK for function=[%u] messageId=[%u] errorClass=[%u] errorCode=[%u]", function,
               result.GetMessageId(), static_cast<unsigned>(result.GetErrorClass()),
               static_cast<unsigned>(result.GetErrorCode()));
}

// A refusal of an answer is its handler's line: a BVLC-Result's, an Address-Resolution-ACK's or a Connect-Accept's.
// Those of a Disconnect-ACK and a Heartbeat-ACK, which no handler of their own takes, stay the caller's.
static LogSite AnswerSite(const BACnetSCBVLL& answer, LogSite site = {}) {
  if (answer.As<BACnetSCBVLCResult>()) return site.Named("QVRBACnetStack::BACnetSCHubConnector::ProcessBVLCResult");
  if (answer.As<BACnetSCAddressResolutionACK>()) {
    return site.Named("QVRBACnetStack::BACnetSCHubConnector::ProcessAddressResolutionACK");
  }
  if (answer.As<BACnetSCConnectAccept>()) {
    return site.Named("QVRBACnetStack::BACnetSCHubConnector::ProcessConnectAccept");
  }
  return site;
}

bool BACnetSCHubConnector::ProcessAnswer(Hub& hub, const BACnetSCBVLL& answer) {
  const auto request = sentMessages_.FindSentMessage(answer.GetMessageId(), hub);
  if (!request) {
    AnswerSite(answer).Error("No sent message with messageId=[%u], ignore", answer.GetMessageId());
    return true;
  }

  // Any node can send these two through the hub, so they end a request only once their sender has been checked.
  if (const auto* result = answer.As<BACnetSCBVLCResult>()) return ProcessBVLCResult(hub, *result, *request);
  if (const auto* resolution = answer.As<BACnetSCAddressResolutionACK>()) {
    ProcessAddressResolutionACK(*resolution, *request);
    return true;
  }

  sentMessages_.UntrackSentMessage(answer.GetMessageId());
  // Each refusal is a text of its own, so that its method can be told from it.
  if (const auto* accept = answer.As<BACnetSCConnectAccept>()) {
    if (request->function != BvlcFunction::connectRequest) {
      return ReportsAs<"QVRBACnetStack::BACnetSCHubConnector::ProcessConnectAccept">().Error(
          "Original BVLL is not a ConnectRequest");
    }
    ProcessConnectAccept(hub, *accept);
    return true;
  }
  if (answer.As<BACnetSCDisconnectACK>()) {
    if (request->function != BvlcFunction::disconnectRequest) {
      return ReportsAs<"QVRBACnetStack::BACnetSCHubConnector::ProcessIncomingBvll">().Error(
          "Original BVLL is not a DisconnectRequest");
    }
    hub.connection.disconnectRequest = BACnetSCDisconnectRequestStatus::completed;
    return true;
  }
  return request->function == BvlcFunction::heartbeatRequest ||
         ReportsAs<"QVRBACnetStack::BACnetSCHubConnector::ProcessIncomingBvll">().Error(
             "Original BVLL is not a HeartbeatRequest");
}

bool BACnetSCHubConnector::ProcessBVLCResult(Hub& hub, const BACnetSCBVLCResult& result,
                                             const SentMessageTable::Request& request) {
  const ReportingScope scope;
  if (result.GetOriginatingVirtualAddress() != request.destination) {
    Log().Error(
        "Ignoring BVLC-Result messageId=[%u]: its Originating Virtual Address does not name the node the tracked "
        "request was sent to (#3672)",
        result.GetMessageId());
    return true;
  }
  sentMessages_.UntrackSentMessage(result.GetMessageId());
  if (result.GetResultForFunction() != request.function) {
    return Log().Error("Original BVLL does not match the ResultForBVLCFunction in the BVLCResult");
  }

  switch (request.function) {
    case BvlcFunction::connectRequest:
      if (result.IsNak()) ProcessConnectRequestNak(hub, result);
      break;
    case BvlcFunction::disconnectRequest:
      if (!result.IsNak()) break;
      Log().Error("Received BVLC Result NAK to the DisconnectRequest");
      hub.connection.disconnectRequest = BACnetSCDisconnectRequestStatus::refused;
      break;
    case BvlcFunction::addressResolution:
      resolutions_.MarkResolutionFailed(*request.destination);
      [[fallthrough]];
    default:
      LogResult(result);
  }
  return true;
}

void BACnetSCHubConnector::ProcessConnectRequestNak(Hub& hub, const BACnetSCBVLCResult& nak) {
  Log().Error("Received BVLCResult NAK. %s", BACnetSCBVLLValidator::DescribeNak(nak).c_str());
  const bool isDuplicate = nak.GetErrorCode() == ErrorCode::nodeDuplicateVmac;
  RecordConnectionError(
      hub, BACnetSCBVLLValidator::ErrorOfNak(nak, isDuplicate ? "node duplicate VMAC" : "connect request NAK"));
  hub.SetConnectRequestRefused(nak.GetErrorCode());
}

void BACnetSCHubConnector::ProcessConnectAccept(Hub& hub, const BACnetSCConnectMessage& accept) {
  const ReportingScope scope;
  if (!hub.IsIn(BACnetSCInitiatingPeerConnectionState::awaitingAccept) ||
      hub.connection.connectRequest != BACnetSCConnectRequestStatus::sent) {
    return Log().Notice("BACnetSC: event=connect-accept-not-awaited messageId=%u state=%u", accept.GetMessageId(),
                        static_cast<unsigned>(hub.connection.state));
  }
  hub.SetConnectionProperties(accept.GetNode());
  link_->NoteStatusChange();
}

void BACnetSCHubConnector::ProcessAddressResolutionACK(const BACnetSCAddressResolutionACK& answer,
                                                       const SentMessageTable::Request& request) {
  const ReportingScope scope;
  const uint16_t messageId = answer.GetMessageId();
  const std::optional<BACnetSCVmac>& sender = answer.GetOriginatingVirtualAddress();
  if (request.function != BvlcFunction::addressResolution) {
    Log().Error(
        "Ignoring Address-Resolution-ACK messageId=[%u]: the request tracked under that ID is not an "
        "Address-Resolution",
        messageId);
    return;
  }
  if (!sender) {
    Log().Error("Ignoring Address-Resolution-ACK messageId=[%u] with no Originating Virtual Address", messageId);
    return;
  }
  if (sender != request.destination) {
    Log().Error("Ignoring Address-Resolution-ACK messageId=[%u] from a VMAC other than the one resolved", messageId);
    return;
  }

  sentMessages_.UntrackSentMessage(messageId);
  const std::string uri = FindUsableUri(answer);
  if (uri.empty()) return resolutions_.MarkResolutionFailed(*sender);
  if (!TryAllocate([&] { resolutions_.StoreResolvedUri(*sender, uri); })) {
    // As an answer without a usable URI: the node is asked again after the wait.
    Log().Error("Out of memory when storing a discovered direct-connect URI");
    resolutions_.MarkResolutionFailed(*sender);
  }
}

}  // namespace QVRBACnetStack
