#pragma once

#include "stack/services/BACnetConfirmedServiceRequest.h"
#include "stack/services/files/FileMessages.h"

namespace QVRBACnetStack {

// Writes octets or records into a file (clause 14.2).
class BACnetAtomicWriteFileRequest final
    : public ConfirmedRequest<BACnetAtomicWriteFileRequest, ConfirmedService::atomicWriteFile,
                              CarriesFileData<NamesFile<BACnetConfirmedServiceRequest>>> {
 public:
  static const Schema kSchema;

  BACnetAtomicWriteFileRequest() = default;
  BACnetAtomicWriteFileRequest(uint32_t fileInstance, int32_t startPosition, Octets data);
  // The records follow through InsertFileRecordAccessData.
  BACnetAtomicWriteFileRequest(uint32_t fileInstance, int32_t startRecord);
};

}  // namespace QVRBACnetStack
