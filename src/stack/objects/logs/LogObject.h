#pragma once

#include "stack/encoding/primitives/NamedBitStrings.h"
#include "stack/objects/BACnetUtcOffsetSource.h"
#include "stack/objects/StateRoles.h"
#include "stack/objects/TimeChangeRecorder.h"
#include "stack/objects/logs/BACnetCompactLogBuffer.h"

namespace QVRBACnetStack {

// The host's clock, and the UTC offset by which a record's time stamp is made of it.
struct LogTime {
  BACnetDateTime ToTimestamp() const { return {now, utcOffset}; }

  int64_t now = 0;
  int32_t utcOffset = 0;
};

// What Trend Log, Trend Log Multiple and Event Log have in common (clauses 12.25, 12.30 and 12.27): a buffer of
// numbered records that ReadRange answers, and the rules for when it is written to. A new log is enabled and has no
// start or stop time. Each time that logging stops or resumes, one log-status record says so.
class LogObject : public ObjectState, public LogBufferKeeper, public TimeChangeRecorder {
 public:
  uint32_t GetBufferSize() const { return buffer_.GetCapacity(); }
  uint32_t GetRecordCount() const { return buffer_.GetCount(); }
  // The sequence number of the newest record.
  uint32_t GetTotalRecordCount() const { return totalRecordCount_; }
  bool IsStopWhenFull() const { return stopWhenFull_; }

  // For the owner. Unlike a peer's write, none of these makes a record.
  void SetEnable(bool enable) { enable_ = enable; }
  void SetStopWhenFull(bool stopWhenFull) { stopWhenFull_ = stopWhenFull; }
  void SetLogStatus(bool disabled, bool purged, bool interrupted) { status_ = {disabled, purged, interrupted}; }

  // Whether records are taken now. It keeps log-disabled in step with the answer.
  bool ShouldLog(int64_t now, BACnetUtcOffsetSource& utcOffset);
  bool InsertLogStatusRecord(LogTime time);

  PropertyResult ReadGenerated(const ObjectContext& context, const PropertyRead& read) override;
  PropertyResult WriteGenerated(const ObjectContext& context, const PropertyWrite& write) override;
  // (LogObject_ReadRange.cpp)
  bool HandleReadRangeRequest(const ObjectContext& context, const BACnetReadRangeRequest& request,
                              BACnetStackErrorContainer& error, BACnetReadRangeACK& ack) override;

 protected:
  // Where the three logs differ.
  struct Kind {
    LogRecordType recordType;
    const char* insertFailure;
    const char* lastInsertFailure;  // of the record after which only the closing status record fits
    bool closesWithDisabledAlone;   // that status record drops the other two flags
    // The methods under which the lines of its operations report. The Event Log's have names of their own; a Trend
    // Log's and a Trend Log Multiple's report under the named methods that they work for.
    struct Reporters {
      const char* insert;        // of a record
      const char* insertStatus;  // of a log-status record
      const char* shouldLog;
      const char* readRange;
      const char* propertyRead;  // by a peer
      const char* propertyWrite;
    } reporters;
  };

  LogObject(const Kind& kind, uint32_t bufferSize);

  // Null when it cannot be made.
  virtual std::unique_ptr<BACnetObjectBase> MakeStatusRecord(LogTime time, const BACnetLogStatus& status) const = 0;

  // False when the record is not logged. With Stop_When_Full the last place is kept for the record that says so.
  bool Insert(const BACnetObjectBase& record, LogTime time);
  // Empties the buffer, and tells a BUFFER_READY algorithm.
  void Purge(const ObjectContext& context);
  // Has the alarms checked when Total_Record_Count has moved since the last call.
  void NoteNewRecords(const ObjectContext& context, DeviceTick& tick);

  static PropertyResult RefuseDatatype(const PropertyWrite& write, const char* propertyName, const LogSite& site = {});

 private:
  struct Status {
    bool disabled = false;
    bool purged = false;
    bool interrupted = false;
  };

  bool Add(const BACnetObjectBase& record);
  void IncrementTotalRecordCount();
  // The place of a log line, under the method of the kind's `reporters` that it belongs to.
  static LogSite InLogType(const char* reporter, std::source_location location = std::source_location::current()) {
    return Log(location).Named(reporter);
  }
  LogSite InPropertyRead(std::source_location location = std::source_location::current()) const {
    return Log(location).Named(kind_.reporters.propertyRead);
  }
  LogSite InPropertyWrite(std::source_location location = std::source_location::current()) const {
    return Log(location).Named(kind_.reporters.propertyWrite);
  }
  std::unique_ptr<BACnetObjectBase> MakeCurrentStatusRecord(LogTime time) const;
  bool CloseFullBuffer(LogTime time);

  bool StopsBeforeItStarts() const;
  bool IsWithinWindow(int64_t now, BACnetUtcOffsetSource& utcOffset) const;
  void SetLogDisabled(bool disabled, int64_t now, BACnetUtcOffsetSource& utcOffset, const char* description);

  PropertyResult ReadOwnValue(const PropertyRead& read) const;
  PropertyResult WriteEnable(const ObjectContext& context, const PropertyWrite& write);
  PropertyResult WriteRecordCount(const ObjectContext& context, const PropertyWrite& write);
  PropertyResult WriteStopWhenFull(const ObjectContext& context, const PropertyWrite& write);

  const Kind& kind_;
  BACnetCompactLogBuffer buffer_;
  bool enable_ = true;
  bool stopWhenFull_ = false;
  Status status_;
  // A pattern sets no limit.
  BACnetDateTime startTime_;
  BACnetDateTime stopTime_;

  uint32_t totalRecordCount_ = 0;
  uint32_t lastCheckedTotalRecordCount_ = 0;
  uint32_t notificationThreshold_ = 0;
  uint32_t recordsSinceNotification_ = 0;
};

}  // namespace QVRBACnetStack
