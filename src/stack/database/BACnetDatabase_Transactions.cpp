/*
 * Picks the invoke id for a new confirmed request. Candidates come from the generator in the
 * shared ClientTransactions, and each is compared with the outstanding requests kept in the same
 * place, so that a reply can be matched to one request.
 */
#include "stack/database/BACnetDatabase.h"
#include "stack/network/BACnetNetworkParameters.h"
#include "stack/transaction/ClientTransactions.h"

namespace QVRBACnetStack {
namespace {

// One recipient can be on record under several keys: the key as given, the same key with an empty
// Via, and the internal peer address over IPv4. An id found under any of them is taken.
bool IsInUse(const BACnetStackSentConfirmedRequests& requests, uint8_t invokeId,
             const BACnetStackNetworkKey& recipient) {
  const BACnetStackNetworkKey coHosted(BACnetNetworkParameters::GetInternalPeerAddress(), DataLinkType::ipv4,
                                       recipient.GetNetworkNumber(), recipient.GetAddress());
  if (requests.IsRequestOutstanding({invokeId, recipient}) ||
      requests.IsRequestOutstanding({invokeId, recipient.Via({})}) ||
      requests.IsRequestOutstanding({invokeId, coHosted})) {
    return true;
  }
  // A BACnet/SC peer is the same over the hub and over a direct connection.
  return recipient.GetDataLinkType() == DataLinkType::sc && recipient.GetNetworkNumber() == kLocalNetwork &&
         requests.FindRequestToScVmac(invokeId, recipient.GetAddress());
}

}  // namespace

BACnetStackSentConfirmedRequests& BACnetDatabase::GetSentConfirmedRequests() { return transactions_->sentRequests; }

BACnetStackReceivedSegmentedResponses& BACnetDatabase::GetReceivedSegmentedResponses() {
  return transactions_->segmentedResponses;
}

std::optional<uint8_t> BACnetDatabase::GetInvokeId(const BACnetStackNetworkKey& recipient) {
  // Makes at most 256 attempts, as many as a uint8_t has values. The counter is a size_t because a
  // uint8_t would wrap from 255 to 0 and the loop would not end.
  for (size_t attempt = 0; attempt <= UINT8_MAX; ++attempt) {
    const std::optional<uint8_t> invokeId = transactions_->invokeIds.GetInvokeId(recipient);
    if (!invokeId) {
      Log().Error("Failed to get an invoke id");
      return std::nullopt;
    }
    if (!IsInUse(transactions_->sentRequests, *invokeId, recipient)) return invokeId;
  }
  Log().Error("No invoked Ids are available");
  return std::nullopt;
}

}  // namespace QVRBACnetStack
