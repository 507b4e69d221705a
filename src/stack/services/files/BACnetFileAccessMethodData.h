#pragma once

#include "stack/encoding/containers/BACnetSequenceOf.h"
#include "stack/encoding/primitives/BACnetPrimitiveINT.h"
#include "stack/encoding/primitives/BACnetPrimitiveOctSTRING.h"
#include "stack/encoding/primitives/BACnetPrimitiveUINT.h"
#include "stack/services/files/FileAccessChoice.h"

namespace QVRBACnetStack {

// Octets of a file, and where they start. In a write, the position -1 appends.
class BACnetFileStreamAccessData final : public Constructed<BACnetFileStreamAccessData> {
 public:
  static const Schema kSchema;

  bool SetFileStreamAccessData(int32_t startPosition, Octets data);
  void SetFileStartPosition(int32_t startPosition);
  bool SetFileData(Octets data);
  int32_t GetFileStartPosition() const { return fileStartPosition_.GetValue(); }
  Octets GetFileData() const { return fileData_.GetValue(); }
  size_t GetFileDataLength() const { return fileData_.GetLength(); }

 private:
  BACnetPrimitiveINT fileStartPosition_;
  BACnetPrimitiveOctSTRING fileData_;
};

// Records of a file, and where they start. In a write, the record -1 appends.
class BACnetFileRecordAccessData final : public Constructed<BACnetFileRecordAccessData> {
 public:
  static const Schema kSchema;

  // Both make the count that of the records held.
  void SetFileStartRecord(int32_t startRecord);
  bool InsertFileRecordData(Octets record);

  int32_t GetFileStartRecord() const { return fileStartRecord_.GetValue(); }
  // A decoded count is what the peer announced, which may differ from the number of records that it sent.
  uint32_t GetReturnedRecordCount() const { return returnedRecordCount_.GetValue(); }
  const BACnetSequenceOf<BACnetPrimitiveOctSTRING>& GetFileRecordData() const { return records_; }

  // No octets leave the start and the count as they were, and the records invalid.
  size_t Decode(Octets input, BACnetStackErrorContainer& error) override;
  void Reset() override;

 private:
  void CountRecords();
  bool ReadRecords(FieldReader& reader);
  bool WriteRecords(FieldWriter& writer) const;

  BACnetPrimitiveINT fileStartRecord_;
  BACnetPrimitiveUINT returnedRecordCount_{0};
  BACnetSequenceOf<BACnetPrimitiveOctSTRING> records_;
};

// The content that an AtomicWriteFile or an AtomicReadFile-ACK carries.
class BACnetFileAccessMethodData final : public Constructed<BACnetFileAccessMethodData, FileAccessChoice> {
 public:
  static const Schema kSchema;

  bool SetFileStreamAccessData(int32_t startPosition, Octets data);
  // Chooses record access, without records; they are then inserted in file order.
  void SetFileRecordAccessData(int32_t startRecord);
  bool InsertFileRecordAccessData(Octets record);

  // Null for the arm that is not chosen.
  const BACnetFileStreamAccessData* GetFileStreamAccessData() const { return stream_.IsValid() ? &stream_ : nullptr; }
  const BACnetFileRecordAccessData* GetFileRecordAccessData() const { return record_.IsValid() ? &record_ : nullptr; }

 private:
  BACnetFileStreamAccessData stream_;
  BACnetFileRecordAccessData record_;
};

}  // namespace QVRBACnetStack
