/*
 * Keeps the admitted peers in one sequence, with three indexes by connection, VMAC and UUID that
 * hold positions in it, so a lookup needs no scan. Adding fills the sequence before the indexes,
 * and erasing undoes both, so they stay in step.
 */
#include "stack/datalink/sc/hub/PeerTable.h"

#include "stack/encoding/Allocation.h"

namespace QVRBACnetStack {
namespace {

// Packs the octets into one integer, first octet highest: 02-00-00-00-00-01 becomes
// 0x020000000001.
uint64_t KeyOf(const BACnetSCVmac& vmac) { return ReadBigEndian<uint64_t>(vmac); }

}  // namespace

template <class Index>
static BACnetSCHubFunctionPeer* Find(const Index& index, const typename Index::key_type& key) {
  const auto entry = index.find(key);
  return entry == index.end() ? nullptr : &*entry->second;
}

SCConnectionRecord BACnetSCHubFunctionPeer::ToRecord() const {
  return {.state = SCConnectionState::connected, .connectTime = connectTime, .peerVmac = vmac, .peerUuid = uuid};
}

bool PeerTable::Add(std::string_view connectionString, const SCNodeDescription& node,
                    const BACnetDateTime& connectTime) {
  Position position = peers_.end();
  const bool added = TryAllocate([&] {
    position = peers_.insert(peers_.end(), {std::string(connectionString), node.vmac, node.uuid, node.helloCapabilities,
                                            node.maximums, connectTime});
    // All three keys must be new, which UpsertPeer checks first: emplace leaves an existing entry
    // as it is.
    byConnection_.emplace(position->connectionString, position);
    byVmac_.emplace(KeyOf(node.vmac), position);
    byUuid_.emplace(node.uuid, position);
  });
  // Memory may run out between two indexes; erasing a key that was not yet entered does nothing.
  // If the insertion itself failed, position is still end() and there is nothing to undo.
  if (!added && position != peers_.end()) Erase(position);
  return added;
}

// The peer must be in the table, as at() throws otherwise; the reference dangles afterwards.
void PeerTable::Remove(const Peer& peer) { Erase(byConnection_.at(peer.connectionString)); }

void PeerTable::Erase(Position position) {
  byConnection_.erase(position->connectionString);
  byVmac_.erase(KeyOf(position->vmac));
  byUuid_.erase(position->uuid);
  // Last, because the index keys above are read from this entry.
  peers_.erase(position);
}

PeerTable::Peer* PeerTable::FindByConnection(std::string_view connectionString) const {
  return Find(byConnection_, connectionString);
}

PeerTable::Peer* PeerTable::FindByVmac(const BACnetSCVmac& vmac) const { return Find(byVmac_, KeyOf(vmac)); }

PeerTable::Peer* PeerTable::FindByUuid(const BACnetSCUuid& uuid) const { return Find(byUuid_, uuid); }

}  // namespace QVRBACnetStack
