/*
 * Supplies the setting and the vocabulary for the tests of notification classes and forwarders.
 * Its static helpers build encoded recipients, destinations and lists as hex text; SetRecipients
 * and Remove apply them to an object, and TakeTargets tells where the resulting frames went. The
 * helpers that change the setting also discard the frames this causes, so that a later take holds
 * only notifications.
 */
#pragma once

#include "ReportingFixture.h"
#include "stack/objects/DABTable.h"

namespace QVRBACnetStack {

// Analog Input 1 reports to Notification Class 5: HIGH_LIMIT above 50, and whatever Reliability the host gives it.
class NotificationFixture : public ReportingFixture {
 protected:
  using Text = std::string;
  using Texts = std::vector<Text>;

  static constexpr BACnetObjectIdentifier kClassObject{ObjectType::notificationClass, kClass};
  static constexpr uint32_t kSecondPort = 2;
  inline static const Text kNoon = "2E A4 7C 05 01 03 B4 0C 00 00 00 2F";
  inline static const Text kNever = "2E A4 FF FF FF FF B4 FF FF FF FF 2F";
  inline static const Text kAlways = "82 01 FE B4 00 00 00 00 B4 17 3B 3B 63";

  // The member reporting is set before this body runs, so the algorithm can be attached to it
  // here.
  NotificationFixture() {
    AttachEventAlgorithm(reporting);
    Allow(kClassObject, {PropertyId::recipientList, PropertyId::notificationClass});
    host.Run();
    host.TakeSent();
  }

  // Gives a single octet; a value above 255 would lose its upper bits.
  static Text Octet(size_t value) { return ToHex(std::vector{static_cast<uint8_t>(value)}); }

  // Recipients
  static Text Device(uint8_t instance) { return "0C 02 00 00 " + Octet(instance); }
  static Text ThisDevice() { return "0C 02 05 EF 9E"; }
  // Network 0 is the local one. An empty MAC makes the recipient a broadcast; any other must have
  // six octets, since the length in front of it is fixed.
  static Text Address(const Text& mac, uint8_t network = 0) {
    return "1E 21 " + Octet(network) + (mac.empty() ? " 60" : " 65 06 " + mac) + " 1F";
  }
  // On the subnet 192.168.1.
  static Text Mac(uint8_t node) { return "C0 A8 01 " + Octet(node) + " BA C0"; }
  static Text Everyone() { return "1E 22 FF FF 60 1F"; }

  // The defaults accept every transition at any time, so a test names only the terms it is about.
  struct Terms {
    uint8_t process = 1;
    bool confirmed = false;
    Text transitions = "E0";
    Text window = kAlways;
  };
  static Text To(const Text& recipient, const Terms& terms) {
    return terms.window + " " + recipient + " 21 " + Octet(terms.process) + (terms.confirmed ? " 11" : " 10") +
           " 82 05 " + terms.transitions;
  }
  static Text To(const Text& recipient) { return To(recipient, Terms{}); }

  static Text Joined(const Texts& elements) {
    Text list;
    for (const Text& element : elements) list += (list.empty() ? "" : " ") + element;
    return list;
  }

  void SetRecipients(const Texts& destinations, BACnetObjectIdentifier object = kClassObject) {
    // Replaces the whole list. A failed assertion leaves only this function, and the test goes on
    // after the call.
    ASSERT_EQ(host.Write(object, PropertyId::recipientList, Joined(destinations)), "ok");
    host.TakeSent();  // the Who-Is for new devices
  }

  // "ok", or the refusal and the position of the element.
  Text Remove(BACnetObjectIdentifier object, PropertyId list, const BACnetAbstractSyntaxType& elements) {
    BACnetStackErrorContainer error;
    if (device.RemoveGeneratedPropertyValueElement(object, host.callbacks, {list, {}, elements, error}).IsServed()) {
      return "ok";
    }
    return Outcome(error) + " at " + std::to_string(error.GetFirstFailedElementNumber());
  }

  template <class Element>
  static BACnetAbstractSyntaxType ListOf(const Texts& elements) {
    BACnetAbstractSyntaxType list;
    for (const Text& element : elements) list.Emplace<Element>(Decoded<Element>(element));
    return list;
  }

  void HearIAm(uint8_t instance, const Text& mac, uint32_t port = FakeHost::kIpPort) {
    // The length octet 14 stands for the 20 octets of this frame, so it has to change with any
    // field that changes its size. The receiving address follows the port.
    host.ReceiveIp("81 0A 00 14 01 00 10 00 C4 02 00 00 " + Octet(instance) + " 22 05 C4 91 03 21 07", mac,
                   port == kSecondPort ? "0A 00 00 01 BA C0" : FakeHost::kOwnIpAddress, port);
    host.TakeSent();
  }

  bool IsBindingHeld(uint32_t instance) { return device.GetAddressBindings().GetState(instance).has_value(); }

  // Where each frame since the last take went: "<MAC> by <port>" or "all by <port>".
  Texts TakeTargets() {
    Texts targets;
    for (const FakeHost::Frame& frame : host.TakeSent()) {
      // A broadcast shows no address, only the port it left by.
      targets.push_back((frame.broadcast ? "all" : ToHex(frame.peer)) + " by " + std::to_string(frame.port));
    }
    return targets;
  }
  static Text At(uint8_t node) { return Mac(node) + " by 1"; }

  BACnetStackAlarmAndEventObject& reporting = AddReporting();
};

}  // namespace QVRBACnetStack
