#include "stack/types/tables/BACnetVTSession.h"

#include "stack/encoding/codec/Fields.h"
#include "stack/types/AssignWhole.h"

namespace QVRBACnetStack {

// BACnetVTSession ::= SEQUENCE { local-vt-session-id Unsigned8, remote-vt-session-id Unsigned8,
//                                remote-vt-address BACnetAddress }
constinit const Schema BACnetVTSession::kSchema{
    .name = "BACnetVTSession",
    .datatype = Datatype::vtSession,
    .fields = {
        Application<&BACnetVTSession::localVtSessionId_>("LocalVtSessionId")
            .LoggedAs("local-vt-session-id")
            .AtMost(UINT8_MAX, "local-vt-session-id [%u] exceeds the Unsigned8 domain"),
        Application<&BACnetVTSession::remoteVtSessionId_>("RemoteVtSessionId")
            .LoggedAs("remote-vt-session-id")
            .AtMost(UINT8_MAX, "remote-vt-session-id [%u] exceeds the Unsigned8 domain"),
        Application<&BACnetVTSession::remoteVtAddress_>("RemoteVtAddress").LoggedAs("remote-vt-address"),
    }};

BACnetVTSession& BACnetVTSession::operator=(const BACnetVTSession& other) {
  return AssignWhole(*this, other, [&] {
    Constructed::operator=(other);
    localVtSessionId_ = other.localVtSessionId_;
    remoteVtSessionId_ = other.remoteVtSessionId_;
    remoteVtAddress_ = other.remoteVtAddress_;
  });
}

}  // namespace QVRBACnetStack
