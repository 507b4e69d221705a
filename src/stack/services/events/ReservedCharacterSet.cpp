#include "stack/services/events/ReservedCharacterSet.h"

namespace QVRBACnetStack {

bool SkipReservedCharacterSet(FieldReader& reader, BACnetPrimitiveCharSTRING& text, uint8_t tagNumber, const char* name,
                              const char* clause, const LogSite& site) {
  if (!reader.Advance(BACnetPrimitiveCharSTRING::MeasureReservedCharacterSetField(reader.GetRest(), tagNumber)))
    return false;
  text.SetValue("");
  site.Notice("%s uses a reserved character set; read as an empty UTF-8 string (cl. %s)", name, clause);
  return true;
}

}  // namespace QVRBACnetStack
