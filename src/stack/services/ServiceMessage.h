#pragma once

#include "stack/encoding/codec/BACnetConstructed.h"
#include "stack/enums/ServiceChoices.h"

namespace QVRBACnetStack {

// Ties a request or acknowledgement to its schema and its service choice. A class names it through the alias beside
// its base, and joins that base's table in ServiceFactories.cpp:
//
//   class BACnetFooRequest final : public ConfirmedRequest<BACnetFooRequest, ConfirmedService::foo> {
//    public:
//     static const Schema kSchema;
//
// Decode is given the octets after the service choice. The answer 0 with a valid message means no parameters.
template <class Derived, class Base, auto Service>
class ServiceMessage : public Constructed<Derived, Base> {
 public:
  static constexpr auto kService = Service;

  using Constructed<Derived, Base>::Constructed;

  decltype(Service) GetServiceChoice() const override { return Service; }
};

// The copy that a PDU keeps of a message; null for an invalid message, or when memory runs out.
template <class Message>
std::unique_ptr<Message> CloneIfValid(const Message& message) {
  return message.IsValid() ? CloneOf(message) : nullptr;
}

}  // namespace QVRBACnetStack
