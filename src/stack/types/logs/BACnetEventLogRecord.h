#pragma once

#include "stack/types/logs/BACnetEventLogDatum.h"
#include "stack/types/time/BACnetDateTime.h"

namespace QVRBACnetStack {

// One entry of an Event Log's Log_Buffer. It is valid once both of its fields are.
class BACnetEventLogRecord : public Constructed<BACnetEventLogRecord> {
 public:
  static const Schema kSchema;

  BACnetEventLogRecord() = default;
  // A datum that memory cannot hold leaves the copy reset and invalid.
  BACnetEventLogRecord(const BACnetEventLogRecord& other) : Constructed() { *this = other; }
  BACnetEventLogRecord& operator=(const BACnetEventLogRecord& other);
  BACnetEventLogRecord(BACnetEventLogRecord&&) = default;
  BACnetEventLogRecord& operator=(BACnetEventLogRecord&&) = default;

  // An invalid timestamp is taken, and answered with false.
  bool SetTimestamp(const BACnetDateTime& timestamp);
  // An invalid datum changes nothing.
  bool SetLogDatum(const BACnetEventLogDatum& logDatum);

  const BACnetDateTime& GetTimestamp() const { return timestamp_; }
  const BACnetEventLogDatum& GetLogDatum() const { return logDatum_; }

 private:
  BACnetDateTime timestamp_;
  BACnetEventLogDatum logDatum_;
};

}  // namespace QVRBACnetStack
