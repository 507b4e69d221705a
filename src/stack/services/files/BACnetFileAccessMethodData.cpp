#include "stack/services/files/BACnetFileAccessMethodData.h"

#include "stack/encoding/codec/Fields.h"

namespace QVRBACnetStack {

// SEQUENCE { file-start-position INTEGER, file-data OCTET STRING }
constinit const Schema BACnetFileStreamAccessData::kSchema{
    .name = "BACnetFileStreamAccessData",
    .datatype = Datatype::fileStreamAccessData,
    .fields = {
        Application<&BACnetFileStreamAccessData::fileStartPosition_>("FileStartPosition").LoggedAs("fileStartPosition"),
        Application<&BACnetFileStreamAccessData::fileData_>("FileData").LoggedAs("fileData"),
    }};

bool BACnetFileStreamAccessData::SetFileStreamAccessData(int32_t startPosition, Octets data) {
  SetFileStartPosition(startPosition);
  if (!SetFileData(data)) return Log().Error("failed to set the FileData");
  return true;
}

void BACnetFileStreamAccessData::SetFileStartPosition(int32_t startPosition) {
  fileStartPosition_.SetValue(startPosition);
  Revalidate();
}

bool BACnetFileStreamAccessData::SetFileData(Octets data) {
  const bool isStored = fileData_.SetValue(data);
  Revalidate();
  if (!isStored) return Log().Error("failed to set the FileData");
  return true;
}

// SEQUENCE { file-start-record INTEGER, returned-record-count Unsigned, file-record-data SEQUENCE OF OCTET STRING }
constinit const Schema BACnetFileRecordAccessData::kSchema{
    .name = "BACnetFileRecordAccessData",
    .datatype = Datatype::fileRecordAccessData,
    .typeName = "FileRecordAccess",
    .cloneFailed = "Out of memory when cloning BACnetFileRecordAccessData",
    .keptWithoutInput = true,
    .fields = {
        Application<&BACnetFileRecordAccessData::fileStartRecord_>("FileStartRecord").LoggedAs("fileStartRecord"),
        Application<&BACnetFileRecordAccessData::returnedRecordCount_>("ReturnedRecordCount")
            .LoggedAs("returnedRecordCount"),
        Application<&BACnetFileRecordAccessData::records_>("FileRecordData", kSilent, "Failed to encode fileRecordData")
            .DecodedBy<&BACnetFileRecordAccessData::ReadRecords>()
            .EncodedBy<&BACnetFileRecordAccessData::WriteRecords>(),
    }};

void BACnetFileRecordAccessData::SetFileStartRecord(int32_t startRecord) {
  fileStartRecord_.SetValue(startRecord);
  CountRecords();
}

bool BACnetFileRecordAccessData::InsertFileRecordData(Octets record) {
  auto copy = TryMake<BACnetPrimitiveOctSTRING>(record);
  if (!copy || !copy->IsValid() || !records_.InsertObjectAndTakeControl(std::move(copy))) {
    return Log().Error("Out of memory, failed to created a BACnetPrimitiveOctSTRING to store the fileRecordData");
  }
  CountRecords();
  return true;
}

size_t BACnetFileRecordAccessData::Decode(Octets input, BACnetStackErrorContainer& error) {
  if (input.empty()) records_.SetValid(false);
  return BACnetConstructed::Decode(input, error);
}

void BACnetFileRecordAccessData::Reset() {
  BACnetConstructed::Reset();
  returnedRecordCount_.SetValue(0);
}

// Only valid records are inserted, so the list need not be walked again for each.
void BACnetFileRecordAccessData::CountRecords() {
  returnedRecordCount_.SetValue(static_cast<uint32_t>(records_.GetSize()));
  TagMembers();
  SetValid(fileStartRecord_.IsValid());
}

bool BACnetFileRecordAccessData::ReadRecords(FieldReader& reader) {
  const LogSite site = Log().InClass(typeid(*this), "Decode");
  if (GetReturnedRecordCount() == 0 || reader.Read(records_)) return true;
  return site.Error("returnedRecordCount=%u but failed to decode fileRecordData", GetReturnedRecordCount());
}

bool BACnetFileRecordAccessData::WriteRecords(FieldWriter& writer) const {
  return records_.IsEmpty() || writer.Write(records_);
}

// CHOICE { stream-access [0] SEQUENCE {...}, record-access [1] SEQUENCE {...} }
constinit const Schema BACnetFileAccessMethodData::kSchema{
    .name = "BACnetFileAccessMethodData",
    .datatype = Datatype::fileAccessMethodData,
    .arms =
        {
            Context<&BACnetFileAccessMethodData::stream_>(kStreamTag, "StreamAccess", "Failed to decode stream access",
                                                          "Failed to encode the streamAccess"),
            Context<&BACnetFileAccessMethodData::record_>(kRecordTag, "RecordAccess", "Failed to decode record access",
                                                          "Failed to encode the recordAccess"),
        },
    .badTag = "Failed to decode access method opening tag",
    .unknownArm = "Invalid AccessMethod Choice=[%u]",
    .picksByNumberAlone = true,
};

bool BACnetFileAccessMethodData::SetFileStreamAccessData(int32_t startPosition, Octets data) {
  Reset();
  if (!stream_.SetFileStreamAccessData(startPosition, data)) return Log().Error("Failed to set the StreamAccessData");
  return MarkValid();
}

void BACnetFileAccessMethodData::SetFileRecordAccessData(int32_t startRecord) {
  Reset();
  record_.SetFileStartRecord(startRecord);
  MarkValid();
}

bool BACnetFileAccessMethodData::InsertFileRecordAccessData(Octets record) {
  if (!record_.InsertFileRecordData(record)) return Log().Error("Failed to insert FileRecordData");
  return true;
}

}  // namespace QVRBACnetStack
