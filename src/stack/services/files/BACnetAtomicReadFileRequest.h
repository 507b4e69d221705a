#pragma once

#include "stack/services/BACnetConfirmedServiceRequest.h"
#include "stack/services/files/BACnetFileAccessMethodParameters.h"
#include "stack/services/files/FileMessages.h"

namespace QVRBACnetStack {

// Asks for a range of a file (clause 14.1).
class BACnetAtomicReadFileRequest final
    : public ConfirmedRequest<BACnetAtomicReadFileRequest, ConfirmedService::atomicReadFile,
                              NamesFile<BACnetConfirmedServiceRequest>> {
 public:
  static const Schema kSchema;

  BACnetAtomicReadFileRequest() = default;
  BACnetAtomicReadFileRequest(uint32_t fileInstance, FileAccess access, int32_t start, uint32_t count);

  bool SetAtomicReadFileRequest(uint32_t fileInstance, FileAccess access, int32_t start, uint32_t count);
  const BACnetFileAccessMethodParameters& GetAccessMethod() const { return accessMethod_; }
  // No octets leave the file named as it was, but not the range asked for.
  size_t Decode(Octets input, BACnetStackErrorContainer& error) override;

 private:
  BACnetFileAccessMethodParameters accessMethod_;
};

}  // namespace QVRBACnetStack
