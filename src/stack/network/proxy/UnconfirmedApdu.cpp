#include "stack/network/proxy/UnconfirmedApdu.h"

#include "stack/apdu/BACnetUnconfirmedRequestPDU.h"

namespace QVRBACnetStack {

size_t EncodeUnconfirmedApdu(const BACnetUnconfirmedServiceRequest& request, MutableOctets output) {
  BACnetUnconfirmedRequestPDU pdu;
  BACnetStackErrorContainer error;
  return pdu.SetService(request) ? pdu.Encode(output, error) : 0;
}

}  // namespace QVRBACnetStack
