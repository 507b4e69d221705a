#pragma once

#include <map>

#include "stack/datalink/sc/BACnetSCCommon.h"

namespace QVRBACnetStack {

// Where other nodes accept direct connections, and whom we have asked in vain (Annex AB.4.1).
class AddressResolutionTable {
 public:
  static constexpr size_t kCapacity = 64;  // of the answers, and of the questions
  static constexpr uint64_t kAnswerWaitSeconds = 10;

  // The answers. The one stored or used least recently makes room for a new one. This and RecordPendingResolution may
  // throw std::bad_alloc, which leaves the table as it was.

  void StoreResolvedUri(const BACnetSCVmac& vmac, std::string_view uri);
  // Empty for none. It stays valid until the table changes.
  std::string_view GetResolvedUri(const BACnetSCVmac& vmac);
  void ForgetResolvedUri(std::string_view uri);

  // The questions. Where a request is given up, the result is its message ID.

  std::optional<uint16_t> GiveUpOverdueRequest(const BACnetSCVmac& vmac, uint64_t now);
  // No request is in flight, and the wait after the last failure is over.
  bool MayAsk(const BACnetSCVmac& vmac, uint64_t now) const;
  std::optional<uint16_t> RecordPendingResolution(const BACnetSCVmac& vmac, uint16_t messageId, uint64_t now);
  // Each failure doubles the wait.
  void MarkResolutionFailed(const BACnetSCVmac& vmac);
  void ForgetPendingResolutions() { pending_.clear(); }

  void ClearAddressResolution();

 private:
  struct Resolved {
    std::string uri;
    uint64_t useNumber = 0;
  };

  struct Pending {
    // A request time in the future means that the clock has gone back.
    bool IsBusy(uint64_t now) const { return outstanding || (requestTime <= now && now < backoffEnd); }

    bool outstanding = false;
    uint8_t failures = 0;
    uint16_t messageId = 0;
    uint64_t requestTime = 0;
    uint64_t backoffEnd = 0;
  };

  std::optional<uint16_t> EvictPendingResolution(uint64_t now, const Pending& spared);

  std::map<BACnetSCVmac, Resolved> resolved_;
  uint64_t useCounter_ = 0;
  std::map<BACnetSCVmac, Pending> pending_;
};

}  // namespace QVRBACnetStack
