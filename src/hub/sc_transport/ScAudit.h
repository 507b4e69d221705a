#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "stack/datalink/sc/BACnetSCCommon.h"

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

// What the transmit queues see of a frame that the stack sends.

/// Whether a frame is a broadcast, which BACnet does not confirm: its destination VMAC is the broadcast VMAC. A frame
/// that the hub function relays to one device carries no destination VMAC at all (Annex AB), nor do its answers.
bool IsBroadcast(std::span<const uint8_t> frame);

/// The originating VMAC of a frame, which names the device that sent it through the hub; none on the hub's own.
std::optional<QVRBACnetStack::BACnetSCVmac> OriginatingVmac(std::span<const uint8_t> frame);

/// "0a:1b:2c:3d:4e:5f", as devices are named by their VMAC.
std::string VmacText(const QVRBACnetStack::BACnetSCVmac& vmac);
