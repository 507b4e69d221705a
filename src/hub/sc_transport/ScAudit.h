#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

struct ScPeerInfo;
struct ScTransportStats;

// Ties a WebSocket to a BACnet/SC device for the audit trail, by looking into the frames of the connect exchange.

/// How the log names a device: by its address, and the number that the hub gave its connection, as in
/// "device at 192.0.2.7:50123 (connection 12)". The stack's name for it is no help to an operator.
std::string DeviceLabel(const ScPeerInfo& peer);

/// The length of a BVLC-SC message's header with its options (clause AB.2.1), or 0 when it is incomplete.
size_t BvlcHeaderLength(std::span<const uint8_t> frame);

/// When a frame from the peer is a Connect-Request, notes its VMAC and UUID, and says so.
bool PeekConnectRequest(ScPeerInfo& peer, std::span<const uint8_t> frame);

/// When a frame for the peer answers its Connect-Request, records that the device was accepted or refused. Gives the
/// refusal in words short enough for a close frame (RFC 6455, 5.5.1), empty unless the frame refuses it.
std::string LogAudit(ScPeerInfo& peer, std::span<const uint8_t> frame, ScTransportStats& stats);

/// Whether a frame for the peer answers its Disconnect-Request: the peer asked to go.
bool IsDisconnectAck(std::span<const uint8_t> frame);
