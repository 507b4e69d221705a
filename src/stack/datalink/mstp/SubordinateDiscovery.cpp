#include "stack/datalink/mstp/SubordinateDiscovery.h"

#include "stack/apdu/BACnetComplexACKPDU.h"
#include "stack/api/BACnetInterface.h"
#include "stack/application/client/PropertyArrays.h"
#include "stack/database/BACnetDatabase.h"
#include "stack/datalink/BACnetDataLinkLayer.h"
#include "stack/datalink/mstp/BACnetDataLinkMSTP.h"
#include "stack/encoding/primitives/BACnetPrimitiveBitSTRING.h"
#include "stack/objects/ports/BACnetStackNetworkPortMSTP.h"
#include "stack/services/properties/BACnetReadPropertyACK.h"
#include "stack/transaction/BACnetStackSentConfirmedRequests.h"
#include "stack/types/AssignWhole.h"

namespace QVRBACnetStack {
namespace {

// In seconds
constexpr int64_t kPassInterval = 300;
constexpr int64_t kReidentificationInterval = 10;
constexpr int64_t kRetryDelay = 1;

constexpr uint32_t kAnyDevice = BACnetObjectIdentifier::kNoInstance;

BACnetStackSentConfirmedRequests& SentRequestsOf(const SubordinateDiscovery::Context& context) {
  return context.stack.GetDatabase().GetSentConfirmedRequests();
}

template <class Primitive>
std::optional<uint32_t> NumberIn(const BACnetAbstractSyntaxType& value) {
  const auto* number = value.GetAs<Primitive>();
  return number ? std::optional(number->GetValue()) : std::nullopt;
}

}  // namespace

bool SubordinateDiscovery::Step(const Context& context, bool mayInitiate) {
  bool worked = GuardClock(context);
  if (context.port.TakeDiscoveryRestartRequest()) {
    Restart(context);
    worked = true;
  }

  if (outstanding_) {
    if (!SentRequestsOf(context).DropInternalTimeout(probe_.request)) return worked;
    outstanding_ = false;
    // A device that may not initiate sent no retries, so the silence proves nothing.
    probe_.outcome = mayInitiate ? Outcome::silence : Outcome::none;
  }
  if (probe_.outcome != Outcome::none) {
    HandleResult(context);
    probe_.outcome = Outcome::none;
    worked = true;
  }

  if (context.now < nextRequest_ || !mayInitiate) return worked;
  if (!RunReidentification(context) && !RunCollection(context) && !RunCheckPass(context)) RunSweep(context);
  return worked || outstanding_;
}

// A clock that went back postpones nothing. A request would wait for it to catch up, and so is made again.
bool SubordinateDiscovery::GuardClock(const Context& context) {
  const int64_t now = context.now;
  pass_.nextPass = std::min(pass_.nextPass, now + kPassInterval);
  sweep_.nextSweep = std::min(sweep_.nextSweep, now + kPassInterval);
  nextRequest_ = std::min(nextRequest_, now + kRetryDelay);
  reidentification_.nextCheck = std::min(reidentification_.nextCheck, now + kReidentificationInterval);
  if (!outstanding_ || now >= probe_.sentAt) return false;

  CancelRequest(SentRequestsOf(context));
  if (probe_.task == Task::reidentify) reidentification_.pending = true;
  if (probe_.task == Task::sweep) sweep_.nextMac = std::min(sweep_.nextMac, probe_.asked.mac);
  if (probe_.task == Task::check && pass_.index > 0) --pass_.index;
  return true;
}

void SubordinateDiscovery::Restart(const Context& context) {
  pass_ = {.nextPass = context.now};
  sweep_ = {.nextSweep = context.now};
  nextRequest_ = context.now;
  collection_.next.reset();
  reidentification_.pending = false;
  context.port.MarkCachedIAmsStale();
}

// Requests and answers

bool SubordinateDiscovery::SendProbe(const Context& context, Task task, Subordinate asked, PropertyId property) {
  const PeerFields station{asked.GetMacOctets(), context.networkPortInstance, kLocalNetwork, {}};
  const PropertyArrays properties(ReadPropertyElement{ObjectType::device, asked.deviceInstance, property});
  const SentRequest request = context.stack.SendReadProperty(ConfirmedService::readProperty, station, properties);
  outstanding_ = request && SentRequestsOf(context).MarkInternal(*request);
  if (outstanding_) {
    probe_ = {.task = task, .asked = asked, .property = property, .request = *request, .sentAt = context.now};
  } else {
    nextRequest_ = context.now + kRetryDelay;
  }
  return outstanding_;
}

void SubordinateDiscovery::CancelRequest(BACnetStackSentConfirmedRequests& sentRequests) {
  if (!std::exchange(outstanding_, false)) return;
  sentRequests.RemoveRequest(probe_.request);
  sentRequests.DropInternalTimeout(probe_.request);
}

void SubordinateDiscovery::NoteProbeFailed() {
  outstanding_ = false;
  probe_.outcome = Outcome::failed;
}

void SubordinateDiscovery::HandleReadPropertyAck(const BACnetPDU& answer) {
  NoteProbeFailed();  // unless the answer fits the request
  const auto* pdu = answer.As<BACnetComplexACKPDU>();
  const auto* ack = pdu ? pdu->GetServiceAckAs<BACnetReadPropertyACK>() : nullptr;
  if (!ack || !ack->GetPropertyValue() || ack->GetPropertyIdentifier() != probe_.property) return;
  const BACnetObjectIdentifier object = ack->GetObjectIdentifier();
  if (object.GetObjectType() != ObjectType::device) return;
  if (probe_.asked.deviceInstance != kAnyDevice && object.GetInstance() != probe_.asked.deviceInstance) return;

  const BACnetAbstractSyntaxType& value = *ack->GetPropertyValue();
  if (probe_.property == PropertyId::protocolServicesSupported) {
    const auto* services = value.GetAs<BACnetPrimitiveBitSTRING>();
    if (!services) return;
    const bool executesWhoIs = services->GetBit(static_cast<size_t>(ServicesSupported::whoIs));
    probe_.outcome = executesWhoIs ? Outcome::executesWhoIs : Outcome::isSubordinate;
    probe_.answeredInstance = object.GetInstance();
    return;
  }
  const auto number = probe_.property == PropertyId::segmentationSupported ? NumberIn<BACnetPrimitiveENUM>(value)
                                                                           : NumberIn<BACnetPrimitiveUINT>(value);
  if (!number) return;
  probe_.outcome = Outcome::value;
  probe_.answeredValue = *number;
}

void SubordinateDiscovery::HandleResult(const Context& context) {
  switch (probe_.task) {
    case Task::reidentify:
      return HandleReidentification(context);
    case Task::collect:
      return HandleCollection(context);
    case Task::check:
      return HandleCheck(context);
    case Task::sweep:
      return BindDiscoveredSubordinate(context);
  }
}

// Who has a bound MAC now? Asked after an I-Am from it, or when its subordinate refused a check.

bool SubordinateDiscovery::RunReidentification(const Context& context) {
  if (!reidentification_.pending && context.now >= reidentification_.nextCheck) {
    if (const auto heard = context.port.TakeHeardIAm()) {
      reidentification_ = {.pending = true,
                           .bound = heard->bound,
                           .heardIAm = heard->iAm,
                           .nextCheck = context.now + kReidentificationInterval};
    }
  }
  if (!reidentification_.pending) return false;
  reidentification_.pending = !SendProbe(context, Task::reidentify, {kAnyDevice, reidentification_.bound.mac},
                                         PropertyId::protocolServicesSupported);
  return true;
}

void SubordinateDiscovery::HandleReidentification(const Context& context) {
  if (probe_.outcome != Outcome::executesWhoIs && probe_.outcome != Outcome::isSubordinate) return;
  const Subordinate bound = reidentification_.bound;
  if (probe_.answeredInstance == kAnyDevice || probe_.answeredInstance == bound.deviceInstance) return;

  context.port.RemoveSubordinateAddressBinding(bound);
  const std::optional<BACnetIAmRequest>& heard = reidentification_.heardIAm;
  if (heard && heard->GetIAmDeviceIdentifier() == probe_.answeredInstance) {
    context.port.ForwardSubordinateIAm(bound.mac, *heard, context.now);
  }
  BindDiscoveredSubordinate(context);
}

// The three properties that make an I-Am

void SubordinateDiscovery::StartCollection(const Context& context, Subordinate subordinate) {
  if (!context.port.HasSubordinateAddressBinding(subordinate) || context.port.IsCachedIAmFresh(subordinate)) return;
  collection_ = {.next = PropertyId::maxApduLengthAccepted, .subordinate = subordinate};
}

bool SubordinateDiscovery::RunCollection(const Context& context) {
  if (collection_.next && !context.port.HasSubordinateAddressBinding(collection_.subordinate)) collection_.next.reset();
  if (!collection_.next) return false;
  SendProbe(context, Task::collect, collection_.subordinate, *collection_.next);
  return true;
}

void SubordinateDiscovery::HandleCollection(const Context& context) {
  const std::optional<PropertyId> read = std::exchange(collection_.next, {});
  const Subordinate subordinate = collection_.subordinate;
  if (probe_.outcome == Outcome::silence) context.port.RemoveSubordinateAddressBinding(subordinate);
  if (probe_.outcome != Outcome::value) return;

  const uint32_t value = probe_.answeredValue;
  if (read == PropertyId::maxApduLengthAccepted) {
    collection_.maxApduLength = value;
    collection_.next = PropertyId::segmentationSupported;
  } else if (read == PropertyId::segmentationSupported && Segmentation{value} <= Segmentation::noSegmentation) {
    collection_.segmentation = Segmentation{value};
    collection_.next = PropertyId::vendorIdentifier;
  } else if (read == PropertyId::vendorIdentifier && value <= UINT16_MAX) {
    const BACnetIAmRequest iAm(subordinate.deviceInstance, collection_.maxApduLength, collection_.segmentation, value);
    if (iAm.IsValid()) context.port.CacheSubordinateIAm(subordinate.mac, iAm, context.now);
  }
}

// Checking the bindings

void SubordinateDiscovery::StartCheckPass(const Context& context) {
  BACnetStackNetworkPortMSTP& port = context.port;
  port.AnnounceCachedIAms(context.now);
  pass_.index = 0;
  // A binding whose copy memory could not hold would have no MAC to probe: the pass waits for memory instead.
  pass_.running = CopyWhole(pass_.bindings, port.GetSubordinateAddressBindings());
  for (const BACnetAddressBinding& manual : port.GetManualSubordinateAddressBindings()) {
    if (!pass_.running) break;
    if (port.IsValidSubordinateBinding(manual) && !port.HasSubordinateAddressBinding(Subordinate::Of(manual))) {
      pass_.running = AppendWhole(pass_.bindings, manual);
    }
  }
  if (!pass_.running) Log().Error("Out of memory");
}

bool SubordinateDiscovery::RunCheckPass(const Context& context) {
  if (!pass_.running && context.now >= pass_.nextPass) StartCheckPass(context);
  if (!pass_.running) return false;

  BACnetStackNetworkPortMSTP& port = context.port;
  for (; pass_.index < pass_.bindings.size(); ++pass_.index) {
    const Subordinate subordinate = Subordinate::Of(pass_.bindings[pass_.index]);
    const bool isManual = port.IsManualSubordinateAddressBinding(subordinate);
    if (!isManual && !port.HasSubordinateAddressBinding(subordinate)) continue;
    if (!isManual && !port.GetAutoSubordinateDiscovery()) {
      port.RemoveSubordinateAddressBinding(subordinate);
      continue;
    }
    if (SendProbe(context, Task::check, subordinate, PropertyId::protocolServicesSupported)) {
      bindingUnderCheck_ = pass_.bindings[pass_.index++];
    }
    return true;
  }
  pass_ = {.nextPass = context.now + kPassInterval};
  return false;
}

void SubordinateDiscovery::HandleCheck(const Context& context) {
  BACnetStackNetworkPortMSTP& port = context.port;
  const Subordinate subordinate = probe_.asked;
  switch (probe_.outcome) {
    case Outcome::silence:
      return port.RemoveSubordinateAddressBinding(subordinate);
    case Outcome::executesWhoIs:
      return port.ForgetSubordinate(subordinate, context.now);
    case Outcome::isSubordinate:
      if (port.IsManualSubordinateAddressBinding(subordinate))
        port.AddManualSubordinateAddressBinding(bindingUnderCheck_);
      return StartCollection(context, subordinate);
    default:
      if (!port.HasSubordinateAddressBinding(subordinate)) return;
      reidentification_ = {.pending = true, .bound = subordinate, .nextCheck = reidentification_.nextCheck};
  }
}

// Sweeping the MACs

void SubordinateDiscovery::RunSweep(const Context& context) {
  if (!context.port.GetAutoSubordinateDiscovery()) {
    sweep_.nextMac = 0;
    return;
  }
  if (context.now < sweep_.nextSweep) return;

  if (sweep_.nextMac == 0) {
    const auto* link = context.stack.GetDataLinkLayer().FindMstpDataLinkForNetworkPort(context.networkPortInstance);
    sweep_.ownMac = link ? link->ReadMacFromHost() : std::nullopt;
  }
  if (sweep_.nextMac == sweep_.ownMac && sweep_.nextMac != kMstpBroadcastMac) ++sweep_.nextMac;
  if (sweep_.nextMac == kMstpBroadcastMac) {
    sweep_ = {.nextSweep = context.now + kPassInterval};
  } else if (SendProbe(context, Task::sweep, {kAnyDevice, sweep_.nextMac}, PropertyId::protocolServicesSupported)) {
    ++sweep_.nextMac;
  }
}

void SubordinateDiscovery::BindDiscoveredSubordinate(const Context& context) {
  BACnetStackNetworkPortMSTP& port = context.port;
  const Subordinate found{probe_.answeredInstance, probe_.asked.mac};
  if (probe_.outcome != Outcome::isSubordinate || found.deviceInstance == kAnyDevice) return;
  if (!port.GetAutoSubordinateDiscovery() || port.HasSubordinateAddressBinding(found)) return;
  port.AddSubordinateAddressBinding({found.deviceInstance, kLocalNetwork, found.GetMacOctets()});
  StartCollection(context, found);
}

}  // namespace QVRBACnetStack
