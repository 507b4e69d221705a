#pragma once

#include <set>

#include "stack/datalink/sc/BACnetDataLinkSC.h"
#include "support/FakeHost.h"

namespace QVRBACnetStack {

// A FakeHost with the WebSockets of BACnet/SC. Client N has the VMAC and UUID of node N unless a test says otherwise.
// What the stack does to them is told in order, joined by " | ":
//
//   "2: 0B 00 00 07"   a frame for client 2, or for any other connection string
//   "close 2"
//   "listen URI", "stop URI"
class FakeScHost : public FakeHost {
 public:
  static constexpr uint32_t kScPort = 2;
  static constexpr BACnetObjectIdentifier kScPortObject{ObjectType::networkPort, kScPort};
  static inline const std::string kAcceptUri = "wss://hub:4443";
  static inline const std::string kOwnUuid = "53 43 48 55 42 2D 44 45 4D 4F 2D 33 38 39 30 32";
  static inline const std::string kOwnVmac = "22 33 38 39 30 32";

  FakeScHost();

  // The device, its UUID and its BACnet/SC port.
  void AddScDevice();
  void StartHub(uint16_t maximumPeers = 4);
  BACnetDataLinkSC& Link();

  static std::string Connection(unsigned client) { return kAcceptUri + "|client=" + std::to_string(client); }
  static std::string Vmac(unsigned node);
  static std::string Uuid(unsigned node);
  static std::string ConnectRequest(const std::string& vmac, const std::string& uuid,
                                    const std::string& maximumLengths = "18 00 05 D9");

  std::string TakeEvents() { return std::exchange(events_, {}); }
  // These answer TakeEvents().
  std::string From(unsigned client, std::string_view hex);
  std::string Join(unsigned client) { return From(client, ConnectRequest(Vmac(client), Uuid(client))); }
  // The frame for one tick, and what that tick did.
  std::string TickWith(unsigned client, std::string_view hex);

  std::set<std::string, std::less<>> refusedUris;    // the host cannot listen there
  std::set<std::string, std::less<>> brokenSockets;  // it cannot send there

 private:
  void Note(const std::string& event);

  std::string events_;
};

}  // namespace QVRBACnetStack
