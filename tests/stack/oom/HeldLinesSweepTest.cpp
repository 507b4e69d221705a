// The setters of objects and Network Ports, and the clock arithmetic of a Timer, each refusing what it is given while
// the log holds its lines, as a trend log's or an averaging object's sampling holds them while it reads a property: the
// line that a refusal writes then takes memory, and with that memory failing it is written at once. Each refusal
// answers as it does with no failure, and the object shows what it showed before.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "allocator/FailingAllocator.h"
#include "stack/encoding/BACnetStackErrorContainer.h"
#include "stack/encoding/containers/BACnetAbstractSyntaxType.h"
#include "stack/network/proxy/BACnetStackDeviceAddressProxyTable.h"
#include "stack/objects/BACnetUtcOffsetSource.h"
#include "stack/objects/access/BACnetStackAccessDoor.h"
#include "stack/objects/lighting/BACnetStackBinaryLightingOutput.h"
#include "stack/objects/logs/BACnetStackTrendLog.h"
#include "stack/objects/ports/BACnetStackNetworkPortIpv4.h"
#include "stack/objects/ports/BACnetStackNetworkPortMSTP.h"
#include "stack/objects/ports/BACnetStackNetworkPortSC.h"
#include "stack/objects/scheduling/BACnetStackTimer.h"
#include "stack/oom/Fixture.h"
#include "stack/oom/Refusals.h"
#include "stack/oom/Sweep.h"
#include "stack/services/discovery/BACnetIAmRequest.h"
#include "stack/types/addressing/BACnetAddressBinding.h"
#include "support/Hex.h"

