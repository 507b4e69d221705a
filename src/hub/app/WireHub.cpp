#include "common/AdapterChoice.h"
#include "common/Log.h"
#include "hub/app/HubContext.h"
#include "hub/app/RunHub.h"
#include "hub/app/UpdateWiring.h"

namespace {

void ReportAddressAndPort(const EffectiveSettings& settings) {
  IPv4Address address;
  IPv4Address mask;
  if (!settings.chosenAdapter && !QVRExampleHelper::GetLocalIPv4Address(address, mask)) {
    Log(LogLevel::warning,
        "could not read a local IPv4 address; the hub URI shown on the web page will name 127.0.0.1.");
  }
  if (settings.scPortIsDefault) {
    Log(LogLevel::info,
        "BACnet/SC port %u (the default; before 1.5.0 it was 47819 - set sc-port = 47819 or --sc-port 47819 if your "
        "devices still use that)",
        settings.scPort);
  }
}

}  // namespace

bool WireHub(HubContext& hub) {
  hub.hubStartTime = std::chrono::steady_clock::now();
  ReportAddressAndPort(hub.settings);
  ConfigureFeedback(hub);
  StartUpdateCheck(hub);
  return true;
}
