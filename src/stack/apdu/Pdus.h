#pragma once

// All eight APDUs.

#include "stack/apdu/BACnetComplexACKPDU.h"
#include "stack/apdu/BACnetConfirmedRequestPDU.h"
#include "stack/apdu/BACnetErrorPDU.h"
#include "stack/apdu/BACnetUnconfirmedRequestPDU.h"
#include "stack/apdu/FixedSizePdus.h"
