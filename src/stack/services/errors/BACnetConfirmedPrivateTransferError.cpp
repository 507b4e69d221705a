/*
 * Maps a ConfirmedPrivateTransfer error to and from its four context-tagged fields. The first
 * three are handled by their schema entries; the last, whose content is open-typed, goes through
 * ReadErrorParameters and WriteErrorParameters, which handle the tag pair around it. Both treat
 * absent parameters as success, so an error without them is complete.
 */
#include "stack/services/errors/BACnetConfirmedPrivateTransferError.h"

#include "stack/encoding/codec/Fields.h"

namespace QVRBACnetStack {

namespace {

// Shared by the schema entry, the reader and the writer, which have to agree on the tag.
constexpr uint8_t kParametersTag = 3;

}  // namespace

// ConfirmedPrivateTransfer-Error ::= SEQUENCE { error-type [0] Error, vendor-id [1] Unsigned16,
//     service-number [2] Unsigned, error-parameters [3] ABSTRACT-SYNTAX.&Type OPTIONAL }
constinit const Schema BACnetConfirmedPrivateTransferError::kSchema{
    .name = "BACnetConfirmedPrivateTransferError",
    .datatype = Datatype::confirmedPrivateTransferError,
    .noInput = "Invalid parameters ",
    .keptWithoutInput = true,
    .fields = {
        Context<&BACnetConfirmedPrivateTransferError::error_>(0, "", "Error decoding the error",
                                                              "Error encoding the BACnetError"),
        Context<&BACnetConfirmedPrivateTransferError::vendorId_>(1, "VendorId", "Error Decoding Vendor ID",
                                                                 "Error encoding vendor id for context=1")
            .AtMost(UINT16_MAX, "vendorId=[%u] is outside Unsigned16"),
        Context<&BACnetConfirmedPrivateTransferError::serviceNumber_>(
            2, "ServiceNumber", "Error Decoding Service Number", "Error encoding service number for context=2"),
        Context<&BACnetConfirmedPrivateTransferError::errorParameters_>(kParametersTag, "ErrorParameters")
            .Optional()
            .DecodedBy<&BACnetConfirmedPrivateTransferError::ReadErrorParameters>()
            .EncodedBy<&BACnetConfirmedPrivateTransferError::WriteErrorParameters>(),
    }};

bool BACnetConfirmedPrivateTransferError::SetConfirmedPrivateTransferError(ErrorClass errorClass, ErrorCode code,
                                                                           uint16_t vendorId, uint32_t serviceNumber) {
  // The numbers go in before SetError, because SetError ends in MarkValid and its result is the
  // result of the whole call.
  vendorId_.SetValue(vendorId);
  serviceNumber_.SetValue(serviceNumber);
  return SetError(errorClass, code);
}

// Both report as steps of Decode and Encode, which they are.
bool BACnetConfirmedPrivateTransferError::ReadErrorParameters(FieldReader& reader) {
  const LogSite site = Log().InClass(typeid(*this), "Decode");
  // The parameters are the last field: no input left means they are absent, while anything other
  // than opening tag 3 is refused as malformed rather than skipped.
  if (reader.IsAtEnd()) return true;
  if (!reader.IsNextOpening(kParametersTag) || !reader.ReadOpening(kParametersTag)) {
    return Reject({reader.GetError(), site}, RejectReason::invalidTag,
                  "Error Decoding opening tag for error parameters (present but malformed)");
  }
  // The opening tag has been consumed by now, so unreadable content or a missing closing tag fails
  // the decoding.
  if (!reader.Read(errorParameters_)) return site.Error("Error Decoding Error Parameters");
  if (!reader.ReadClosing(kParametersTag)) return site.Error("Error Decoding closing tag for error parameters");
  return true;
}

bool BACnetConfirmedPrivateTransferError::WriteErrorParameters(FieldWriter& writer) const {
  const LogSite site = Log().InClass(typeid(*this), "Encode");
  // Checked before the opening tag is written, since an empty pair of tags would no longer mean
  // absent to the reader.
  if (!errorParameters_.IsValid()) return true;
  if (!writer.WriteOpening(kParametersTag))
    return site.Error("Error encoding opening tag for context=%u", kParametersTag);
  if (!writer.Write(errorParameters_)) {
    return site.Error("Error encoding the error parameters of the ConfirmedPrivateTransfer-Error");
  }
  if (!writer.WriteClosing(kParametersTag))
    return site.Error("Error encoding closing tag for context=%u", kParametersTag);
  return true;
}

}  // namespace QVRBACnetStack
