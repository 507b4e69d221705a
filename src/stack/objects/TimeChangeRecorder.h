#pragma once

#include "stack/objects/ObjectContext.h"

namespace QVRBACnetStack {

// The device's clock was set.
struct TimeChange {
  int64_t now = 0;        // by the new clock
  float seconds = 0;      // the step; negative when the clock went back
  int32_t utcOffset = 0;  // for the record's time stamp
};

// The role (see StateRoles.h) of a log, whose readers need to know why its time stamps jump.
class TimeChangeRecorder {
 public:
  // False when the record could not be made.
  virtual bool RecordTimeChange(const ObjectContext& context, const TimeChange& change) = 0;

 protected:
  ~TimeChangeRecorder() = default;
};

}  // namespace QVRBACnetStack
