// The BVLL messages that carry a whole table.

#pragma once

#include <vector>

#include "stack/datalink/ipv4/BACnetBVLLBDTEntry.h"
#include "stack/datalink/ipv4/BACnetBVLLFDTEntry.h"
#include "stack/datalink/ipv4/bvll/BACnetBVLLBase.h"
#include "stack/log/BACnetStackLog.h"

namespace QVRBACnetStack {

// | header | entry (10) | entry (10) | ...
template <class Entry>
class BvllTableMessage : public BACnetBVLLBase {
 public:
  std::span<const Entry> GetEntries() const { return entries_; }
  bool GetElements(RenderElementList& elements) const override;

 protected:
  using BACnetBVLLBase::BACnetBVLLBase;

  // False, and no change, for an empty list. Its lines are those of the setter that the message class offers.
  bool SetEntries(std::span<const Entry> entries, LogSite site = {});

 private:
  bool DecodeBody(OctetReader& reader, BACnetStackErrorContainer& error) override;
  bool EncodeBody(OctetWriter& writer, BACnetStackErrorContainer& error) const override;

  std::vector<Entry> entries_;
};

extern template class BvllTableMessage<BACnetBVLLBDTEntry>;
extern template class BvllTableMessage<BACnetBVLLFDTEntry>;

class BACnetWriteBroadcastDistributionTable final
    : public BvllMessage<BACnetWriteBroadcastDistributionTable, BvllFunction::writeBroadcastDistributionTable,
                         BvllTableMessage<BACnetBVLLBDTEntry>> {};

class BACnetReadBroadcastDistributionTableAck final
    : public BvllMessage<BACnetReadBroadcastDistributionTableAck, BvllFunction::readBroadcastDistributionTableAck,
                         BvllTableMessage<BACnetBVLLBDTEntry>> {
 public:
  bool SetBDTEntries(std::span<const BACnetBVLLBDTEntry> entries) { return SetEntries(entries); }
};

class BACnetReadForeignDeviceTableAck final
    : public BvllMessage<BACnetReadForeignDeviceTableAck, BvllFunction::readForeignDeviceTableAck,
                         BvllTableMessage<BACnetBVLLFDTEntry>> {
 public:
  bool SetFDTEntries(std::span<const BACnetBVLLFDTEntry> entries) { return SetEntries(entries); }
};

}  // namespace QVRBACnetStack
