// The classes that a property value can have, by datatype code.

#include <new>

#include "stack/encoding/BACnetStackUnknownAPDU.h"
#include "stack/encoding/containers/BACnetAbstractSyntaxType.h"
#include "stack/enums/LightingEnums.h"
#include "stack/types/BACnetHealth.h"
#include "stack/types/BACnetOptionalValues.h"
#include "stack/types/time/BACnetDateRange.h"
#include "stack/types/time/BACnetDateTime.h"
#include "stack/types/time/BACnetDateTimePattern.h"
#include "stack/types/time/BACnetTimeStamp.h"

namespace QVRBACnetStack {
namespace {

struct Row {
  Datatype datatype;
  BACnetObjectBase* (*create)();
};

template <class T>
BACnetObjectBase* New() {
  return new (std::nothrow) T();
}

constexpr Row kRows[] = {
    {Datatype::any, New<BACnetAbstractSyntaxType>},
    {Datatype::binaryLightingPV, New<BACnetBinaryLightingPV>},
    {Datatype::dateRange, New<BACnetDateRange>},
    {Datatype::dateTime, New<BACnetDateTime>},
    {Datatype::dateTimePattern, New<BACnetDateTimePattern>},
    {Datatype::health, New<BACnetHealth>},
    {Datatype::optionalAny, New<BACnetOptionalAny>},
    {Datatype::optionalBinaryLightingPV, New<BACnetOptionalBinaryLightingPV>},
    {Datatype::optionalBinaryPV, New<BACnetOptionalBinaryPV>},
    {Datatype::optionalBitString, New<BACnetOptionalBitString>},
    {Datatype::optionalCharacterString, New<BACnetOptionalCharacterString>},
    {Datatype::optionalDate, New<BACnetOptionalDate>},
    {Datatype::optionalDatePattern, New<BACnetOptionalDatePattern>},
    {Datatype::optionalDateTime, New<BACnetOptionalDateTime>},
    {Datatype::optionalDateTimePattern, New<BACnetOptionalDateTimePattern>},
    {Datatype::optionalDoorValue, New<BACnetOptionalDoorValue>},
    {Datatype::optionalDouble, New<BACnetOptionalDouble>},
    {Datatype::optionalInteger, New<BACnetOptionalInteger>},
    {Datatype::optionalOctetString, New<BACnetOptionalOctetString>},
    {Datatype::optionalPriorityFilter, New<BACnetOptionalPriorityFilter>},
    {Datatype::optionalReal, New<BACnetOptionalReal>},
    {Datatype::optionalTimePattern, New<BACnetOptionalTimePattern>},
    {Datatype::optionalUnsigned, New<BACnetOptionalUnsigned>},
    {Datatype::timeStamp, New<BACnetTimeStamp>},
};

}  // namespace

std::unique_ptr<BACnetObjectBase> BACnetAbstractSyntaxType::ObjectFactory(Datatype datatype) {
  if (datatype <= Datatype::objectIdentifier) return PrimitiveFactory(datatype);
  for (const Row& row : kRows) {
    if (row.datatype == datatype) return std::unique_ptr<BACnetObjectBase>(row.create());
  }
  Log().Error("unknown datatype=[%u]", static_cast<unsigned>(datatype));
  return TryMake<BACnetStackUnknownAPDU>();
}

}  // namespace QVRBACnetStack
