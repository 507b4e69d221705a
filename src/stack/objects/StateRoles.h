// What the property engine must learn of a state beyond its reads and writes. A state takes on a role by deriving
// from it beside ObjectState, and is then found with `FindRole<Role>(device.FindState(object))`.

#pragma once

#include "stack/objects/ObjectState.h"

namespace QVRBACnetStack {

class BACnetPriorityArray;
class BACnetReadRangeACK;
class BACnetReadRangeRequest;
enum class Reliability : uint32_t;

// Null for no state, and for one without the role.
template <class Role>
Role* FindRole(ObjectState* state) {
  return dynamic_cast<Role*>(state);
}

// Keeps the object's priority array, which the host keeps for any other commandable object. Priority_Array,
// Present_Value and Current_Command_Priority are read through this role; the command history is the state's to answer.
class PriorityArrayKeeper {
 public:
  virtual const BACnetPriorityArray& GetPriorityArray() const = 0;
  // 1 to 16, or 0 when every slot is relinquished.
  virtual uint8_t GetActivePriority() const = 0;

 protected:
  ~PriorityArrayKeeper() = default;
};

// Keeps the object's Value_Source, and decides who may replace it (clause 19.5.1.3).
class ValueSourceKeeper {
 public:
  virtual bool WriteValueSource(uint8_t priority, const BACnetValueSource& writer, const BACnetValueSource& source) = 0;

 protected:
  ~ValueSourceKeeper() = default;
};

// A Channel: knows as which datatype the host keeps its Present_Value.
class ChannelDatatypeKeeper {
 public:
  virtual Datatype GetValueDatatype() const = 0;

 protected:
  ~ChannelDatatypeKeeper() = default;
};

// A log: answers a ReadRange of its Log_Buffer. A position or sequence number in the request fits 32 bits.
class LogBufferKeeper {
 public:
  virtual bool HandleReadRangeRequest(const ObjectContext& context, const BACnetReadRangeRequest& request,
                                      BACnetStackErrorContainer& error, BACnetReadRangeACK& ack) = 0;

 protected:
  ~LogBufferKeeper() = default;
};

// Finds faults of its own. Intrinsic reporting asks it before the host.
class ReliabilitySource {
 public:
  // No-fault-detected leaves the answer to the host.
  virtual Reliability GetOwnReliability(const ObjectContext& context) const = 0;

 protected:
  ~ReliabilitySource() = default;
};

// An alarm-and-event state.
class ReliabilityEvaluator {
 public:
  virtual bool IsReliabilityEvaluationInhibited() const = 0;

 protected:
  ~ReliabilityEvaluator() = default;
};

// An Event Enrollment.
class ObjectMonitor {
 public:
  // What Object_Property_Reference names; nothing while it is unset or names another device.
  virtual std::optional<BACnetObjectIdentifier> GetMonitoredLocalObject(uint32_t deviceInstance) const = 0;

 protected:
  ~ObjectMonitor() = default;
};

}  // namespace QVRBACnetStack
