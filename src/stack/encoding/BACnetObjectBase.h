#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

#include "stack/encoding/Allocation.h"
#include "stack/encoding/Datatype.h"
#include "stack/encoding/ICodable.h"
#include "stack/encoding/IRenderable.h"

namespace QVRBACnetStack {

enum class Presence : uint8_t { required, optional };

// The base of every BACnet value. A value is invalid until it is set or decoded, and again after Reset or a failed
// Decode. Several classes may share a datatype code, so go from a base to its class with dynamic_cast.
class BACnetObjectBase : public ICodable, public IRenderable {
 public:
  // Null when memory runs out.
  virtual std::unique_ptr<BACnetObjectBase> Clone() const = 0;
  virtual Datatype GetDatatype() const = 0;
  // The octets that the encoding needs at least.
  virtual size_t GetMinimumMemoryCount() const = 0;
  // Same datatype code and equal content.
  virtual bool IsEqual(const BACnetObjectBase& other) const = 0;
  // Back to the empty, invalid state.
  virtual void Reset();

  virtual bool IsValid() const { return valid_; }
  virtual void SetValid(bool valid) { valid_ = valid; }
  // kNoContextTag for none.
  virtual uint16_t GetContextTagNumber() const { return contextTagNumber_; }
  virtual void SetContextTagNumber(uint16_t tagNumber) { contextTagNumber_ = tagNumber; }

  // For the list services: is `other` the entry that this one would replace?
  virtual bool MatchesListEntry(const BACnetObjectBase& other) const { return IsEqual(other); }
  // When a list holds an equal entry already: does that entry stay, or does this one take its place?
  virtual bool KeepsIdenticalListEntry() const { return true; }
  // The constraints of the type beyond its encoding.
  virtual bool MeetsValueConstraints() const { return true; }
  // An address that the classes of one polymorphic family share; null for none.
  virtual const void* GetTypeFamily() const { return nullptr; }

  // The value as field [tagNumber]: a constructed value between an opening and a closing tag, a primitive under its
  // context tag. An absent optional field answers 0 and records nothing.
  virtual size_t DecodeWithContext(Octets input, BACnetStackErrorContainer& error, uint8_t tagNumber,
                                   Presence presence = Presence::required);
  virtual size_t EncodeWithContext(MutableOctets output, BACnetStackErrorContainer& error, uint8_t tagNumber) const;

  std::string GetTypeName() const override { return {}; }

 protected:
  // Only whole values are copied, never their base alone.
  BACnetObjectBase() = default;
  BACnetObjectBase(const BACnetObjectBase&) = default;
  BACnetObjectBase& operator=(const BACnetObjectBase&) = default;

 private:
  bool valid_ = false;
  uint16_t contextTagNumber_ = kNoContextTag;
};

// Gives a copyable class its Clone: `class BACnetFoo : public Cloneable<BACnetFoo, ItsBase>`.
template <class Derived, class Base = BACnetObjectBase>
class Cloneable : public Base {
 public:
  using Base::Base;

  std::unique_ptr<BACnetObjectBase> Clone() const override {
    return TryMake<Derived>(static_cast<const Derived&>(*this));
  }
};

// Clone, keeping the static type; null when memory runs out.
template <class T>
std::unique_ptr<T> CloneOf(const T& value) {
  std::unique_ptr<BACnetObjectBase> clone = value.Clone();
  // A class that leaves Clone to its base gets a clone of that base, which is no T.
  if (clone && !dynamic_cast<T*>(clone.get())) {
    if constexpr (std::is_copy_constructible_v<T>) return TryMake<T>(value);
    return nullptr;
  }
  return std::unique_ptr<T>(static_cast<T*>(clone.release()));
}

// For a SEQUENCE of application-tagged fields: true, with the reject invalid-tag, when a context tag comes next.
bool RefuseContextTaggedField(Octets input, BACnetStackErrorContainer& error);

}  // namespace QVRBACnetStack
