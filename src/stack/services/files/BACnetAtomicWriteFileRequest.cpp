#include "stack/services/files/BACnetAtomicWriteFileRequest.h"

#include "stack/encoding/codec/Fields.h"

namespace QVRBACnetStack {

// AtomicWriteFile-Request ::= SEQUENCE { file-identifier BACnetObjectIdentifier, access-method CHOICE {...} }
constinit const Schema BACnetAtomicWriteFileRequest::kSchema{
    .name = "BACnetAtomicWriteFileRequest",
    .datatype = Datatype::atomicWriteFileRequest,
    .keptWithoutInput = true,
    .fields = {
        Application<&BACnetAtomicWriteFileRequest::fileIdentifier_>("FileIdentifier").LoggedAs("fileIdentifier"),
        Application<&BACnetAtomicWriteFileRequest::accessMethod_>("AccessMethod").LoggedAs("accessMethod"),
    }};

BACnetAtomicWriteFileRequest::BACnetAtomicWriteFileRequest(uint32_t fileInstance, int32_t startPosition, Octets data) {
  if (!SetFileIdentifier(fileInstance)) {
    Log().Error("Failed to set the fileIdentifier");
  } else if (!SetFileStreamAccessData(startPosition, data)) {
    Log().Error("Failed to set the fileStreamAccessData");
  }
}

BACnetAtomicWriteFileRequest::BACnetAtomicWriteFileRequest(uint32_t fileInstance, int32_t startRecord) {
  if (SetFileIdentifier(fileInstance)) {
    SetFileRecordAccessData(startRecord);
  } else {
    Log().Error("Failed to set the fileIdentifier");
  }
}

}  // namespace QVRBACnetStack
