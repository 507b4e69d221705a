#include "stack/services/files/BACnetAtomicReadFileACK.h"

#include "stack/encoding/codec/Fields.h"

namespace QVRBACnetStack {

// AtomicReadFile-ACK ::= SEQUENCE { end-of-file BOOLEAN, access-method CHOICE {...} }
constinit const Schema BACnetAtomicReadFileACK::kSchema{
    .name = "BACnetAtomicReadFileACK",
    .datatype = Datatype::atomicReadFileAck,
    .typeName = "AtomicReadFileAck",
    .keptWithoutInput = true,
    .fields = {
        Application<&BACnetAtomicReadFileACK::endOfFile_>("EndOfFile").LoggedAs("endOfFile"),
        Application<&BACnetAtomicReadFileACK::accessMethod_>("AccessMethod").LoggedAs("accessMethod"),
    }};

BACnetAtomicReadFileACK::BACnetAtomicReadFileACK(bool endOfFile, int32_t startPosition, Octets data)
    : endOfFile_(endOfFile) {
  if (!SetFileStreamAccessData(startPosition, data)) Log().Error("Failed to set the fileStreamAccessData");
}

BACnetAtomicReadFileACK::BACnetAtomicReadFileACK(bool endOfFile, int32_t startRecord) : endOfFile_(endOfFile) {
  SetFileRecordAccessData(startRecord);
}

void BACnetAtomicReadFileACK::SetEndOfFile(bool endOfFile) {
  endOfFile_.SetValue(endOfFile);
  Revalidate();
}

}  // namespace QVRBACnetStack
