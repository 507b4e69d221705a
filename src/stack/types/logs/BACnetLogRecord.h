#pragma once

#include "stack/encoding/primitives/BACnetPrimitiveBitSTRING.h"
#include "stack/types/logs/BACnetLogDatum.h"
#include "stack/types/time/BACnetDateTime.h"

namespace QVRBACnetStack {

// One entry of a Trend Log's Log_Buffer.
class BACnetLogRecord : public Constructed<BACnetLogRecord> {
 public:
  static const Schema kSchema;

  BACnetLogRecord() = default;
  // A datum or status flags that memory cannot hold leave the copy reset and invalid.
  BACnetLogRecord(const BACnetLogRecord& other) : Constructed() { *this = other; }
  BACnetLogRecord& operator=(const BACnetLogRecord& other);
  BACnetLogRecord(BACnetLogRecord&&) = default;
  BACnetLogRecord& operator=(BACnetLogRecord&&) = default;
  // Null status flags are none.
  BACnetLogRecord(const BACnetDateTime& timestamp, const BACnetLogDatum& logDatum,
                  const BACnetPrimitiveBitSTRING* statusFlags = nullptr);

  // A refusal leaves the record invalid.
  bool SetLogRecord(const BACnetDateTime& timestamp, const BACnetLogDatum& logDatum,
                    const BACnetPrimitiveBitSTRING* statusFlags = nullptr);
  // Takes four bits only, although decoding takes any number.
  bool SetStatusFlags(const BACnetPrimitiveBitSTRING& statusFlags);

  const BACnetDateTime& GetTimestamp() const { return timestamp_; }
  // Both are null when there is none.
  const BACnetLogDatum* GetLogDatum() const { return logDatum_.IsValid() ? &logDatum_ : nullptr; }
  const BACnetPrimitiveBitSTRING* GetStatusFlags() const { return statusFlags_.IsValid() ? &statusFlags_ : nullptr; }

 private:
  BACnetDateTime timestamp_;
  BACnetLogDatum logDatum_;
  BACnetPrimitiveBitSTRING statusFlags_;
};

}  // namespace QVRBACnetStack
