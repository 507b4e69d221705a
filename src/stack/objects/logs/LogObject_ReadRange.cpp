/*
 * Answers a peer's request for part of a log's buffer, chosen by position, time or sequence
 * number. HandleReadRangeRequest has FindReference turn the reference into a position counted from
 * 1, has RangeWindow cut the requested count around it, and lets AnswerWindow copy those records
 * into the acknowledgement. Positions in the buffer and in the window count from 0, so the two
 * countings meet in the finders and must not be mixed.
 */
#include "stack/objects/RangeWindow.h"
#include "stack/objects/logs/LogObject.h"
#include "stack/services/properties/BACnetReadRangeACK.h"
#include "stack/services/properties/BACnetReadRangeRequest.h"
#include "stack/types/logs/SequenceNumbers.h"

namespace QVRBACnetStack {
namespace {

using BACnetStackObjectHelpers::AdvanceSequenceNumber;
using BACnetStackObjectHelpers::GetSequenceNumberOffset;
using BACnetStackObjectHelpers::OldestSequenceNumber;

// The positions that these find count from 1.
constexpr uint64_t kNoRecord = 0;

// The clock may have been set back, so the time stamps are not sorted and cannot be bisected.
uint64_t FindOldestAfter(const BACnetCompactLogBuffer& buffer, const BACnetDateTime& time) {
  for (uint64_t position = 1; position <= buffer.GetCount(); ++position) {
    const std::optional<BACnetDateTime> timestamp = buffer.GetTimestampAt(position - 1);
    // Strictly later: a record stamped with the reference time itself is passed over, and so is
    // one without a time stamp.
    if (timestamp && time < *timestamp) return position;
  }
  return kNoRecord;
}

uint64_t FindNewestBefore(const BACnetCompactLogBuffer& buffer, const BACnetDateTime& time) {
  // The position is unsigned, and counting from 1 lets the loop end at 0 without wrapping. An
  // empty buffer skips it.
  for (uint64_t position = buffer.GetCount(); position >= 1; --position) {
    const std::optional<BACnetDateTime> timestamp = buffer.GetTimestampAt(position - 1);
    if (timestamp && *timestamp < time) return position;
  }
  return kNoRecord;
}

uint64_t FindReference(const BACnetCompactLogBuffer& buffer, uint32_t oldestNumber,
                       const BACnetReadRangeRequest& request) {
  // Handed on unchecked; RangeWindow::At gets the record count along with it.
  if (request.GetRangeType() == RangeType::byPosition) return request.GetReferenceIndex();
  if (request.GetRangeType() == RangeType::byTime) {
    // A positive count reads forward from the first record after the time, a negative one backward
    // from the last record before it.
    return (request.GetCount() > 0 ? FindOldestAfter : FindNewestBefore)(buffer, request.GetReferenceTime());
  }
  const auto number = static_cast<uint32_t>(request.GetReferenceIndex());
  const std::optional<uint32_t> offset = GetSequenceNumberOffset(oldestNumber, number, buffer.GetCount());
  // The offset counts from 0. If the oldest record has number 101, number 103 is at offset 2 and
  // so at position 3.
  return offset ? *offset + 1 : kNoRecord;
}

}  // namespace

// `reporter` is the method under which the answering log's ReadRange logs its faults.
static bool AnswerWindow(const BACnetCompactLogBuffer& buffer, const RangeWindow& window, BACnetReadRangeACK& ack,
                         const char* reporter) {
  const auto here = [reporter](std::source_location location = std::source_location::current()) {
    return Log(location).Named(reporter);
  };
  for (size_t position = window.first; position < window.GetEnd(); ++position) {
    // The acknowledgement takes ownership of what it is given, so it gets a copy and the buffer
    // keeps its record.
    std::unique_ptr<BACnetObjectBase> record = buffer.CopyAt(position);
    if (!record) return here().Error("Failed to clone the log record for ReadRange");
    if (!ack.InsertItemDataAndTakeControl(std::move(record))) {
      return here().Error("Failed to insert the cloned log record into the ReadRange ACK");
    }
  }
  // The flags tell whether the first and the last record of the buffer are included. A window from
  // 4 to an end of 10 in a buffer of 10 has the last but not the first.
  if (!ack.SetResultFlags(window.first == 0, window.GetEnd() == buffer.GetCount(), window.isCut)) {
    return here().Error("failed to set the result flags");
  }
  return ack.SetItemCount(static_cast<uint32_t>(window.count)) || here().Error("failed to set the item count");
}

bool LogObject::HandleReadRangeRequest(const ObjectContext&, const BACnetReadRangeRequest& request,
                                       BACnetStackErrorContainer&, BACnetReadRangeACK& ack) {
  const RangeType type = request.GetRangeType();
  // Comes before the test of the count, which matters only to requests with a range.
  if (type == RangeType::none)
    return AnswerWindow(buffer_, RangeWindow::FromStart(GetRecordCount()), ack, kind_.reporters.readRange);
  if (request.GetCount() == 0) return InLogType(kind_.reporters.readRange).Error("count cannot be zero");

  // The newest record carries the total count. With a total of 150 and 50 records held, the oldest
  // is number 101.
  const uint32_t oldestNumber = OldestSequenceNumber(totalRecordCount_, GetRecordCount());
  const std::optional<RangeWindow> window =
      RangeWindow::At(FindReference(buffer_, oldestNumber, request), request.GetCount(), GetRecordCount());
  // A reference that leads to no record gets an empty answer, not an error.
  if (!window) return ack.SetEmptyResponse();
  if (!AnswerWindow(buffer_, *window, ack, kind_.reporters.readRange)) return false;
  if (type == RangeType::byPosition) return true;
  // Lets the peer carry on by number: with 101 as the oldest and a window starting at 2, the first
  // record sent is 103.
  return ack.SetFirstSequenceNumber(AdvanceSequenceNumber(oldestNumber, static_cast<uint32_t>(window->first))) ||
         InLogType(kind_.reporters.readRange).Error("failed to set the first sequence number");
}

}  // namespace QVRBACnetStack
