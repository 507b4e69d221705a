/*
 * Describes, as tables of fields, how the three private transfer messages are decoded and encoded.
 * Each schema takes its rows for the vendor and the service number from one shared struct; the
 * schemas differ in their names, their answer to an empty input and the failure texts of the
 * optional block. The two numbers go through the generic field handling, while the block is read
 * by ReadBlock, which tells an absent block from damaged octets.
 */
#include "stack/services/messages/BACnetPrivateTransfer.h"

#include "stack/encoding/codec/Fields.h"

namespace QVRBACnetStack {

namespace {

constexpr uint8_t kBlockTag = 2;
constexpr const char* kNoInput = "%s::Decode - Invalid parameters";
constexpr const char* kInvalid = "%s::Encode - Invalid object";

}  // namespace

// SEQUENCE { vendor-id [0] Unsigned16, service-number [1] Unsigned,
//     service-parameters or result-block [2] ABSTRACT-SYNTAX.&Type OPTIONAL }
struct BACnetPrivateTransfer::Rows {
  // The member holds more than 16 bits, so the bound is checked here: 65535 passes and 65536 is
  // refused. GetVendorId relies on it when it casts down to uint16_t.
  static constexpr Field VendorId() {
    return Context<&BACnetPrivateTransfer::vendorId_>(0, "", "%s::Decode - Failed to decode vendorId",
                                                      "Failed to encode the vendorId")
        .AtMost(UINT16_MAX, "%s::Decode - vendorId=[%u] is outside Unsigned16");
  }

  static constexpr Field ServiceNumber() {
    return Context<&BACnetPrivateTransfer::serviceNumber_>(1, "", "%s::Decode - Failed to decode serviceNumber",
                                                           "Failed to encode the serviceNumber");
  }

  static constexpr Field ServiceParameters() {
    return Block("%s::Decode - Failed to decode optional serviceParameters (present but malformed)",
                 "Failed to encode the service parameters");
  }

  static constexpr Field ResultBlock() {
    return Block("%s::Decode - Failed to decode optional resultBlock (present but malformed)",
                 "Failed to encode the result block");
  }

  // A request's parameters and an acknowledgement's result share the member block_, so the two
  // rows above differ in their failure texts alone.
  static constexpr Field Block(const char* decodeFailed, const char* encodeFailed) {
    return Context<&BACnetPrivateTransfer::block_>(kBlockTag, "", decodeFailed, encodeFailed)
        .Optional()
        .Records(RejectReason::invalidTag)
        .DecodedBy<&BACnetPrivateTransfer::ReadBlock>();
  }
};

constinit const Schema BACnetUnconfirmedPrivateTransferRequest::kSchema{
    .name = "BACnetUnconfirmedPrivateTransferRequest",
    .datatype = Datatype::unconfirmedPrivateTransferRequest,
    .noInput = kNoInput,
    .invalid = kInvalid,
    .rendersTags = false,
    .fields = {Rows::VendorId(), Rows::ServiceNumber(), Rows::ServiceParameters()}};

constinit const Schema BACnetConfirmedPrivateTransferRequest::kSchema{
    .name = "BACnetConfirmedPrivateTransferRequest",
    .datatype = Datatype::confirmedPrivateTransferRequest,
    .noInput = {"%s::Decode - no service parameters", RejectReason::missingRequiredParameter},
    .invalid = kInvalid,
    .rendersTags = false,
    .fields = {Rows::VendorId(), Rows::ServiceNumber(), Rows::ServiceParameters()}};

constinit const Schema BACnetConfirmedPrivateTransferACK::kSchema{
    .name = "BACnetConfirmedPrivateTransferACK",
    .datatype = Datatype::confirmedPrivateTransferAck,
    .typeName = "ConfirmedPrivateTransferAck",
    .noInput = kNoInput,
    .invalid = kInvalid,
    .rendersTags = false,
    .fields = {Rows::VendorId(), Rows::ServiceNumber(), Rows::ResultBlock()}};

// A tag of any form with the block's number announces it.
bool BACnetPrivateTransfer::ReadBlock(FieldReader& reader) {
  // A closing tag [2] also goes to Read, so that it counts as a block that is present and not as
  // an absent one.
  if (reader.IsNextField(kBlockTag) || reader.IsNextClosing(kBlockTag)) return reader.Read(block_, kBlockTag);
  // Without a tag [2] the block is absent. That is fine at the end of the input or before another
  // readable tag, which stays unread; octets that form no tag fail the field.
  return reader.IsAtEnd() || reader.PeekTag();
}

}  // namespace QVRBACnetStack
