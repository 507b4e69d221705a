#pragma once

#include "stack/encoding/codec/BACnetConstructed.h"
#include "stack/encoding/codec/Owned.h"
#include "stack/encoding/containers/BACnetAbstractSyntaxType.h"
#include "stack/encoding/containers/BACnetSequenceOf.h"
#include "stack/encoding/primitives/BACnetPrimitiveBOOL.h"
#include "stack/encoding/primitives/BACnetPrimitiveObjectIdentifier.h"
#include "stack/encoding/primitives/BACnetPrimitiveUINT.h"
#include "stack/enums/IdentifierEnums.h"

namespace QVRBACnetStack {

// One write of a Command object's action. Its value is decoded by its own tags, whatever property it names.
class BACnetActionCommand : public Constructed<BACnetActionCommand> {
 public:
  static const Schema kSchema;

  BACnetActionCommand() = default;
  // A value that memory cannot hold leaves the copy reset and invalid.
  BACnetActionCommand(const BACnetActionCommand& other) : Constructed() { *this = other; }
  BACnetActionCommand& operator=(const BACnetActionCommand& other);
  BACnetActionCommand(BACnetActionCommand&&) = default;
  BACnetActionCommand& operator=(BACnetActionCommand&&) = default;

 private:
  BACnetPrimitiveObjectIdentifier deviceIdentifier_;
  BACnetPrimitiveObjectIdentifier objectIdentifier_;
  BACnetPropertyIdentifier propertyIdentifier_;
  BACnetPrimitiveUINT propertyArrayIndex_;
  Owned<BACnetAbstractSyntaxType> propertyValue_;
  BACnetPrimitiveUINT priority_;
  BACnetPrimitiveUINT postDelay_;
  BACnetPrimitiveBOOL quitOnFailure_;
  BACnetPrimitiveBOOL writeSuccessful_;
};

// The writes of one action. An action without any is a complete value, so a new list is valid.
class BACnetActionList : public Constructed<BACnetActionList> {
 public:
  static const Schema kSchema;

  BACnetActionList() { Reset(); }

  bool IsValid() const override { return BACnetConstructed::IsValid() && action_.IsValid(); }

 private:
  BACnetSequenceOf<BACnetActionCommand> action_;
};

}  // namespace QVRBACnetStack
