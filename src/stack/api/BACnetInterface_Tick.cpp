#include <new>

#include "log/PeerDrivenLimit.h"
#include "log/PeerDrivenLogLines.h"
#include "stack/api/BACnetInterface.h"
#include "stack/application/client/BACnetStackRemoteFileProcedures.h"
#include "stack/database/BACnetDatabase.h"
#include "stack/database/Channels.h"
#include "stack/database/DeviceTables.h"
#include "stack/database/ports/NetworkPortServices.h"
#include "stack/datalink/BACnetDataLinkLayer.h"
#include "stack/datalink/mstp/BACnetDataLinkMSTP.h"
#include "stack/datalink/mstp/BACnetStackSubordinateProxy.h"
#include "stack/logic/BACnetBusinessLogic.h"
#include "stack/network/BACnetNetworkLayer.h"
#include "stack/objects/logs/BACnetStackTrendLog.h"
#include "stack/objects/ports/BACnetStackNetworkPortMSTP.h"
#include "stack/transaction/ClientTransactions.h"

namespace QVRBACnetStack {
namespace {

// Only a port in byte mode offers the subordinate proxy. True when that changed.
bool UpdateSubordinateProxyCapability(BACnetDBDevice& device, const BACnetDataLinkMSTP& link) {
  const auto* port = device.FindState<BACnetStackNetworkPortMSTP>(link.GetNetworkPortInstance());
  if (!port || port->IsSubordinateProxyCapable() == link.IsByteModeRunning()) return false;
  SetSubordinateProxyCapable(device, link.GetNetworkPortInstance(), link.IsByteModeRunning());
  return true;
}

// The tick's steps report as the tick.
using Ticking = ReportsAs<"QVRBACnetStack::BACnetInterface::Tick">;
// An internal delivery goes through a received frame's checks, whose lines report it as processed.
using Processing = ReportsAs<"QVRBACnetStack::BACnetInterface::Process">;

}  // namespace

// Each step answers running out of memory itself. Should one miss it, the host still gets its tick back, and the stack
// its next: the step's work is lost, as is a frame that met it.
bool BACnetInterface::Tick() {
  try {
    return RunTick();
  } catch (const std::bad_alloc&) {
    Ticking().Error("Out of memory in a step of the tick, which was left unfinished");
    return false;
  }
}

// A hub ticks once for every frame that it relays, so each step must cost next to nothing while it has nothing to do.
bool BACnetInterface::RunTick() {
  const uint64_t relayedBefore = dataLinkLayer_->CountFramesRelayedInTransit();
  const bool received = ReceiveFrame();
  const bool onlyRelayed = received && dataLinkLayer_->CountFramesRelayedInTransit() != relayedBefore;
  const bool linksWorked = RunMstpLinks();
  networkLayer_->LoopVirtualRouterAnnouncements();
  const bool delivered = DeliverInternalMessages();
  bool worked = received || linksWorked || delivered;
  worked |= EndExpiredCommunicationControl();

  UpdateRouterPorts();
  networkLayer_->Loop();
  if (!AreTimedStepsDue(onlyRelayed && !linksWorked && !delivered)) return worked;
  const bool timedWorked = RunTimedSteps();
  // The client table ends or resends one request a run, and other steps too may leave work for the next run.
  timedStepsBusy_ = timedWorked || dataLinkLayer_->AnySCNetworkPortCommandFailed() ||
                    !database_->GetClientTransactions().sentRequests.IsEmpty();
  return worked || timedWorked;
}

bool BACnetInterface::RunTimedSteps() {
  QVRLog::WriteHeldBackLogLineCounts();
  PublishRoutingTables();
  bool worked = dataLinkLayer_->Loop();
  if (dataLinkLayer_->AnySCNetworkPortCommandFailed()) return worked;
  worked |= RunClientTransactions();
  if (callbacks_.CallbackGetSystemTime) worked |= RunDevices(static_cast<int64_t>(callbacks_.Now()));
  return worked;
}

// With a clock of seconds only, every deadline of the later steps is in whole seconds. What else they act on (marks,
// queued notifications, port commands and settings, the routing state) only a frame that this node handles itself, or
// a call of the host, can change; a frame relayed between two peers changes none of it. So after such a frame they are
// due only when the second has turned, when the host has called since they last ran, or when their last run left
// work behind.
bool BACnetInterface::AreTimedStepsDue(bool quietTick) {
  if (!callbacks_.CallbackGetSystemTime || callbacks_.CallbackGetSystemTimeMilliseconds || !hostCallsNoted_) {
    return true;
  }
  const uint64_t second = callbacks_.Now();
  const bool hostCalled = std::exchange(hostCalled_, false);
  if (quietTick && !hostCalled && !timedStepsBusy_ && lastTimedStepsSecond_ == second) return false;
  lastTimedStepsSecond_ = second;
  return true;
}

// Frames

bool BACnetInterface::ReceiveFrame() {
  if (!callbacks_.CallbackReceiveMessageForPort) return false;
  std::array<uint8_t, kMaxConnectionStringLength> source;
  std::array<uint8_t, kMaxConnectionStringLength> localEndpoint;
  ReceivedFrame frame{.message = receiveBuffer_, .source = source, .localEndpoint = localEndpoint};
  // Opened before the host hands over the frame, so that it can name the sender.
  const QVRLog::PeerDrivenLogLines peerDriven;
  const size_t length = callbacks_.CallbackReceiveMessageForPort(frame);
  if (length == 0) return false;
  if (length > receiveBuffer_.size()) {
    return Ticking().Error(
        "BACnetInterface::Tick() - CallbackReceiveMessageForPort returned an out-of-range length; discarding the "
        "message");
  }
  ProcessForPort({receiveBuffer_.data(), length}, {source.data(), frame.sourceLength},
                 {localEndpoint.data(), frame.localEndpointLength}, frame.networkPortInstance);
  return true;
}

void BACnetInterface::ProcessForPort(Octets frame, Octets source, Octets localEndpoint, uint32_t networkPortInstance) {
  if (!AcceptsFrame(frame)) return;
  if (frame.size() > kReceiveBufferLength) {
    Log().Error("BACnetInterface::ProcessForPort() - a supplied length exceeds its buffer's declared capacity");
    return;
  }
  bool isProcessed = false;
  try {
    isProcessed = dataLinkLayer_->ProcessIncomingPacketForPort(frame, source, localEndpoint, networkPortInstance);
  } catch (const std::bad_alloc&) {
    Log().Error("Out of memory while processing a received frame, which is dropped");
    return;
  }
  if (!isProcessed) Log().Error("Failed to processIncomingPacketForPort");
}

bool BACnetInterface::AcceptsFrame(Octets frame, const LogSite& site) const {
  if (database_->GetDeviceCount() == 0) {
    site.Notice("No devices have been added, so no reason to process the message");
    return false;
  }
  if (frame.empty()) site.Notice("No message to process");
  return !frame.empty();
}

bool BACnetInterface::RunMstpLinks() {
  bool worked = false;
  for (size_t index = 0; index < dataLinkLayer_->GetMstpDataLinkCount(); ++index) {
    worked |= RunMstpLink(*dataLinkLayer_->GetMstpDataLink(index));
  }
  return worked;
}

bool BACnetInterface::RunMstpLink(BACnetDataLinkMSTP& link) {
  link.UpdateByteModeFunctions(callbacks_);
  BACnetDBDevice* device = link.FindClaimingDevice();
  bool worked = device && UpdateSubordinateProxyCapability(*device, link);
  if (!link.IsByteModeRunning()) return worked;
  if (device && link.NoteNetworkPortActivationCount(device->GetTables().networkPortActivations)) {
    link.MarkConfigurationChanged();
  }
  link.RefreshByteModeConfiguration();

  BACnetMSTPEngine& engine = *link.GetEngine();
  while (const BACnetMSTPEngine::ReceiveSlot* slot = engine.PeekReceivedFrame()) {
    ProcessForPort(slot->GetNpdu(), {&slot->source, 1}, {&slot->destination, 1}, link.GetNetworkPortInstance());
    engine.ReleaseReceivedFrame();
    worked = true;
  }
  return worked;
}

// What these messages cause in turn waits for the next tick.
bool BACnetInterface::DeliverInternalMessages() {
  if (std::exchange(deliveringInternally_, true)) return false;
  bool worked = false;
  for (const std::vector<uint8_t>& frame : networkLayer_->TakeInternalDeliveries()) {
    if (frame.empty() || frame.size() > BACnetPacket::kMaxFrameLength) {
      Ticking().Error("Dropping an internal delivery of an unexpected length=[%zu]", frame.size());
      continue;
    }
    worked = true;
    if (!AcceptsFrame(frame, Processing())) continue;
    dataLinkLayer_->ProcessIncomingPacket(frame, BACnetNetworkParameters::GetInternalPeerAddress(), {},
                                          DataLinkType::ipv4, BACNET_NETWORK_PORT_DEFAULT);
  }
  deliveringInternally_ = false;
  return worked;
}

// Timers

bool BACnetInterface::EndExpiredCommunicationControl() {
  if (!database_->IsAnyDeviceCommunicationControlActive()) return false;
  bool ended = false;
  for (BACnetDBDevice& device : database_->GetDevices()) {
    ended |= BACnetDataLink::EndExpiredDeviceCommunicationControl(device, callbacks_);
  }
  return ended;
}

bool BACnetInterface::RunClientTransactions() {
  ClientTransactions& transactions = database_->GetClientTransactions();
  bool worked = transactions.sentRequests.Loop(callbacks_);
  worked |= transactions.segmentedResponses.Loop(callbacks_);
  // The file procedures take every timeout that is left.
  worked |= database_->GetSubordinateProxy().Loop(*this);
  worked |= remoteFileProcedures_->Loop(*this);
  return worked;
}

bool BACnetInterface::RunDevices(int64_t now) {
  changedLogs_.clear();
  database_->Loop({now, callbacks_, &changedLogs_, dataLinkLayer_.get()});
  CheckChangedLogs();

  bool worked = false;
  for (BACnetDBDevice& device : database_->GetDevices()) {
    worked |= ProbeAddressBindings(device, now);
    worked |= RunChannels(device, now);
  }
  for (BACnetDBDevice& device : database_->GetDevices()) {
    worked |= BACnetBusinessLogic::RunCOVTimers(callbacks_, device, *dataLinkLayer_, now);
  }
  RunMarkedEvaluations();
  RunTimeDelays();
  return worked;
}

bool BACnetInterface::RunChannels(BACnetDBDevice& device, int64_t now) {
  ExpireChannelRemoteWrites(device, now);
  bool worked = false;
  while (const std::optional<BACnetObjectIdentifier> channel = TakeChannelWithChangedWriteStatus(device)) {
    const ObjectContext context{device, callbacks_, *channel};
    context.Report(PropertyId::writeStatus);
    context.ReportIfEnabled(PropertyId::reliability);
    worked = true;
  }
  return worked;
}

bool BACnetInterface::UpdateValue(uint32_t deviceInstance, BACnetObjectIdentifier object, PropertyId property) {
  BACnetDBDevice* device = database_->GetDBDevice(deviceInstance);
  if (!device) return Log().Error("Device [%u] does not exist", deviceInstance);
  if (!device->IsPropertyEnabled(object, property)) {
    return Log().Error("Property=[%u] for Object with type=[%u] and instance=[%u] is not enabled on Device [%u]",
                       static_cast<unsigned>(property), static_cast<unsigned>(object.GetObjectType()),
                       object.GetInstance(), deviceInstance);
  }
  if (property == PropertyId::objectIdentifier || property == PropertyId::objectName)
    device->IncrementDatabaseRevision();
  CheckForAlarms(*device, object, property);
  BACnetBusinessLogic::NotifyCOVSubscribers({*device, callbacks_, object}, *dataLinkLayer_, property);
  for (const BACnetObjectIdentifier log :
       BACnetStackTrendLog::RunCovTrendLogs({*device, callbacks_, object}, property)) {
    CheckForAlarms(*device, log, PropertyId::totalRecordCount);
  }
  return true;
}

}  // namespace QVRBACnetStack
