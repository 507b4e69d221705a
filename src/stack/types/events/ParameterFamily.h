// What the event, fault and notification parameters share. Each is a family: a wrapper for the CHOICE, an abstract
// base of its arms, and a class for each arm, whose context tag number is the event type or fault type.

#pragma once

#include <optional>

#include "stack/encoding/codec/BACnetChoice.h"
#include "stack/encoding/codec/Reporter.h"
#include "stack/encoding/containers/BACnetSequenceOf.h"

namespace QVRBACnetStack {

// The base of every arm. An arm codes its content; the wrapper adds the opening and closing tag.
//
// An arm without setters has public fields: set them, then call Revalidate.
class ParameterArmBase : public BACnetConstructed {
 public:
  virtual uint8_t GetChoiceNumber() const = 0;
};

// Ties the class of an arm to its family's base and to its event type or fault type.
template <class Derived, class Family, auto kType>
class ParameterArm : public Constructed<Derived, Family> {
 public:
  static constexpr uint8_t kChoiceNumber = static_cast<uint8_t>(kType);

  uint8_t GetChoiceNumber() const final { return kChoiceNumber; }
};

// The base of the three wrappers. Their schemas list the arms.
class ParameterWrapper : public BACnetChoice {
 public:
  // 0 while empty.
  uint8_t GetChoiceNumber() const { return GetArm() ? GetChoice() : 0; }

  size_t Decode(Octets input, BACnetStackErrorContainer& error) override;
  size_t Encode(MutableOctets output, BACnetStackErrorContainer& error) const override;
  size_t GetMinimumMemoryCount() const override;
  // A new wrapper that holds a clone of the arm, handed to it as the family's setter takes one, with the source's
  // validity and the arm's. Null when either cannot be made; the context tag number is not copied.
  std::unique_ptr<BACnetObjectBase> Clone() const override;

 protected:
  // What a schema has no place for.
  struct Family {
    const char* nullArmGiven;
    const char* armNotValid;
    const char* noMemoryForArm;
    // The setter that takes an arm, and the line of a clone whose arm it did not take.
    const char* setter;
    const char* clonedArmNotSet;
    // The arm without content, which travels as an empty context tag.
    std::optional<uint8_t> noneChoice = {};
    const char* noMemoryForNone = nullptr;
    const char* noneNotEncoded = nullptr;
  };

  // True for any arm, whose validity becomes the wrapper's; null leaves the wrapper empty.
  bool HoldArm(std::unique_ptr<ParameterArmBase> arm, const char* setter);

 private:
  virtual const Family& GetFamily() const = 0;
  // An empty wrapper of the same class; null when memory runs out.
  virtual std::unique_ptr<ParameterWrapper> MakeEmpty() const = 0;

  size_t DecodeArm(Octets input, BACnetStackErrorContainer& error, uint8_t choice);
  bool HoldsNone() const { return GetFamily().noneChoice == GetChoice(); }
};

// The lines of an arm whose copy could not copy an item of its list: the item could not be cloned; the clone is
// invalid or could not be stored.
struct ListCopyTexts {
  const char* notCloned;
  const char* notStored;
};

// For the copy of an arm: appends a clone of each item of `source` to `target`. The first that fails is told as the
// schema's `copiedBy`, and the answer is false; the arm then resets itself, so that no part of the list survives.
template <class Item>
bool CopyItems(const BACnetSequenceOf<Item>& source, BACnetSequenceOf<Item>& target, const Schema& schema,
               const ListCopyTexts& texts) {
  const Reporter report(schema, schema.copiedBy);
  for (const Item& item : source) {
    std::unique_ptr<Item> clone = CloneOf(item);
    if (!clone) return report.Say(texts.notCloned);
    if (!clone->IsValid() || !target.InsertObjectAndTakeControl(std::move(clone))) return report.Say(texts.notStored);
  }
  return true;
}

// A CHOICE of context-tagged primitives held as members. An opening or closing tag names none of them.
class PrimitiveChoice : public BACnetConstructed {
 public:
  size_t Decode(Octets input, BACnetStackErrorContainer& error) override;
};

}  // namespace QVRBACnetStack
