#include "stack/services/files/BACnetAtomicWriteFileACK.h"

#include "stack/encoding/codec/Fields.h"

namespace QVRBACnetStack {

namespace {

constexpr auto kPositionTag = static_cast<uint8_t>(FileAccess::stream);
constexpr auto kRecordTag = static_cast<uint8_t>(FileAccess::record);

}  // namespace

// AtomicWriteFile-ACK ::= CHOICE { file-start-position [0] INTEGER, file-start-record [1] INTEGER }
constinit const Schema BACnetAtomicWriteFileACK::kSchema{
    .name = "BACnetAtomicWriteFileACK",
    .datatype = Datatype::atomicWriteFileAck,
    .typeName = "AtomicWriteFileAck",
    .encodeFailed = "Failed to encode fileStart",
    .arms = {
        Context<&BACnetAtomicWriteFileACK::fileStartPosition_>(kPositionTag, "FileStartPosition"),
        Context<&BACnetAtomicWriteFileACK::fileStartRecord_>(kRecordTag, "FileStartRecord"),
    }};

BACnetAtomicWriteFileACK::BACnetAtomicWriteFileACK(FileAccess access, int32_t start) {
  if (access == FileAccess::stream) {
    SetFileStartPosition(start);
  } else if (access == FileAccess::record) {
    SetFileStartRecord(start);
  } else {
    Log().Error("Invalid fileAccessMethod");
  }
}

// Both arms are an INTEGER, so it is read first, under whatever tag it has.
size_t BACnetAtomicWriteFileACK::Decode(Octets input, BACnetStackErrorContainer& error) {
  Reset();
  if (input.empty()) return Reject(error, RejectReason::other, "Invalid parameters");
  BACnetPrimitiveINT start;
  const size_t length = start.Decode(input, error);
  if (length == 0) return Log().Error("Failed to decode fileStart");

  const uint16_t tagNumber = start.GetContextTagNumber();
  if (tagNumber != kPositionTag && tagNumber != kRecordTag) {
    return Reject(error, RejectReason::invalidTag, "Invalid context tag in AtomicWriteFileACK: tag=[%d]",
                  tagNumber == kNoContextTag ? -1 : tagNumber);
  }
  Choose(tagNumber == kPositionTag ? fileStartPosition_ : fileStartRecord_, start.GetValue());
  return length;
}

void BACnetAtomicWriteFileACK::Choose(BACnetPrimitiveINT& arm, int32_t start) {
  Reset();
  arm.SetValue(start);
  MarkValid();
}

}  // namespace QVRBACnetStack
