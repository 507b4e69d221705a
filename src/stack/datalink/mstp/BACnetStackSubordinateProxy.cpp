#include "stack/datalink/mstp/BACnetStackSubordinateProxy.h"

#include "stack/api/BACnetInterface.h"
#include "stack/database/BACnetDatabase.h"
#include "stack/database/DeviceTables.h"
#include "stack/database/ports/NetworkPortServices.h"
#include "stack/datalink/BACnetDataLinkLayer.h"
#include "stack/datalink/mstp/BACnetDataLinkMSTP.h"
#include "stack/log/BACnetStackLog.h"
#include "stack/network/proxy/UnconfirmedApdu.h"
#include "stack/objects/ports/BACnetStackNetworkPortMSTP.h"
#include "stack/services/discovery/BACnetWhoIsRequest.h"

namespace QVRBACnetStack {
namespace {

// Whoever asked has stopped listening by then.
constexpr int64_t kMaxIAmAge = 4;  // seconds

bool MayInitiate(const BACnetDBDevice& device) {
  return !device.IsUnconfigured() && !device.IsDeviceCommunicationControlActive();
}

}  // namespace

bool BACnetStackSubordinateProxy::Loop(BACnetInterface& stack) {
  BACnetDatabase& database = stack.GetDatabase();
  if (!stack.GetCallbacks().CallbackGetSystemTime) return false;
  if (ports_.empty() && !database.IsAnySubordinateProxyEnabled()) return false;
  TryAllocate([&] { AddStatesForNewPorts(database); });

  const auto now = static_cast<int64_t>(stack.GetCallbacks().Now());
  bool worked = false;
  for (auto entry = ports_.begin(); entry != ports_.end();) {
    auto& [key, state] = *entry;
    BACnetDBDevice* device = database.GetDBDevice(key.deviceInstance);
    auto* port = device ? device->FindState<BACnetStackNetworkPortMSTP>(key.networkPortInstance) : nullptr;
    if (!port || !port->IsSubordinateProxyEnabled()) {
      state.discovery.CancelRequest(database.GetSentConfirmedRequests());
      entry = ports_.erase(entry);
      worked = true;
      continue;
    }
    // It is the default device that sends the requests.
    const SubordinateDiscovery::Context context{stack, *port, key.networkPortInstance, now};
    worked |= state.discovery.Step(context, MayInitiate(*device) && MayInitiate(*database.GetDefaultDevice()));
    worked |= SendNextLocalIAm(context, *device, state.iAms);
    ++entry;
  }
  return worked;
}

void BACnetStackSubordinateProxy::AddStatesForNewPorts(BACnetDatabase& database) {
  for (const BACnetDBDevice& device : database.GetDevices()) {
    for (const uint32_t port : GetSubordinateProxyPorts(device)) ports_.try_emplace({device.GetDeviceInstance(), port});
  }
}

// The answers to our requests

bool BACnetStackSubordinateProxy::OwnsRequest(const SentConfirmedRequestKey& request) const {
  return std::ranges::any_of(ports_, [&](const auto& entry) { return entry.second.discovery.IsPendingProbe(request); });
}

void BACnetStackSubordinateProxy::TakeAnswer(const SentConfirmedRequestKey& request, const BACnetPDU& answer) {
  for (auto& [key, state] : ports_) {
    if (state.discovery.IsPendingProbe(request)) return state.discovery.HandleReadPropertyAck(answer);
  }
}

void BACnetStackSubordinateProxy::TakeOwnAbort(const SentConfirmedRequestKey& request, AbortReason) {
  for (auto& [key, state] : ports_) {
    if (state.discovery.IsPendingProbe(request)) return state.discovery.NoteProbeFailed();
  }
}

// Who-Is

void BACnetStackSubordinateProxy::NoteWhoIsOnPort(BACnetDatabase& database, uint32_t networkPortInstance,
                                                  const BACnetWhoIsRequest& whoIs, const Requester& requester,
                                                  int64_t now) {
  const ReportingScope scope;
  for (auto& [key, state] : ports_) {
    if (key.networkPortInstance != networkPortInstance) continue;
    const BACnetDBDevice* device = database.GetDBDevice(key.deviceInstance);
    if (!device || device->IsUnconfigured() || device->IsDeviceCommunicationDisabled()) continue;
    const auto* port = device->FindState<BACnetStackNetworkPortMSTP>(networkPortInstance);
    if (!port) continue;

    for (const BACnetAddressBinding& binding : port->GetSubordinateAddressBindings()) {
      const Subordinate subordinate = Subordinate::Of(binding);
      if (!whoIs.AsksDevice(subordinate.deviceInstance) || !port->GetSubordinateIAm(subordinate)) continue;
      QueueIAm(state.iAms, networkPortInstance, {subordinate, requester, now});
    }
  }
}

void BACnetStackSubordinateProxy::QueueIAm(std::vector<QueuedIAm>& queue, uint32_t networkPortInstance,
                                           const QueuedIAm& iAm) {
  const auto isSame = [&](const QueuedIAm& queued) {
    return queued.subordinate == iAm.subordinate && queued.requester == iAm.requester;
  };
  if (std::ranges::any_of(queue, isSame)) return;
  if (queue.size() >= kMaxQueuedIAms) {
    Log().Error("The I-Am queue of Network Port [%u] is full at %u entries: a Who-Is goes unanswered for device [%u]",
                networkPortInstance, kMaxQueuedIAms, iAm.subordinate.deviceInstance);
    return;
  }
  if (!TryAllocate([&] { queue.push_back(iAm); })) {
    Log().Error("Out of memory queueing an I-Am on Network Port [%u]: a Who-Is goes unanswered for device [%u]",
                networkPortInstance, iAm.subordinate.deviceInstance);
  }
}

bool BACnetStackSubordinateProxy::SendNextLocalIAm(const SubordinateDiscovery::Context& context, BACnetDBDevice& device,
                                                   std::vector<QueuedIAm>& queue) {
  const ReportingScope scope;
  BACnetDataLinkMSTP* link =
      context.stack.GetDataLinkLayer().FindMstpDataLinkForNetworkPort(context.networkPortInstance);
  if (link) link->TakeDroppedReplyCount();
  if (queue.empty()) return false;

  if (device.IsDeviceCommunicationDisabled()) {
    queue.clear();
    return true;
  }
  if (!link || !link->IsByteModeRunning()) {
    Log().Error(
        "Network Port [%u] is not in byte mode: %zu I-Am(s) for its subordinates on its own segment are refused",
        context.networkPortInstance, queue.size());
    queue.clear();
    return true;
  }

  for (QueuedIAm& queued : queue) queued.queuedAt = std::min(queued.queuedAt, context.now);
  const size_t dropped = std::erase_if(queue, [&](const QueuedIAm& queued) {
    return context.now - queued.queuedAt > kMaxIAmAge || !context.port.GetSubordinateIAm(queued.subordinate);
  });
  if (queue.empty() || !link->CanSendSubordinateReply() ||
      !device.GetTables().addressProxy.TryConsumeIAmBudget(context.now, device.GetMaxProxiedIAmsPerSecond())) {
    return dropped != 0;
  }
  SendIAm(*link, queue.front(), *context.port.GetSubordinateIAm(queue.front().subordinate));
  queue.erase(queue.begin());
  return true;
}

// To a remote requester through its router; on the segment, to everybody.
void BACnetStackSubordinateProxy::SendIAm(BACnetDataLinkMSTP& link, const QueuedIAm& queued,
                                          const BACnetIAmRequest& iAm) {
  const Requester& requester = queued.requester;
  const bool isRemote = !requester.address.empty();
  BACnetNPDU header;
  header.SetValid(!isRemote || header.SetDestination(requester.network, requester.address.Get()));

  std::array<uint8_t, kMaxProxyMessageLength> frame;
  BACnetStackErrorContainer error;
  const size_t headerLength = header.Encode(frame, error);
  const size_t apduLength = EncodeUnconfirmedApdu(iAm, MutableOctets(frame).subspan(headerLength));
  if (headerLength == 0 || apduLength == 0) {
    Log().Error("The I-Am for device [%u] could not be encoded", queued.subordinate.deviceInstance);
    return;
  }
  link.QueueSubordinateReply({frame.data(), headerLength + apduLength}, isRemote ? requester.mac : kMstpBroadcastMac,
                             queued.subordinate.mac);
}

}  // namespace QVRBACnetStack
