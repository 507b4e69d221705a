#pragma once

#include "stack/encoding/codec/FieldReader.h"
#include "stack/encoding/primitives/BACnetPrimitiveCharSTRING.h"
#include "stack/log/BACnetStackLog.h"

namespace QVRBACnetStack {

// An alarm, its acknowledgment or a life safety operation must not fail over a text that cannot be read. When the field
// [tagNumber] comes next and is in a reserved character set, this steps over it, makes `text` empty and answers true.
// `name` and `clause` are for the log.
bool SkipReservedCharacterSet(FieldReader& reader, BACnetPrimitiveCharSTRING& text, uint8_t tagNumber, const char* name,
                              const char* clause, const LogSite& site = {});

}  // namespace QVRBACnetStack
