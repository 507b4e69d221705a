#pragma once

#include "stack/types/lifts/BACnetLandingCall.h"
#include "stack/types/lifts/LiftList.h"

namespace QVRBACnetStack {

// The landing calls that one door of a lift car is to serve.
class BACnetAssignedLandingCalls : public LiftList<BACnetAssignedLandingCalls, BACnetLandingCall> {
 public:
  static const Schema kSchema;

  BACnetAssignedLandingCalls() = default;
  // Calls that memory cannot hold leave the copy reset and invalid.
  BACnetAssignedLandingCalls(const BACnetAssignedLandingCalls& other) : LiftList() { *this = other; }
  BACnetAssignedLandingCalls& operator=(const BACnetAssignedLandingCalls& other);
  BACnetAssignedLandingCalls(BACnetAssignedLandingCalls&&) = default;
  BACnetAssignedLandingCalls& operator=(BACnetAssignedLandingCalls&&) = default;

  bool InsertLandingCall(std::unique_ptr<BACnetLandingCall>&& call) { return Insert(std::move(call)); }
  const BACnetSequenceOf<BACnetLandingCall>& GetLandingCalls() const { return entries_; }
};

}  // namespace QVRBACnetStack
