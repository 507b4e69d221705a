#include "stack/services/files/BACnetAtomicReadFileRequest.h"

#include "stack/encoding/codec/Fields.h"

namespace QVRBACnetStack {

// AtomicReadFile-Request ::= SEQUENCE { file-identifier BACnetObjectIdentifier, access-method CHOICE {...} }
constinit const Schema BACnetAtomicReadFileRequest::kSchema{
    .name = "BACnetAtomicReadFileRequest",
    .datatype = Datatype::atomicReadFileRequest,
    .keptWithoutInput = true,
    .fields = {
        Application<&BACnetAtomicReadFileRequest::fileIdentifier_>("FileIdentifier").LoggedAs("fileIdentifier"),
        Application<&BACnetAtomicReadFileRequest::accessMethod_>("AccessMethod").LoggedAs("accessMethod"),
    }};

BACnetAtomicReadFileRequest::BACnetAtomicReadFileRequest(uint32_t fileInstance, FileAccess access, int32_t start,
                                                         uint32_t count) {
  if (!SetAtomicReadFileRequest(fileInstance, access, start, count)) Log().Error("Failed to set AtomicReadFileRequest");
}

size_t BACnetAtomicReadFileRequest::Decode(Octets input, BACnetStackErrorContainer& error) {
  if (input.empty()) accessMethod_.Reset();
  return BACnetConstructed::Decode(input, error);
}

bool BACnetAtomicReadFileRequest::SetAtomicReadFileRequest(uint32_t fileInstance, FileAccess access, int32_t start,
                                                           uint32_t count) {
  if (!SetFileIdentifier(fileInstance)) return Log().Error("failed to set the fileIdentifier");
  if (!accessMethod_.SetReadFileAccessMethodParameters(access, start, count)) {
    return Log().Error("failed to set the accessMethod");
  }
  return MarkValid();
}

}  // namespace QVRBACnetStack
