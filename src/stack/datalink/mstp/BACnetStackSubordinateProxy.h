#pragma once

#include <map>

#include "stack/datalink/mstp/SubordinateDiscovery.h"
#include "stack/transaction/ClientTransactions.h"

namespace QVRBACnetStack {

class BACnetDatabase;
class BACnetDBDevice;
class BACnetDataLinkMSTP;
class BACnetWhoIsRequest;
struct BACnetStackCallbacks;

// Stands in for the subordinates of every MS/TP port that asks for it: it has them found, and answers a Who-Is that
// is heard on their own segment. Such an I-Am must bear the subordinate's MAC, which only a link in byte mode can do.
class BACnetStackSubordinateProxy final : public ClientProcedure {
 public:
  static constexpr unsigned kMaxQueuedIAms = 64;

  // Who sent a Who-Is.
  struct Requester {
    uint8_t mac = 0;  // of the station itself, or of the router that brought it
    uint16_t network = kLocalNetwork;
    SourceAddress address = {};  // empty for a station on the segment

    bool operator==(const Requester&) const = default;
  };

  // Once a tick, before any other procedure collects its timeouts. True when it did any work.
  bool Loop(BACnetInterface& stack);
  void NoteWhoIsOnPort(BACnetDatabase& database, uint32_t networkPortInstance, const BACnetWhoIsRequest& whoIs,
                       const Requester& requester, int64_t now);

  bool OwnsRequest(const SentConfirmedRequestKey& request) const override;
  void TakeAnswer(const SentConfirmedRequestKey& request, const BACnetPDU& answer) override;
  void TakeOwnAbort(const SentConfirmedRequestKey& request, AbortReason reason) override;

 private:
  struct PortKey {
    uint32_t deviceInstance;
    uint32_t networkPortInstance;

    auto operator<=>(const PortKey&) const = default;
  };

  struct QueuedIAm {
    Subordinate subordinate;
    Requester requester;
    int64_t queuedAt;
  };

  struct PortState {
    SubordinateDiscovery discovery;
    std::vector<QueuedIAm> iAms;  // oldest first
  };

  void AddStatesForNewPorts(BACnetDatabase& database);
  static void QueueIAm(std::vector<QueuedIAm>& queue, uint32_t networkPortInstance, const QueuedIAm& iAm);
  static bool SendNextLocalIAm(const SubordinateDiscovery::Context& context, BACnetDBDevice& device,
                               std::vector<QueuedIAm>& queue);
  static void SendIAm(BACnetDataLinkMSTP& link, const QueuedIAm& queued, const BACnetIAmRequest& iAm);

  std::map<PortKey, PortState> ports_;
};

}  // namespace QVRBACnetStack
