#pragma once

#include "stack/encoding/BACnetObjectBase.h"

namespace QVRBACnetStack {

inline namespace codec {
class FieldReader;
class FieldWriter;
struct Schema;
}  // namespace codec

// A SEQUENCE or CHOICE whose every operation follows from its schema (see Fields.h). A class derives from it through
// Constructed below, and overrides only what it does differently.
class BACnetConstructed : public BACnetObjectBase {
 public:
  // Starts with Reset. A failure leaves the value reset and invalid.
  size_t Decode(Octets input, BACnetStackErrorContainer& error) override;
  size_t Encode(MutableOctets output, BACnetStackErrorContainer& error) const override;
  std::unique_ptr<BACnetObjectBase> Clone() const override;
  Datatype GetDatatype() const override;
  size_t GetMinimumMemoryCount() const override;
  // Of the same class, with the same fields present, and those equal.
  bool IsEqual(const BACnetObjectBase& other) const override;
  void Reset() override;
  std::string GetTypeName() const override;
  bool GetElements(RenderElementList& elements) const override;

  // Puts every member under the tag that its row gives it (TagFields), which is where it goes out. Reset and Decode
  // tag what they fill; a setter that fills members itself takes this step before it answers, on its own or through
  // the two below. SetValid only says whether the value is whole. Answers true.
  bool TagMembers();
  // A setter's last step: TagMembers, then the new validity, which they answer. Valid when every required field is.
  bool Revalidate();
  bool MarkValid();

  virtual const Schema& GetSchema() const = 0;

 protected:
  // Answers false, for a setter that refuses: `return MarkInvalid();`.
  bool MarkInvalid();

 private:
  virtual BACnetConstructed* NewCopy() const = 0;
};

// Ties a copyable class to its schema. `Base` is BACnetConstructed or a class derived from it.
//
//   class BACnetFoo : public Constructed<BACnetFoo> {
//    public:
//     static const Schema kSchema;
template <class Derived, class Base = BACnetConstructed>
class Constructed : public Base {
 public:
  using Base::Base;

  const Schema& GetSchema() const override { return Derived::kSchema; }

 private:
  BACnetConstructed* NewCopy() const override { return new Derived(static_cast<const Derived&>(*this)); }
};

}  // namespace QVRBACnetStack
