#pragma once

#include "stack/encoding/primitives/BACnetPrimitiveINT.h"
#include "stack/services/BACnetConfirmedServiceACK.h"
#include "stack/services/files/FileAccessChoice.h"

namespace QVRBACnetStack {

// Where a write into a file began (clause 14.2).
class BACnetAtomicWriteFileACK final : public ServiceAck<BACnetAtomicWriteFileACK, ConfirmedService::atomicWriteFile> {
 public:
  static const Schema kSchema;

  BACnetAtomicWriteFileACK() = default;
  BACnetAtomicWriteFileACK(FileAccess access, int32_t start);

  void SetFileStartPosition(int32_t position) { Choose(fileStartPosition_, position); }
  void SetFileStartRecord(int32_t record) { Choose(fileStartRecord_, record); }
  FileAccess GetAccessMethod() const { return fileStartRecord_.IsValid() ? FileAccess::record : FileAccess::stream; }
  int32_t GetFileStart() const {
    return (fileStartRecord_.IsValid() ? fileStartRecord_ : fileStartPosition_).GetValue();
  }

  size_t Decode(Octets input, BACnetStackErrorContainer& error) override;

 private:
  void Choose(BACnetPrimitiveINT& arm, int32_t start);

  BACnetPrimitiveINT fileStartPosition_;
  BACnetPrimitiveINT fileStartRecord_;
};

}  // namespace QVRBACnetStack
