/*
 * Decodes a peer from five fields without tag numbers and copies peers as a whole. Position alone
 * tells the fields apart, so their order in the schema is part of the format: with router and hub
 * exchanged, decoding would still succeed but swap the two roles. The four fields after the host
 * refuse a context tag, each with its own message.
 */
#include "stack/types/authorization/BACnetAuthenticationPeer.h"

#include "stack/encoding/codec/Fields.h"
#include "stack/types/AssignWhole.h"

namespace QVRBACnetStack {

// BACnetAuthenticationPeer ::= SEQUENCE { host BACnetHostNPort, device Unsigned, auth-aware BOOLEAN, router BOOLEAN,
//                                         hub BOOLEAN }
constinit const Schema BACnetAuthenticationPeer::kSchema{
    .name = "BACnetAuthenticationPeer",
    .datatype = Datatype::authenticationPeer,
    .noInput = kSilent,
    .noRoom = kSilent,
    .invalid = "Invalid %s",
    .keptWithoutInput = true,
    .fields = {
        Application<&BACnetAuthenticationPeer::host_>("Host", "decode host"),
        Application<&BACnetAuthenticationPeer::device_>("Device", "decode device")
            .RefuseContextTag("device is context-tagged"),
        Application<&BACnetAuthenticationPeer::authAware_>("AuthAware", "decode authAware")
            .RefuseContextTag("authAware is context-tagged"),
        Application<&BACnetAuthenticationPeer::router_>("Router", "decode router")
            .RefuseContextTag("router is context-tagged"),
        Application<&BACnetAuthenticationPeer::hub_>("Hub", "decode hub").RefuseContextTag("hub is context-tagged"),
    }};

// The copy constructor delegates here, so the lambda has to name each member of the class.
BACnetAuthenticationPeer& BACnetAuthenticationPeer::operator=(const BACnetAuthenticationPeer& other) {
  return AssignWhole(*this, other, [&] {
    Constructed::operator=(other);
    host_ = other.host_;
    device_ = other.device_;
    authAware_ = other.authAware_;
    router_ = other.router_;
    hub_ = other.hub_;
  });
}

}  // namespace QVRBACnetStack
