#pragma once

#include <cstdint>

#include "stack/encoding/BACnetObjectIdentifier.h"

struct HubContext;

inline constexpr QVRBACnetStack::BACnetObjectIdentifier kAnalogInput{QVRBACnetStack::ObjectType::analogInput, 1};

/// Makes the hub the stack's host, and gives it its device: the Device object, an Analog Input, the BACnet/SC Network
/// Port and the four certificate Files. Prints what failed before it returns false.
bool BuildHubDevice(HubContext& hub);

/// The hub that the stack's callbacks serve. They are plain C functions, and so cannot be handed it.
HubContext& HostedHub();

void RegisterPropertyCallbacks();
void RegisterCertificateProcedures();
/// Applies the end of a certificate command that ran on beyond its answer: logs it, and sets Command back to IDLE.
void FinishCertificateCommands(HubContext& hub);
void RegisterTransportCallbacks();
