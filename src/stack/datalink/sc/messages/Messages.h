// Every BVLC-SC message class.

#pragma once

#include "stack/datalink/sc/messages/BACnetSCAddressResolutionACK.h"
#include "stack/datalink/sc/messages/BACnetSCBVLCResult.h"
#include "stack/datalink/sc/messages/BACnetSCProprietaryMessage.h"
#include "stack/datalink/sc/messages/NodeMessages.h"
