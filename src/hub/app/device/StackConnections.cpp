// The stack's frames and WebSockets, which are the transport's.

#include <cstdio>

#include "common/Text.h"
#include "hub/app/HubContext.h"
#include "hub/app/device/HubDevice.h"
#include "hub/certs/Validation.h"
#include "stack/api/BACnetStackApi.h"

namespace {

/// Under a CA whose key is published, anybody could pose as a device or as the other hub.
bool IssuersAreSafe() { return !CertStore::PublicDemoIssuerInstalled(HostedHub().certificates.Stage()); }

bool HubCallbackInitiateWebsocket(const char* uri, uint8_t length) {
  return IssuersAreSafe() && HostedHub().transport.Connect({uri, length});
}

void HubCallbackDisconnectWebsocket(const char* connectionString, uint8_t length) {
  HostedHub().transport.Disconnect({connectionString, length});
}

bool HubCallbackSCStartListening(const char* uri, uint8_t length) {
  return IssuersAreSafe() && HostedHub().transport.StartListening({uri, length});
}

void HubCallbackSCStopListening(const char* uri, uint8_t length) { HostedHub().transport.StopListening({uri, length}); }

/// A peer can write the URI, so it counts as outside text.
void HubCallbackBACnetSCStateChange(uint32_t /*device*/, uint32_t /*networkPort*/, uint8_t machine,
                                    uint8_t previousState, uint8_t newState, const char* uri, uint8_t uriLength) {
  const std::string where = uriLength == 0 ? "" : " (" + LogSafeText({uri, uriLength}) + ")";
  std::printf("BACnet/SC: state machine %u: %u -> %u%s\n", machine, previousState, newState, where.c_str());
}

}  // namespace

void RegisterTransportCallbacks() {
  RegisterScStackGlue(HostedHub().stackGlue);
  BACnetStack_RegisterCallbackInitiateWebsocket(HubCallbackInitiateWebsocket);
  BACnetStack_RegisterCallbackDisconnectWebsocket(HubCallbackDisconnectWebsocket);
  BACnetStack_RegisterCallbackSCStartListening(HubCallbackSCStartListening);
  BACnetStack_RegisterCallbackSCStopListening(HubCallbackSCStopListening);
  BACnetStack_RegisterCallbackBACnetSCStateChange(HubCallbackBACnetSCStateChange);
}
