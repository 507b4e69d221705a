#include "stack/types/properties/lists/BACnetAccessList.h"

#include "stack/encoding/codec/FieldWriter.h"
#include "stack/types/properties/BACnetReadAccessResult.h"
#include "stack/types/properties/BACnetReadAccessSpecification.h"
#include "stack/types/properties/lists/BACnetWriteAccessSpecification.h"

namespace QVRBACnetStack {

template <class Entry>
size_t BACnetAccessList<Entry>::Decode(Octets input, BACnetStackErrorContainer& error) {
  const FailureContext here(error, Log().InClass(typeid(*this), "Decode"));
  // Given no octets, the list keeps its entries, but is invalid.
  if (input.empty()) {
    this->SetValid(false);
    return Reject(here, RejectReason::other, "Invalid parameters");
  }
  Reset();

  FieldReader reader(input, error);
  size_t listed = 0;
  while (!reader.IsAtEnd()) {
    if (!DecodeEntry(reader, listed, here)) return this->Discard();
  }
  return reader.GetUsed();
}

template <class Entry>
size_t BACnetAccessList<Entry>::Encode(MutableOctets output, BACnetStackErrorContainer& error) const {
  const FailureContext here(error, Log().InClass(typeid(*this), "Encode"));
  if (output.empty()) return AbortOutOfSpace(here);
  if (!IsValid())
    return Abort(here, AbortReason::other, "Invalid BACnet%s object",
                 RenderForLog([this] { return this->GetTypeName(); }).c_str());

  FieldWriter writer(output, error);
  for (const Entry& entry : *this) {
    if (writer.Advance(entry.Encode(writer.GetRest(), error))) continue;
    // An answer that outgrows its room is routine: it is encoded again with more, or segmented.
    if (std::is_same_v<Entry, BACnetReadAccessResult> && writer.IsOutOfRoom()) return 0;
    return here.site.Error("Error encoding a list item");
  }
  return writer.GetUsed();
}

template <class Entry>
bool BACnetAccessList<Entry>::IsEqual(const BACnetObjectBase& other) const {
  return other.GetDatatype() == this->GetDatatype() && BACnetSequenceOf<Entry>::IsEqual(other);
}

template <class Entry>
void BACnetAccessList<Entry>::Reset() {
  this->Discard();
}

template <class Entry>
std::unique_ptr<Entry> BACnetAccessList<Entry>::ReadEntry(FieldReader& reader, const FailureContext& here,
                                                          const char* entryName) {
  auto entry = TryMake<Entry>();
  if (!entry) return Abort(here, AbortReason::outOfResources, "out of memory when creating a %s", entryName);
  if (!reader.Advance(entry->Decode(reader.GetRest(), here.error))) return nullptr;
  return entry;
}

template <class Entry>
Entry* BACnetAccessList<Entry>::FindEntry(BACnetObjectIdentifier object) {
  for (Entry& entry : *this) {
    if (entry.GetObjectIdentifier() == object) return &entry;
  }
  return nullptr;
}

template <class Entry>
std::unique_ptr<BACnetObjectBase> BACnetAccessList<Entry>::CheckClone(std::unique_ptr<BACnetAccessList> copy,
                                                                      const char* incomplete) const {
  const LogSite site = Log().InClass(typeid(*this), "Clone");
  if (!copy)
    return site.Error("Out of memory when cloning BACnet%s",
                      RenderForLog([this] { return this->GetTypeName(); }).c_str());
  if (copy->GetSize() != this->GetSize()) return site.Error("%s", incomplete);
  return copy;
}

template class BACnetAccessList<BACnetReadAccessResult>;
template class BACnetAccessList<BACnetReadAccessSpecification>;
template class BACnetAccessList<BACnetWriteAccessSpecification>;

}  // namespace QVRBACnetStack
