#include "stack/datalink/ipv4/bvll/TableMessages.h"

#include "stack/datalink/ipv4/bvll/BvllFormat.h"
#include "stack/encoding/Allocation.h"
#include "stack/encoding/Failure.h"
#include "stack/encoding/OctetCursor.h"
#include "stack/encoding/rendering/RenderElementList.h"

namespace QVRBACnetStack {
namespace {

struct TableNames {
  const char* abbreviation;
  const char* title;
  const char* element;
};

template <class Entry>
constexpr TableNames kNames{"BDT", "Broadcast Distribution Table", "BDTEntry"};
template <>
constexpr TableNames kNames<BACnetBVLLFDTEntry>{"FDT", "Foreign Device Table", "FDTEntry"};

}  // namespace

template <class Entry>
bool BvllTableMessage<Entry>::SetEntries(std::span<const Entry> entries, LogSite site) {
  if (entries.empty()) {
    site.Notice("Empty %s Entry list", kNames<Entry>.abbreviation);
    return false;
  }
  std::vector<Entry> copy;
  if (!TryAllocate([&] { copy.assign(entries.begin(), entries.end()); })) return site.Error("Out of memory");
  if (!SetBodyLength(copy.size() * Entry::kEncodedLength)) return false;
  entries_ = std::move(copy);
  return true;
}

// The body's lines are those of the message's Decode and Encode.
template <class Entry>
bool BvllTableMessage<Entry>::DecodeBody(OctetReader& reader, BACnetStackErrorContainer& error) {
  const LogSite log = Log().InClass(typeid(*this), "Decode");
  const size_t length = GetBodyLength();
  if (length % Entry::kEncodedLength != 0) {
    return log.Error("%s BVLC Length [%u] is not 4 plus a whole number of 10-octet entries", GetFormat().title,
                     GetLength());
  }
  if (!reader.Has(length)) return log.Error("Not enough bytes to decode all %s entries", kNames<Entry>.title);
  if (!TryAllocate([&] { entries_.resize(length / Entry::kEncodedLength); })) return log.Error("Out of memory");
  for (Entry& entry : entries_) {
    if (entry.Decode(reader.Read(Entry::kEncodedLength), error) == 0) {
      return log.Error("Failed to decode %s Entry", kNames<Entry>.abbreviation);
    }
  }
  return true;
}

template <class Entry>
bool BvllTableMessage<Entry>::EncodeBody(OctetWriter& writer, BACnetStackErrorContainer& error) const {
  const LogSite log = Log().InClass(typeid(*this), "Encode");
  const size_t count = GetBodyLength() / Entry::kEncodedLength;
  if (count != entries_.size()) {
    return Abort({error, log}, AbortReason::other, "BVLC Length gives [%zu] entries but [%zu] are held", count,
                 entries_.size());
  }
  if (!writer.Has(count * Entry::kEncodedLength)) {
    return Abort({error, log}, AbortReason::segmentationNotSupported, "%s", GetFormat().noRoomForBody[0]);
  }
  for (const Entry& entry : entries_) {
    if (entry.Encode(writer.Advance(Entry::kEncodedLength), error) == 0) {
      return AbortUnlessSet({error, log}, AbortReason::other, "Failed to encode %s Entry", kNames<Entry>.abbreviation);
    }
  }
  return true;
}

template <class Entry>
bool BvllTableMessage<Entry>::GetElements(RenderElementList& elements) const {
  for (const Entry& entry : entries_) {
    if (!elements.AddElement(entry, kNames<Entry>.element)) return false;
  }
  return true;
}

template class BvllTableMessage<BACnetBVLLBDTEntry>;
template class BvllTableMessage<BACnetBVLLFDTEntry>;

}  // namespace QVRBACnetStack
