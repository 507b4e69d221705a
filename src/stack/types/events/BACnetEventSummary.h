#pragma once

#include <array>

#include "stack/encoding/primitives/BACnetPrimitiveObjectIdentifier.h"
#include "stack/encoding/primitives/NamedBitStrings.h"
#include "stack/enums/EventEnums.h"
#include "stack/types/time/BACnetTimeStamp.h"

namespace QVRBACnetStack {

// The event state of one object, as GetEventInformation lists it (clause 13.12). It is never a property's value, and
// so no BACnetObjectBase; it is valid whenever all of its members are.
class BACnetEventSummary : public ICodable, public IRenderable {
 public:
  // In the order to-offnormal, to-fault, to-normal.
  template <class T>
  using PerTransition = std::array<T, BACnetEventTransitionBits::kBitCount>;

  BACnetEventSummary() = default;
  // The first value that is refused leaves it and all later members unset.
  BACnetEventSummary(ObjectType objectType, uint32_t objectInstance, EventState eventState,
                     const PerTransition<bool>& acknowledgedTransitions,
                     const PerTransition<BACnetTimeStamp>& eventTimestamps, NotifyType notifyType,
                     const PerTransition<bool>& eventEnable, const PerTransition<uint32_t>& eventPriorities);

  bool SetEventTimestamp(const BACnetTimeStamp& timestamp, size_t transition);

  BACnetObjectIdentifier GetObjectIdentifier() const { return objectIdentifier_.GetValue(); }
  EventState GetEventState() const { return eventState_.Get(); }
  const BACnetEventTransitionBits& GetAcknowledgedTransitions() const { return acknowledgedTransitions_; }
  const PerTransition<BACnetTimeStamp>& GetEventTimestamps() const { return eventTimestamps_; }
  NotifyType GetNotifyType() const { return notifyType_.Get(); }
  const BACnetEventTransitionBits& GetEventEnable() const { return eventEnable_; }
  const PerTransition<BACnetPrimitiveUINT>& GetEventPriorities() const { return eventPriorities_; }

  // A failure leaves what was decoded before it, and the summary invalid; a bad end of the priorities leaves it empty.
  size_t Decode(Octets input, BACnetStackErrorContainer& error) override;
  size_t Encode(MutableOctets output, BACnetStackErrorContainer& error) const override;
  size_t GetMinimumMemoryCount() const;
  bool IsValid() const;
  bool IsEqual(const BACnetEventSummary& other) const;
  void Reset() { *this = {}; }
  std::string GetTypeName() const override { return "EventSummary"; }
  bool GetElements(RenderElementList& elements) const override;

 private:
  struct Member {
    const BACnetObjectBase& value;
    const char* renderName;
    uint8_t tag;
  };

  std::array<Member, 11> GetMembers() const;
  bool ReadMembers(FieldReader& reader);
  bool WriteMembers(FieldWriter& writer) const;

  bool SetObjectIdentifier(ObjectType objectType, uint32_t objectInstance);
  bool SetEventState(EventState eventState);
  bool SetAcknowledgedTransitions(const PerTransition<bool>& transitions);
  bool SetNotifyType(NotifyType notifyType);
  bool SetEventEnable(const PerTransition<bool>& transitions);
  bool SetEventPriority(uint32_t priority, size_t transition);

  BACnetPrimitiveObjectIdentifier objectIdentifier_;
  BACnetEventState eventState_;
  BACnetEventTransitionBits acknowledgedTransitions_;
  PerTransition<BACnetTimeStamp> eventTimestamps_;
  BACnetNotifyType notifyType_;
  BACnetEventTransitionBits eventEnable_;
  PerTransition<BACnetPrimitiveUINT> eventPriorities_;
};

}  // namespace QVRBACnetStack
