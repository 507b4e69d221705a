#pragma once

#include "stack/encoding/BACnetObjectIdentifier.h"
#include "stack/encoding/Failure.h"
#include "stack/encoding/codec/FieldReader.h"
#include "stack/encoding/containers/BACnetSequenceOf.h"

namespace QVRBACnetStack {

// All the service data of a ReadPropertyMultiple or WritePropertyMultiple message: entries that each name an object
// and list properties of it, up to the end of the octets. Unlike a plain list it is invalid while it is empty, and
// valid whatever its entries are.
template <class Entry>
class BACnetAccessList : public BACnetSequenceOf<Entry> {
 public:
  // The properties that all the entries of one request may list together.
  static constexpr size_t kMaxListedProperties = 4096;

  BACnetAccessList() { this->SetValid(false); }

  size_t Decode(Octets input, BACnetStackErrorContainer& error) override;
  size_t Encode(MutableOctets output, BACnetStackErrorContainer& error) const override;
  bool IsEqual(const BACnetObjectBase& other) const override;
  bool IsValid() const override { return BACnetObjectBase::IsValid(); }
  void Reset() override;

 protected:
  // Decodes and appends one entry. `listed` counts the properties of the entries so far.
  virtual bool DecodeEntry(FieldReader& reader, size_t& listed, const FailureContext& here) = 0;
  // Null for a failure.
  static std::unique_ptr<Entry> ReadEntry(FieldReader& reader, const FailureContext& here, const char* entryName);
  // Null when no entry names the object.
  Entry* FindEntry(BACnetObjectIdentifier object);
  // Takes a new copy of this list, and answers null unless it is whole.
  std::unique_ptr<BACnetObjectBase> CheckClone(std::unique_ptr<BACnetAccessList> copy, const char* incomplete) const;
};

}  // namespace QVRBACnetStack
