// The BACnet/SC side of the sweeps: a node joined to a hub, and the host's frames and WebSocket reports, made
// beforehand so that the sweep fails only what the stack does with them.

#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "support/FakeScHost.h"

namespace QVRBACnetStack::OutOfMemorySweep {

// The connection string of the node's primary hub.
extern const std::string kPrimary;
// "Message is truncated or malformed", the details of a NAK.
extern const std::string kNakDetails;

// Hands the stack a frame, made beforehand, and runs it to rest.
void Deliver(FakeHost& host, const FakeHost::Frame& frame);
// The host tells the stack that a WebSocket went away: with an error, as a connection that was lost.
void Report(FakeHost& host, const std::string& connection, BACnetSCWebsocketStatus status);

FakeHost::Frame FromTheHub(std::string_view hex);
// A node whose Connect-Request has gone to its primary hub, with the request's message ID, which the answer names.
std::shared_ptr<FakeScHost> AskingAHub(std::string& messageId);
// A node that its primary hub has accepted.
std::shared_ptr<FakeScHost> JoinedToAHub();

}  // namespace QVRBACnetStack::OutOfMemorySweep
