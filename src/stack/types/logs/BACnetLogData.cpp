/*
 * Keeps one alternative at a time in the arm inherited from BACnetChoice, and leaves it to kSchema
 * to tell the base class how each one is decoded, encoded, copied and named. Setting a status or a
 * time change replaces the arm, while samples gather in one list over repeated inserts. The
 * getters look the arm up by its type and log an error when it is another one. Encode, Clone,
 * IsEqual and GetElements make a check of their own and then hand over to the base class.
 */
#include "stack/types/logs/BACnetLogData.h"

#include "stack/encoding/codec/Fields.h"
#include "stack/encoding/containers/BACnetSequenceOf.h"
#include "stack/encoding/rendering/RenderedText.h"

namespace QVRBACnetStack {
namespace {

using Samples = BACnetSequenceOf<BACnetSingleLogData>;

}  // namespace

// BACnetLogData ::= CHOICE {
//   log-status [0] BACnetLogStatus, log-data [1] SEQUENCE OF CHOICE { ... }, time-change [2] REAL }
constinit const Schema BACnetLogData::kSchema{
    .name = "BACnetLogData",
    .datatype = Datatype::logData,
    .cloneFailed = "Out of memory when cloning BACnetLogData",
    .copiedBy = "Clone",
    .arms =
        {
            ContextArm<BACnetPrimitiveBitSTRING>(logStatus, "LogStatus", "failed to decode the log status",
                                                 "failed to encode logStatus")
                .OnCopyFailed("Failed to clone the log status"),
            ContextArm<Samples>(logData, "LogData", "failed to decode the log data", "failed to encode logData")
                .OnCopyFailed("Failed to clone a single log data offset=[%u]"),
            ContextArm<BACnetPrimitiveREAL>(timeChange, "TimeChange", "failed to decode the time change",
                                            "failed to encode timeChange")
                .OnCopyFailed("Failed to clone the time change"),
        },
    .badTag = "Failed to decode tag",
    .wrongTagClass = "tag is not a context tag as expected",
    .unknownArm = "invalid context tag",
    .noArm = "log status is invalid",
};

// A constructor has no result to refuse with, so a caller learns of a failure from IsValid.
BACnetLogData::BACnetLogData(const BACnetPrimitiveBitSTRING& status) {
  if (!SetLogStatus(status)) Log().Error("Failed to set the log status");
}

BACnetLogData::BACnetLogData(float timeChangeSeconds) {
  if (!SetTimeChange(timeChangeSeconds)) Log().Error("Failed to set the time change");
}

// The arm is a clone, so the caller keeps its own bit string. The bit count is not looked at here;
// GetLogStatus applies the limit when the status is read.
bool BACnetLogData::SetLogStatus(const BACnetPrimitiveBitSTRING& status) {
  return Choose(logStatus, status.Clone()) || Log().Error("failed to set the log status bit string");
}

bool BACnetLogData::SetTimeChange(float seconds) {
  return Emplace<BACnetPrimitiveREAL>(timeChange, seconds) || Log().Error("failed to set the time change value");
}

// The sample is taken by value, so the caller has given it up even when the insert fails. On a
// default object GetLogDataType answers logStatus, so the first insert creates the list; the
// second finds logData and appends to it.
bool BACnetLogData::InsertSingleLogDataAndTakeControl(std::unique_ptr<BACnetSingleLogData> sample) {
  if (GetLogDataType() != logData) Emplace<Samples>(logData);
  // The result of Emplace is not tested above, so a list that could not be created shows up here
  // as a null pointer.
  auto* samples = dynamic_cast<Samples*>(GetArm());
  // The mark follows the latest insert: a refused sample makes the whole value invalid, and a
  // later one that is taken makes it valid again.
  if (samples && samples->InsertObjectAndTakeControl(std::move(sample))) return MarkValid();
  Log().Error("failed to insert a single log data");
  return MarkInvalid();
}

// The result of Error turns into 0 here, into null in the pointer getters and into false in the
// setters. An empty list gives 0 as well, so ask GetLogDataType to tell the two apart.
size_t BACnetLogData::GetLogDataSize() const {
  if (const auto* samples = GetArmAs<Samples>()) return samples->GetSize();
  return Log().Error("cannot get log data size as this is not a log data");
}

const BACnetSingleLogData* BACnetLogData::GetSingleLogData(size_t index) const {
  if (const auto* samples = GetArmAs<Samples>()) return samples->GetObjectAt(index);
  return Log().Error("cannot get a single log data as this is not a log data");
}

const BACnetPrimitiveBitSTRING* BACnetLogData::GetLogStatus() const {
  const auto* status = GetArmAs<BACnetPrimitiveBitSTRING>();
  if (!status || !status->IsValid()) return Log().Error("log status is not valid");
  // The schema row for the log status sets no length limit, so the limit is kept here: 256 bits
  // are answered, 257 give null.
  if (status->GetBitCount() > BACnetLoggedValue::kMaxBitCount)
    return Log().Error("failed to get the bitstring representing the log status");
  return status;
}

// An empty optional keeps "no time change" apart from a change of 0 seconds.
std::optional<float> BACnetLogData::GetTimeChange() const {
  if (const auto* seconds = GetArmAs<BACnetPrimitiveREAL>()) return seconds->GetValue();
  Log().Error("time change is not valid");
  return std::nullopt;
}

size_t BACnetLogData::Encode(MutableOctets output, BACnetStackErrorContainer& error) const {
  // Inserting takes an invalid sample too.
  const auto* samples = GetArmAs<Samples>();
  // IsValid tells only the mark that the last insert set, so the list is asked as well. An empty
  // output or a value already marked invalid skips this check and goes to the base class.
  if (!output.empty() && IsValid() && samples && !samples->IsValid())
    return Abort(error, AbortReason::other, "log data is invalid");
  return BACnetChoice::Encode(output, error);
}

std::unique_ptr<BACnetObjectBase> BACnetLogData::Clone() const {
  // GetLogStatus is used as the test, so a status that is invalid or has more than 256 bits is not
  // cloned. The other arms go straight to the base class.
  if (GetChoice() == logStatus && !GetLogStatus()) return Log().Error("Failed to get log status to clone");
  return BACnetChoice::Clone();
}

// A valid and an invalid value differ whatever they hold; only when the marks agree are the
// contents compared.
bool BACnetLogData::IsEqual(const BACnetObjectBase& other) const {
  return IsValid() == other.IsValid() && BACnetChoice::IsEqual(other);
}

bool BACnetLogData::GetElements(RenderElementList& elements) const {
  return RenderedParts(
      [&]() -> bool { return HasRequiredFields(kSchema, *this) && BACnetChoice::GetElements(elements); });
}

}  // namespace QVRBACnetStack
