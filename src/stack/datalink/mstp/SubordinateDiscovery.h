#pragma once

#include "stack/services/discovery/BACnetIAmRequest.h"
#include "stack/transaction/PeerKeys.h"
#include "stack/types/addressing/BACnetAddressBinding.h"
#include "stack/types/addressing/Subordinate.h"

namespace QVRBACnetStack {

class BACnetInterface;
class BACnetPDU;
class BACnetStackNetworkPortMSTP;
class BACnetStackSentConfirmedRequests;

// Finds the subordinates of one MS/TP port, and keeps their bindings and I-Ams true, with one ReadProperty at a time.
// Four tasks take turns, the first before the last: asking who now has a MAC, reading what makes a subordinate's I-Am,
// checking the bindings, and sweeping the MACs.
class SubordinateDiscovery {
 public:
  // Where and when a step runs.
  struct Context {
    BACnetInterface& stack;
    BACnetStackNetworkPortMSTP& port;
    uint32_t networkPortInstance;
    int64_t now;
  };

  // Once a tick. True when it did any work.
  bool Step(const Context& context, bool mayInitiate);
  void CancelRequest(BACnetStackSentConfirmedRequests& sentRequests);

  bool IsPendingProbe(const SentConfirmedRequestKey& request) const {
    return outstanding_ && probe_.request == request;
  }
  // The answer is acted on in the next step.
  void HandleReadPropertyAck(const BACnetPDU& answer);
  void NoteProbeFailed();

 private:
  enum class Task : uint8_t { reidentify, collect, check, sweep };
  enum class Outcome : uint8_t { none, executesWhoIs, isSubordinate, value, failed, silence };

  // The last request, and what came of it.
  struct Probe {
    Task task = Task::sweep;
    Subordinate asked = {};  // with the wildcard instance, whichever device has the MAC
    PropertyId property = {};
    SentConfirmedRequestKey request = {};
    int64_t sentAt = 0;
    Outcome outcome = Outcome::none;
    uint32_t answeredInstance = 0;
    uint32_t answeredValue = 0;
  };

  struct Reidentification {
    bool pending = false;
    Subordinate bound = {};
    std::optional<BACnetIAmRequest> heardIAm = {};
    int64_t nextCheck = 0;
  };

  struct Collection {
    std::optional<PropertyId> next = {};  // none while idle
    Subordinate subordinate = {};
    uint32_t maxApduLength = 0;
    Segmentation segmentation = {};
  };

  struct CheckPass {
    bool running = false;
    std::vector<BACnetAddressBinding> bindings = {};
    size_t index = 0;
    int64_t nextPass = 0;
  };

  struct Sweep {
    uint8_t nextMac = 0;
    std::optional<uint8_t> ownMac = {};
    int64_t nextSweep = 0;
  };

  bool GuardClock(const Context& context);
  void Restart(const Context& context);
  bool SendProbe(const Context& context, Task task, Subordinate asked, PropertyId property);

  // Each answers true when the turn was its own.
  bool RunReidentification(const Context& context);
  bool RunCollection(const Context& context);
  bool RunCheckPass(const Context& context);
  void RunSweep(const Context& context);
  void StartCheckPass(const Context& context);

  void HandleResult(const Context& context);
  void HandleReidentification(const Context& context);
  void HandleCollection(const Context& context);
  void HandleCheck(const Context& context);
  void BindDiscoveredSubordinate(const Context& context);
  void StartCollection(const Context& context, Subordinate subordinate);

  Probe probe_;
  bool outstanding_ = false;
  int64_t nextRequest_ = 0;
  Reidentification reidentification_;
  Collection collection_;
  CheckPass pass_;
  BACnetAddressBinding bindingUnderCheck_;
  Sweep sweep_;
};

}  // namespace QVRBACnetStack
