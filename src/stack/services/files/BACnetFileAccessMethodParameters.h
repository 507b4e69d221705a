#pragma once

#include "stack/encoding/primitives/BACnetPrimitiveINT.h"
#include "stack/encoding/primitives/BACnetPrimitiveUINT.h"
#include "stack/services/files/FileAccessChoice.h"

namespace QVRBACnetStack {

// A range of a file: in octets or in records, as the CHOICE around it says.
class BACnetFileAccessParameters final : public Constructed<BACnetFileAccessParameters> {
 public:
  static const Schema kSchema;

  bool SetFileAccessMethod(FileAccess access);
  bool SetFileAccessParameters(FileAccess access, int32_t start, uint32_t count);
  int32_t GetFileStart() const { return fileStart_.GetValue(); }
  uint32_t GetRequestedCount() const { return requestedCount_.GetValue(); }

  bool IsEqual(const BACnetObjectBase& other) const override;
  void Reset() override;
  bool GetElements(RenderElementList& elements) const override;

 private:
  BACnetPrimitiveINT fileStart_;
  BACnetPrimitiveUINT requestedCount_;
  FileAccess access_ = FileAccess::stream;
};

// What an AtomicReadFile asks for.
class BACnetFileAccessMethodParameters final : public Constructed<BACnetFileAccessMethodParameters, FileAccessChoice> {
 public:
  static const Schema kSchema;

  bool SetReadFileAccessMethodParameters(FileAccess access, int32_t start, uint32_t count);
  bool SetStreamAccessMethod(int32_t startPosition, uint32_t octetCount);
  bool SetRecordAccessMethod(int32_t startRecord, uint32_t recordCount);
  // Null for the arm that is not chosen.
  const BACnetFileAccessParameters* GetStreamAccessMethod() const { return stream_.IsValid() ? &stream_ : nullptr; }
  const BACnetFileAccessParameters* GetRecordAccessMethod() const { return record_.IsValid() ? &record_ : nullptr; }

 private:
  bool ReadRecordAccess(FieldReader& reader);

  BACnetFileAccessParameters stream_;
  BACnetFileAccessParameters record_;
};

}  // namespace QVRBACnetStack
