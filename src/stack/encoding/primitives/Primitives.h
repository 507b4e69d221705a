#pragma once

// Every primitive class, for code that handles them all.
#include "stack/encoding/primitives/BACnetPrimitiveBOOL.h"
#include "stack/encoding/primitives/BACnetPrimitiveBitSTRING.h"
#include "stack/encoding/primitives/BACnetPrimitiveCharSTRING.h"
#include "stack/encoding/primitives/BACnetPrimitiveDATE.h"
#include "stack/encoding/primitives/BACnetPrimitiveDOUBLE.h"
#include "stack/encoding/primitives/BACnetPrimitiveENUM.h"
#include "stack/encoding/primitives/BACnetPrimitiveINT.h"
#include "stack/encoding/primitives/BACnetPrimitiveNULL.h"
#include "stack/encoding/primitives/BACnetPrimitiveObjectIdentifier.h"
#include "stack/encoding/primitives/BACnetPrimitiveOctSTRING.h"
#include "stack/encoding/primitives/BACnetPrimitiveREAL.h"
#include "stack/encoding/primitives/BACnetPrimitiveTIME.h"
#include "stack/encoding/primitives/BACnetPrimitiveUINT.h"
#include "stack/encoding/primitives/BACnetPrimitiveUINT64.h"
#include "stack/encoding/primitives/NamedBitStrings.h"
