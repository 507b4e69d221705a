/*
 * Serves the subordinate proxy properties of an MS/TP port and keeps the lists behind them.
 * Property writes change the manual list, while the list of bound subordinates is filled and
 * emptied through its own calls; neither list follows the other by itself. Each bound subordinate
 * can have one cached I-Am, found by the pair of device and MAC, and the attached proxy table is
 * told of the same changes. A binding has to be there before its I-Am is cached, and taking it
 * away also takes the I-Am and the table entry. Without an attached table the port's own lists
 * work just the same.
 */
#include "stack/objects/ports/BACnetStackNetworkPortMSTP.h"

#include "stack/network/proxy/BACnetStackDeviceAddressProxyTable.h"
#include "stack/objects/ports/PortAnswers.h"
#include "stack/types/AssignWhole.h"

namespace QVRBACnetStack {
namespace {

using Port = BACnetStackNetworkPortMSTP;
using Bindings = Port::Bindings;

// Compares whole bindings through IsEqual, while Names below compares only what Subordinate::Of
// takes from each one. Writes and removals by an operator need the first, lookups by device and
// MAC the second.
Bindings::const_iterator FindEqual(const Bindings& bindings, const BACnetAddressBinding& binding) {
  return std::ranges::find_if(bindings, [&](const BACnetAddressBinding& listed) { return listed.IsEqual(binding); });
}

bool Names(const Bindings& bindings, Subordinate subordinate) {
  return std::ranges::count(bindings, subordinate, Subordinate::Of) != 0;
}

Failed OutOfMemory(BACnetStackErrorContainer& error, const char* what, const LogSite& site = {}) {
  return Error({error, site}, ErrorClass::resources, ErrorCode::outOfMemory, "Out of memory building a %s", what);
}

}  // namespace

static PropertyResult AnswerFlag(const PropertyRead& read, bool flag) {
  if (read.value.Emplace<BACnetPrimitiveBOOL>(flag)) return PropertyResult::served;
  return OutOfMemory(read.error, "subordinate proxy Boolean");
}

static PropertyResult AnswerBindings(const PropertyRead& read, const Bindings& bindings) {
  for (const BACnetAddressBinding& binding : bindings) {
    if (!read.value.Emplace<BACnetAddressBinding>(binding)) {
      return OutOfMemory(read.error, "subordinate address binding list");
    }
  }
  // An empty list is an answer too: the loop then adds nothing, and the value still has to be
  // marked valid.
  read.value.SetValid(true);
  return PropertyResult::served;
}

namespace {

// The answer counts elements from 1.
PropertyResult RefuseElement(const PropertyWrite& elements, size_t index, ErrorClass errorClass, ErrorCode code) {
  elements.error.SetChangeListError(errorClass, code, static_cast<uint32_t>(index + 1));
  return PropertyResult::failed;
}

}  // namespace

// Properties

PropertyResult Port::GetNetworkPortProperty(const PropertyRead& read) const {
  const ReportingScope scope;  // the answers of its flags and lists are this read's
  switch (read.property) {
    case PropertyId::autoSubordinateDiscovery:
      return AnswerFlag(read, autoDiscovery_);
    case PropertyId::manualSubordinateAddressBinding:
      return AnswerBindings(read, manualBindings_);
    case PropertyId::subordinateAddressBinding:
      return AnswerBindings(read, bindings_);
    case PropertyId::subordinateProxyEnable:
      return AnswerFlag(read, proxyEnabled_);
    default:
      return BACnetStackNetworkPortBase::GetNetworkPortProperty(read);
  }
}

PropertyResult Port::SetNetworkPortProperty(const PropertyWrite& write) {
  const ReportingScope scope;  // the checks of the written bindings are this write's
  // The order of these checks matters. Once other properties and both lists are out of the way,
  // whatever is left is taken for a Boolean, and the last branch treats all but
  // subordinateProxyEnable as the discovery flag.
  if (!IsSubordinateProxyProperty(write.property)) return BACnetStackNetworkPortBase::SetNetworkPortProperty(write);
  if (write.property == PropertyId::subordinateAddressBinding) return write.Refuse(ErrorCode::writeAccessDenied);
  if (write.property == PropertyId::manualSubordinateAddressBinding) return WriteManualBindings(write);

  const auto* flag = write.value.GetAs<BACnetPrimitiveBOOL>();
  if (!flag) return write.Refuse(ErrorCode::invalidDataType);
  if (write.property == PropertyId::subordinateProxyEnable) {
    SetSubordinateProxyEnable(flag->GetValue());
  } else {
    SetAutoSubordinateDiscovery(flag->GetValue());
  }
  return PropertyResult::served;
}

PropertyResult Port::RemoveListElements(const ObjectContext&, const PropertyWrite& elements) {
  if (elements.property != PropertyId::manualSubordinateAddressBinding) return PropertyResult::declined;
  return RemoveManualBindings(elements);
}

// Switching on only sets the flag. Switching off also drops the bindings with their I-Ams and
// table entries, a restart request not yet taken and a heard I-Am not yet taken, so that nothing
// old turns up when the proxy is enabled again. The manual list and the discovery flag stay.
void Port::SetSubordinateProxyEnable(bool enable) {
  if (enable && !proxyCapable_) return;
  proxyEnabled_ = enable;
  if (enable) return;
  ClearSubordinateBindings();
  discoveryRestartRequested_ = false;
  heardIAm_.reset();
}

void Port::DetachAddressProxyTable() {
  // Must come before the pointer is cleared: each removal also takes the subordinate's entry out
  // of the table, which it can reach only while the table is attached.
  ClearSubordinateBindings();
  proxyTable_ = nullptr;
}

// Manual_Subordinate_Address_Binding

bool Port::IsValidSubordinateBinding(const BACnetAddressBinding& binding) const {
  if (!binding.IsValid() || binding.GetDeviceIdentifier().GetInstance() == BACnetObjectIdentifier::kNoInstance) {
    return false;
  }
  const uint16_t network = binding.GetDeviceAddress().GetNetworkNumber();
  const Octets mac = binding.GetDeviceAddress().GetMacAddress();
  // The local network number and both of the port's own numbers count as this network. The MAC's
  // length is tested before its first octet is read, since an empty MAC has none.
  return (network == kLocalNetwork || network == GetNetworkNumber() || network == GetEffectiveNetworkNumber()) &&
         mac.size() == kMstpMacLength && mac.front() != kMstpBroadcastMac;
}

bool Port::IsAcceptableManualBinding(const BACnetAddressBinding& binding) const {
  // The exception needs an equal binding in the present list, so an entry that was altered in any
  // way IsEqual sees is judged as a new one.
  return IsValidSubordinateBinding(binding) || FindEqual(manualBindings_, binding) != manualBindings_.end();
}

bool Port::IsManualSubordinateAddressBinding(Subordinate subordinate) const {
  return Names(manualBindings_, subordinate);
}

// Builds the new list aside and swaps it in at the end, so a refused element leaves the old list
// whole. The old list is also what IsAcceptableManualBinding looks into during the loop. A write
// without elements empties the list.
PropertyResult Port::WriteManualBindings(const PropertyWrite& write) {
  Bindings written;
  for (size_t index = 0; index < write.value.GetSize(); ++index) {
    const auto* binding = write.value.GetAs<BACnetAddressBinding>(index);
    if (!binding) {
      return Error(write.error, ErrorClass::property, ErrorCode::invalidDataType,
                   "Manual_Subordinate_Address_Binding element [%zu] is not a BACnetAddressBinding", index);
    }
    if (!IsAcceptableManualBinding(*binding)) {
      return Error(write.error, ErrorClass::property, ErrorCode::valueOutOfRange,
                   "Manual_Subordinate_Address_Binding element [%zu] does not name a subordinate on this port", index);
    }
    // Duplicates are dropped before the limit is tested: 33 elements of which two are equal give
    // 32 entries and pass, while 33 different ones fail at the last.
    if (FindEqual(written, *binding) != written.end()) continue;
    if (written.size() == kMaxBindings) {
      return Error(write.error, ErrorClass::resources, ErrorCode::noSpaceToAddListElement,
                   "Manual_Subordinate_Address_Binding write would exceed the maximum of %u entries", kMaxBindings);
    }
    if (!AppendWhole(written, *binding)) {
      return OutOfMemory(write.error, "subordinate address binding list");
    }
  }
  manualBindings_ = std::move(written);
  return PropertyResult::served;
}

// Nothing is removed unless every element is found.
PropertyResult Port::RemoveManualBindings(const PropertyWrite& elements) {
  const size_t count = elements.value.GetSize();
  // All types are checked before any lookup. If the first element is not listed and the second has
  // the wrong type, the answer therefore names element 2 with invalidDataType.
  for (size_t index = 0; index < count; ++index) {
    if (elements.value.GetAs<BACnetAddressBinding>(index)) continue;
    return RefuseElement(elements, index, ErrorClass::property, ErrorCode::invalidDataType);
  }

  Bindings kept;
  if (!CopyWhole(kept, manualBindings_)) return OutOfMemory(elements.error, "subordinate address binding list");
  for (size_t index = 0; index < count; ++index) {
    // The lookup runs on the shrinking copy, so a binding given twice is found the first time and
    // refused as not found the second time. The pointer cannot be null here, as the first pass has
    // seen every element.
    const auto match = FindEqual(kept, *elements.value.GetAs<BACnetAddressBinding>(index));
    if (match == kept.end())
      return RefuseElement(elements, index, ErrorClass::services, ErrorCode::listElementNotFound);
    kept.erase(match);
  }
  manualBindings_ = std::move(kept);
  return PropertyResult::served;
}

// Subordinate_Address_Binding

bool Port::HasSubordinateAddressBinding(Subordinate subordinate) const { return Names(bindings_, subordinate); }

bool Port::AddSubordinateAddressBinding(const BACnetAddressBinding& binding) {
  if (!IsValidSubordinateBinding(binding)) return false;
  // A subordinate that is bound already counts as added, even in a full list. Its entry stays as
  // it is and keeps its place in the order of age.
  if (HasSubordinateAddressBinding(Subordinate::Of(binding))) return true;
  if (bindings_.size() >= kMaxBindings) {
    return Log().Error("Subordinate_Address_Binding is full at %u entries", kMaxBindings);
  }
  return AppendWhole(bindings_, binding);
}

// Makes room only when the list is full and the new binding would really be added; otherwise a
// discovered subordinate would be lost for nothing. The search starts at the oldest entry and
// passes over those in the manual list. If all 32 are manual, nothing is removed and the call
// below refuses the new one. The manual list itself is not changed here.
bool Port::AddManualSubordinateAddressBinding(const BACnetAddressBinding& binding) {
  if (bindings_.size() >= kMaxBindings && IsValidSubordinateBinding(binding) &&
      !HasSubordinateAddressBinding(Subordinate::Of(binding))) {
    const auto discovered = std::ranges::find_if_not(
        bindings_, [&](Subordinate bound) { return IsManualSubordinateAddressBinding(bound); }, Subordinate::Of);
    if (discovered != bindings_.end()) RemoveSubordinateAddressBinding(Subordinate::Of(*discovered));
  }
  return AddSubordinateAddressBinding(binding);
}

// The one place where a binding leaves the list, so that the list, the cached I-Ams and the proxy
// table stay in step. A subordinate that is not bound does no harm in the list or the cache.
void Port::RemoveSubordinateAddressBinding(Subordinate subordinate) {
  std::erase_if(bindings_,
                [&](const BACnetAddressBinding& binding) { return Subordinate::Of(binding) == subordinate; });
  RemoveCachedIAm(subordinate);
  if (proxyTable_) proxyTable_->RemoveSubordinateEntry(subordinate.deviceInstance, subordinate.mac);
}

void Port::ForgetSubordinate(Subordinate subordinate, int64_t now) {
  // Comes before the removal, which asks the table to remove the subordinate's entry: the table
  // has to hear of the release first if it is to keep the device.
  if (proxyTable_) proxyTable_->ReleaseSubordinateEntry(subordinate.deviceInstance, subordinate.mac, now);
  RemoveSubordinateAddressBinding(subordinate);
}

void Port::ClearSubordinateBindings() {
  while (!bindings_.empty()) RemoveSubordinateAddressBinding(Subordinate::Of(bindings_.back()));
}

// Their I-Ams

const Port::CachedIAm* Port::FindCachedIAm(Subordinate subordinate) const {
  const auto cached = std::ranges::find(cachedIAms_, subordinate, &CachedIAm::subordinate);
  return cached == cachedIAms_.end() ? nullptr : &*cached;
}

void Port::RemoveCachedIAm(Subordinate subordinate) {
  std::erase_if(cachedIAms_, [&](const CachedIAm& cached) { return cached.subordinate == subordinate; });
}

// The old I-Am goes first, which keeps at most one for each subordinate, and the new one starts
// out fresh. If memory runs out, the subordinate stays bound without an I-Am, and IsCachedIAmFresh
// answers false for it.
void Port::CacheSubordinateIAm(uint8_t mac, const BACnetIAmRequest& iAm, int64_t now) {
  const Subordinate subordinate{iAm.GetIAmDeviceIdentifier(), mac};
  if (!HasSubordinateAddressBinding(subordinate)) return;
  RemoveCachedIAm(subordinate);
  if (!TryAllocate([&] { cachedIAms_.push_back({subordinate, iAm}); })) return;
  if (proxyTable_) proxyTable_->SetSubordinateEntry(GetNetworkNumber(), mac, iAm, now);
}

const BACnetIAmRequest* Port::GetSubordinateIAm(Subordinate subordinate) const {
  const CachedIAm* cached = FindCachedIAm(subordinate);
  return cached ? &cached->iAm : nullptr;
}

bool Port::IsCachedIAmFresh(Subordinate subordinate) const {
  const CachedIAm* cached = FindCachedIAm(subordinate);
  return cached && !cached->stale;
}

// Nothing resets the mark on an entry; CacheSubordinateIAm replaces the whole entry with a fresh
// one.
void Port::MarkCachedIAmsStale() {
  for (CachedIAm& cached : cachedIAms_) cached.stale = true;
}

// Sends every cached I-Am to the table again, stale ones included, under the port's present
// network number.
void Port::AnnounceCachedIAms(int64_t now) {
  if (!proxyTable_) return;
  for (const CachedIAm& cached : cachedIAms_) {
    proxyTable_->SetSubordinateEntry(GetNetworkNumber(), cached.subordinate.mac, cached.iAm, now);
  }
}

void Port::ForwardSubordinateIAm(uint8_t mac, const BACnetIAmRequest& iAm, int64_t now) {
  // The address is a one-octet view of this call's own parameter, and so is good only until the
  // call returns.
  if (proxyTable_) proxyTable_->LearnFromIAm(GetNetworkNumber(), {&mac, kMstpMacLength}, iAm, now);
}

// There is room for one heard I-Am: a later one replaces one that was not taken yet. The device it
// names is not compared with the bound one here.
void Port::StoreHeardIAm(Subordinate bound, const BACnetIAmRequest& iAm) {
  if (!HasSubordinateAddressBinding(bound)) return;
  // Memory that runs out leaves the I-Am unheard, as one that never came.
  std::optional<HeardIAm> heard;
  if (TryAllocate([&] { heard.emplace(HeardIAm{bound, iAm}); })) heardIAm_ = std::move(heard);
}

}  // namespace QVRBACnetStack
