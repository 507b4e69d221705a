#pragma once

#include "stack/encoding/primitives/BACnetPrimitiveBOOL.h"
#include "stack/services/BACnetConfirmedServiceACK.h"
#include "stack/services/files/FileMessages.h"

namespace QVRBACnetStack {

// The octets or records that were read from a file (clause 14.1).
class BACnetAtomicReadFileACK final : public ServiceAck<BACnetAtomicReadFileACK, ConfirmedService::atomicReadFile,
                                                        CarriesFileData<BACnetConfirmedServiceACK>> {
 public:
  static const Schema kSchema;

  BACnetAtomicReadFileACK() = default;
  BACnetAtomicReadFileACK(bool endOfFile, int32_t startPosition, Octets data);
  // The records follow through InsertFileRecordAccessData.
  BACnetAtomicReadFileACK(bool endOfFile, int32_t startRecord);

  bool GetEndOfFile() const { return endOfFile_.GetValue(); }
  void SetEndOfFile(bool endOfFile);

 private:
  BACnetPrimitiveBOOL endOfFile_;
};

}  // namespace QVRBACnetStack
