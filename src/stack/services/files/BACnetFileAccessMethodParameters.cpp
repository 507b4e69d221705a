#include "stack/services/files/BACnetFileAccessMethodParameters.h"

#include "stack/encoding/codec/Fields.h"
#include "stack/encoding/rendering/RenderElementList.h"

namespace QVRBACnetStack {

// SEQUENCE { file-start-position or file-start-record INTEGER, requested-octet-count or requested-record-count Unsigned
// }
constinit const Schema BACnetFileAccessParameters::kSchema{
    .name = "BACnetFileAccessParameters",
    .datatype = Datatype::fileAccessParameters,
    .fields = {
        Application<&BACnetFileAccessParameters::fileStart_>("FileStartPosition").LoggedAs("file Start"),
        Application<&BACnetFileAccessParameters::requestedCount_>("RequestedOctetCount").LoggedAs("requestedCount"),
    }};

bool BACnetFileAccessParameters::SetFileAccessMethod(FileAccess access) {
  if (access > FileAccess::record) {
    return Log().Error("Invalid accessMethod=[%u], must be streamAccess (0) or recordAccess (1)",
                       static_cast<unsigned>(access));
  }
  access_ = access;
  return true;
}

bool BACnetFileAccessParameters::SetFileAccessParameters(FileAccess access, int32_t start, uint32_t count) {
  if (!SetFileAccessMethod(access)) return false;
  fileStart_.SetValue(start);
  requestedCount_.SetValue(count);
  return MarkValid();
}

bool BACnetFileAccessParameters::IsEqual(const BACnetObjectBase& other) const {
  return BACnetConstructed::IsEqual(other) && static_cast<const BACnetFileAccessParameters&>(other).access_ == access_;
}

void BACnetFileAccessParameters::Reset() {
  BACnetConstructed::Reset();
  access_ = FileAccess::stream;
}

bool BACnetFileAccessParameters::GetElements(RenderElementList& elements) const {
  if (access_ == FileAccess::stream) return BACnetConstructed::GetElements(elements);
  return elements.AddElement(fileStart_, "FileStartRecord") &&
         elements.AddElement(requestedCount_, "RequestedRecordCount");
}

// CHOICE { stream-access [0] SEQUENCE {...}, record-access [1] SEQUENCE {...} }
constinit const Schema BACnetFileAccessMethodParameters::kSchema{
    .name = "BACnetFileAccessMethodParameters",
    .datatype = Datatype::fileAccessMethodParameters,
    .arms =
        {
            Context<&BACnetFileAccessMethodParameters::stream_>(
                kStreamTag, "StreamAccess", "Failed to decode stream access", "Failed to encode the streamAccess"),
            Context<&BACnetFileAccessMethodParameters::record_>(
                kRecordTag, "RecordAccess", "Failed to decode record access", "Failed to encode the recordAccess")
                .DecodedBy<&BACnetFileAccessMethodParameters::ReadRecordAccess>(),
        },
    .badTag = "Failed to decode access method opening tag",
    .unknownArm = "Invalid AccessMethod Choice=[%u]",
    .picksByNumberAlone = true,
};

bool BACnetFileAccessMethodParameters::SetReadFileAccessMethodParameters(FileAccess access, int32_t start,
                                                                         uint32_t count) {
  if (access == FileAccess::stream) return SetStreamAccessMethod(start, count);
  if (access == FileAccess::record) return SetRecordAccessMethod(start, count);
  return Log().Error("invalid accessMethod=[%u]", static_cast<unsigned>(access));
}

bool BACnetFileAccessMethodParameters::SetStreamAccessMethod(int32_t startPosition, uint32_t octetCount) {
  Reset();
  stream_.SetFileAccessParameters(FileAccess::stream, startPosition, octetCount);
  return MarkValid();
}

bool BACnetFileAccessMethodParameters::SetRecordAccessMethod(int32_t startRecord, uint32_t recordCount) {
  Reset();
  record_.SetFileAccessParameters(FileAccess::record, startRecord, recordCount);
  return MarkValid();
}

bool BACnetFileAccessMethodParameters::ReadRecordAccess(FieldReader& reader) {
  return reader.Read(record_, kRecordTag) && record_.SetFileAccessMethod(FileAccess::record);
}

}  // namespace QVRBACnetStack