namespace QVRBACnetStack::OutOfMemorySweep {
namespace {

class HeldLinesSweep : public OutOfMemory {};

// Each of `calls` under a hold of its own, on an object that `make` makes: the answers, and what `look` shows of the
// object after them, are those of the run in which every allocation succeeds.
template <class T>
Operation HeldRefusals(std::string name, std::function<std::shared_ptr<T>()> make, Calls<T> calls,
                       std::function<std::string(T&)> look) {
  auto whole = std::make_shared<std::string>();
  {
    const std::shared_ptr<T> made = make();
    *whole = AnswersOf(*made, calls);
    *whole += look(*made);
  }
  return {std::move(name), [=] {
            std::shared_ptr<T> made;
            {
              const FailingAllocator::Pause pause;
              made = make();
            }
            auto answers = std::make_shared<std::string>();
            return Trial{[=] { *answers = AnswersOf(*made, calls); },
                         [=]() -> std::string {
                           const FailingAllocator::Pause pause;
                           const std::string shown = *answers + look(*made);
                           return shown == *whole ? "" : "answered and showed " + shown + " where it gives " + *whole;
                         }};
          }};
}

// The properties of a port that its setters change, as a peer reads them.
std::string PropertiesOf(const BACnetStackNetworkPortBase& port, std::initializer_list<PropertyId> properties) {
  std::string shown;
  for (const PropertyId property : properties) {
    BACnetAbstractSyntaxType value;
    BACnetStackErrorContainer error;
    if (port.GetNetworkPortProperty({property, {}, value, error}).IsServed()) shown += ToHex(EncodingOf(value));
    shown += " ";
  }
  return shown;
}

using SC = BACnetStackNetworkPortSC;
using Ipv4 = BACnetStackNetworkPortIpv4;
using Base = BACnetStackNetworkPortBase;

std::vector<Operation> PortRefusals() {
  const auto ipv4 = [] { return std::make_shared<Ipv4>(NetworkPortParameters{}); };
  const auto sc = [] { return std::make_shared<SC>(NetworkPortParameters{}); };
  const auto value = std::make_shared<BACnetAbstractSyntaxType>();
  return {
      HeldRefusals<Ipv4>(
          "the setters of every Network Port, given what they refuse", ipv4,
          {[](Ipv4& port) -> int64_t { return port.SetDeviceAddressProxyTimeout(0); },
           [](Ipv4& port) -> int64_t { return port.SetNetworkNumber(65535); },
           [](Ipv4& port) -> int64_t { return port.SetNetworkNumberQuality(static_cast<NetworkNumberQuality>(9)); },
           // A known quality for an unknown network.
           [](Ipv4& port) -> int64_t { return port.SetNetworkNumberQuality(NetworkNumberQuality::configured); },
           [](Ipv4& port) -> int64_t { return port.SetPendingNetworkNumber(65535); },
           [value](Ipv4& port) -> int64_t {
             BACnetStackErrorContainer error;
             return port.Base::SetNetworkPortProperty({PropertyId::networkNumber, {}, *value, error}).IsDeclined();
           },
           [](Ipv4& port) -> int64_t { return port.SetBacnetIpMode(static_cast<IPMode>(9)); }},
          [](Ipv4& port) {
            return PropertiesOf(
                       port, {PropertyId::networkNumber, PropertyId::networkNumberQuality, PropertyId::bacnetIpMode}) +
                   std::to_string(port.GetEffectiveNetworkNumber());
          }),
      HeldRefusals<SC>(
          "the setters of a BACnet/SC Network Port, given what they refuse", sc,
          {[](SC& port) -> int64_t { return port.SetSCConnectWaitTimeout(1); },
           [](SC& port) -> int64_t { return port.SetSCDisconnectWaitTimeout(1); },
           [](SC& port) -> int64_t { return port.SetSCHeartbeatTimeout(1); },
           [](SC& port) -> int64_t { return port.SetSCHubConnectorState(static_cast<SCHubConnectorState>(9)); },
           [](SC& port) -> int64_t { return port.SetSCMaxBVLCLengthAccepted(1); },
           [](SC& port) -> int64_t { return port.SetSCMaxNPDULengthAccepted(1); },
           [](SC& port) -> int64_t { return port.SetSCMaximumReconnectTime(1); },
           [](SC& port) -> int64_t { return port.SetSCMinimumReconnectTime(1); }},
          [](SC& port) {
            return PropertiesOf(port, {PropertyId::scConnectWaitTimeout, PropertyId::scDisconnectWaitTimeout,
                                       PropertyId::scHeartbeatTimeout, PropertyId::scHubConnectorState,
                                       PropertyId::maxBvlcLengthAccepted, PropertyId::maxNpduLengthAccepted,
                                       PropertyId::scMaximumReconnectTime, PropertyId::scMinimumReconnectTime});
          }),
  };
}

// An MS/TP port on network 7 that proxies three subordinates, whose I-Ams it keeps in the other order, and mirrors them
// in a proxy table that lives as long as the port: disabling the proxy forgets them all, each erased from among the
// others.
std::shared_ptr<BACnetStackNetworkPortMSTP> MakeProxyingPort() {
  struct Both {
    BACnetStackDeviceAddressProxyTable table;
    BACnetStackNetworkPortMSTP port{
        NetworkPortParameters{ProtocolLevel::bacnetApplication, 7, NetworkNumberQuality::configured}};
  };
  auto both = std::make_shared<Both>();
  const BACnetStackDeviceAddressProxyTable::NetworkTimeout networks[] = {{7, 300}};
  both->table.SetNetworks(networks);
  const std::shared_ptr<BACnetStackNetworkPortMSTP> port(both, &both->port);
  port->AttachAddressProxyTable(both->table);
  port->SetProxyCapable(true);
  port->SetSubordinateProxyEnable(true);
  for (const uint8_t mac : {0x0A, 0x0B, 0x0C}) {
    EXPECT_TRUE(port->AddSubordinateAddressBinding({mac, 0, Octets(&mac, 1)}));
  }
  for (const uint8_t mac : {0x0C, 0x0B, 0x0A}) {
    port->CacheSubordinateIAm(mac, BACnetIAmRequest(mac, 480, Segmentation{3}, 260), 100);
  }
  return port;
}

std::vector<Operation> PortCalls() {
  using MSTP = BACnetStackNetworkPortMSTP;
  std::vector<Operation> operations = PortRefusals();
  operations.push_back(HeldRefusals<MSTP>(
      "BACnetStackNetworkPortMSTP::SetSubordinateProxyEnable, off with subordinates bound", MakeProxyingPort,
      {[](MSTP& port) -> int64_t {
        port.SetSubordinateProxyEnable(false);
        return port.HasSubordinateAddressBinding({0x0A, 0x0A});
      }},
      [](MSTP& port) {
        return PropertiesOf(port, {PropertyId::subordinateAddressBinding, PropertyId::subordinateProxyEnable});
      }));
  return operations;
}

TEST_F(HeldLinesSweep, SettersOfNetworkPorts) { Sweep(PortCalls); }

TEST_F(HeldLinesSweep, SettersOfObjectsAndTheClockOfATimer) {
  Sweep([] {
    using Door = BACnetStackAccessDoor;
    using Light = BACnetStackBinaryLightingOutput;
    using Log = BACnetStackTrendLog;
    // The last second that a BACnet Date holds: no moment comes after it.
    struct Clock {
      BACnetDateTime start{BACnetPrimitiveDATE(254, 12, 31, 2), BACnetPrimitiveTIME(23, 59, 59, 0)};
      BACnetDateTime end;
    };
    return std::vector<Operation>{
        HeldRefusals<Door>(
            "BACnetStackAccessDoor::SetDoorAlarmState out of range", [] { return std::make_shared<Door>(); },
            {[](Door& door) -> int64_t { return door.SetDoorAlarmState(static_cast<DoorAlarmState>(200)); }},
            [](Door& door) { return std::to_string(static_cast<unsigned>(door.GetDoorAlarmState())); }),
        HeldRefusals<Light>(
            "BACnetStackBinaryLightingOutput::SetRelinquishDefault out of range",
            [] { return std::make_shared<Light>(); },
            {[](Light& light) -> int64_t { return light.SetRelinquishDefault(static_cast<BinaryLightingPV>(7)); }},
            [](Light& light) { return std::to_string(light.GetPhysicalValue()); }),
        HeldRefusals<Clock>(
            "BACnetStackTimer::AddMilliseconds past the last date", [] { return std::make_shared<Clock>(); },
            {[](Clock& clock) -> int64_t {
              clock.end = BACnetStackTimer::AddMilliseconds(clock.start, 10'000);
              return clock.end.IsValid();
            }},
            [](Clock& clock) { return ToHex(EncodingOf(clock.end)); }),
        HeldRefusals<Log>(
            "SamplingLog::IsLoggingDue with no current time", [] { return std::make_shared<Log>(10); },
            {[](Log& log) -> int64_t {
              BACnetFixedUtcOffsetSource utcOffset(0);
              return log.IsLoggingDue(0, utcOffset);
            }},
            [](Log& log) { return std::to_string(log.GetTotalRecordCount()); }),
    };
  });
}

}  // namespace
}  // namespace QVRBACnetStack::OutOfMemorySweep
