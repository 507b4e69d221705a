/*
 * Makes an empty primitive object for a datatype known only at run time, ready to be filled by the
 * caller, who owns it. The result is null when memory runs out.
 */
#include "stack/encoding/primitives/Primitives.h"

namespace QVRBACnetStack {

std::unique_ptr<BACnetPrimitiveBase> PrimitiveFactory(Datatype datatype) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetPrimitiveBase::PrimitiveFactory">;
  switch (datatype) {
    case Datatype::null:
      return TryMake<BACnetPrimitiveNULL>();
    case Datatype::boolean:
      return TryMake<BACnetPrimitiveBOOL>();
    case Datatype::unsignedInteger:
      // Both unsigned classes share this datatype, and the 32-bit one is chosen. Code that expects
      // larger numbers has to create a BACnetPrimitiveUINT64 itself.
      return TryMake<BACnetPrimitiveUINT>();
    case Datatype::signedInteger:
      return TryMake<BACnetPrimitiveINT>();
    case Datatype::real:
      return TryMake<BACnetPrimitiveREAL>();
    case Datatype::doubleReal:
      return TryMake<BACnetPrimitiveDOUBLE>();
    case Datatype::octetString:
      return TryMake<BACnetPrimitiveOctSTRING>();
    case Datatype::characterString:
      return TryMake<BACnetPrimitiveCharSTRING>();
    case Datatype::bitString:
      // Gives the plain bit string; the classes with named bits share its coding and cannot be
      // told apart by datatype.
      return TryMake<BACnetPrimitiveBitSTRING>();
    case Datatype::enumerated:
      return TryMake<BACnetPrimitiveENUM>();
    case Datatype::date:
      return TryMake<BACnetPrimitiveDATE>();
    case Datatype::time:
      return TryMake<BACnetPrimitiveTIME>();
    case Datatype::objectIdentifier:
      return TryMake<BACnetPrimitiveObjectIdentifier>();
    default:
      return Here().Error("PANIC - invalid BACnet Primitive datatype=[%u]", static_cast<unsigned>(datatype));
  }
}

}  // namespace QVRBACnetStack
