/*
 * Holds event summaries in a vector beside a flag that tells whether more remain. A sender inserts
 * summaries and sets the flag before encoding; a receiver decodes and then walks the offsets from
 * 0 to below GetEventSummaryCount. The schema reaches the list through the private ReadSummaries
 * and WriteSummaries.
 */
#pragma once

#include <vector>

#include "stack/encoding/primitives/BACnetPrimitiveBOOL.h"
#include "stack/services/BACnetConfirmedServiceACK.h"
#include "stack/types/events/BACnetEventSummary.h"

namespace QVRBACnetStack {

// The objects with active or unacknowledged events (clause 13.12). It starts valid: no summaries, and no more to come.
class BACnetGetEventInformationACK final
    : public ServiceAck<BACnetGetEventInformationACK, ConfirmedService::getEventInformation> {
 public:
  static const Schema kSchema;

  template <class T>
  using PerTransition = BACnetEventSummary::PerTransition<T>;

  // The class is final, so this virtual call runs its own Reset, which gives moreEvents_ a value
  // and marks the answer valid.
  BACnetGetEventInformationACK() { Reset(); }

  // Both refuse an invalid summary.
  bool InsertEventSummary(const BACnetEventSummary& summary);
  bool InsertEventSummary(ObjectType type, uint32_t instance, EventState eventState,
                          const PerTransition<bool>& acknowledgedTransitions,
                          const PerTransition<BACnetTimeStamp>& eventTimestamps, NotifyType notifyType,
                          const PerTransition<bool>& eventEnable, const PerTransition<uint32_t>& eventPriorities);
  // Null beyond the end.
  const BACnetEventSummary* GetEventSummary(size_t offset) const;
  size_t GetEventSummaryCount() const { return summaries_.size(); }
  bool SetMoreEvents(bool moreEvents) { return moreEvents_.SetValue(moreEvents); }
  bool GetMoreEvents() const { return moreEvents_.GetValue(); }

  size_t GetMinimumMemoryCount() const override;
  bool IsEqual(const BACnetObjectBase& other) const override;
  void Reset() override;
  bool GetElements(RenderElementList& elements) const override;

 private:
  bool ReadSummaries(FieldReader& reader);
  bool WriteSummaries(FieldWriter& writer) const;

  // Insertion appends and Reset empties it; a pointer from GetEventSummary should not be kept
  // across either.
  std::vector<BACnetEventSummary> summaries_;
  BACnetPrimitiveBOOL moreEvents_;
};

}  // namespace QVRBACnetStack
