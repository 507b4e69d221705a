#pragma once

#include <string>

#include "stack/datalink/sc/messages/BACnetSCBVLL.h"

namespace QVRBACnetStack {

// The ACK or NAK of another message (Annex AB.2.4):
//
//   | for function | result code | error header marker | error class (2) | error code (2) | details (UTF-8) |
//                                '- only in a NAK ----------------------------------------------------------'
class BACnetSCBVLCResult final : public BvlcMessage<BvlcFunction::result, BACnetSCPayloadMessage> {
 public:
  // The marker is that of the header option that is to blame, or 0. False, with the result unchanged, when memory runs
  // out for the details.
  bool SetNak(BvlcFunction resultFor, uint8_t errorHeaderMarker, ErrorClass errorClass, ErrorCode errorCode,
              std::string_view errorDetails);

  BvlcFunction GetResultForFunction() const { return payload_.resultFor; }
  bool IsNak() const { return payload_.resultCode == kNak; }
  uint8_t GetErrorHeaderMarker() const { return payload_.errorHeaderMarker; }
  ErrorClass GetErrorClass() const { return payload_.errorClass; }
  ErrorCode GetErrorCode() const { return payload_.errorCode; }
  // Well-formed UTF-8, but a peer's: escape it for the log.
  const std::string& GetErrorDetails() const { return payload_.errorDetails; }

  bool GetAttributes(RenderAttributes& attributes) const override;

 private:
  static constexpr uint8_t kAck = 0;
  static constexpr uint8_t kNak = 1;

  struct Payload {
    BvlcFunction resultFor{};
    uint8_t resultCode = kAck;
    uint8_t errorHeaderMarker = 0;
    ErrorClass errorClass{};
    ErrorCode errorCode{};
    std::string errorDetails;
  };

  void ResetPayload() override { payload_ = {}; }
  bool DecodePayload(OctetReader& reader, BACnetStackErrorContainer& error) override;
  bool EncodePayload(OctetWriter& writer) const override;

  Payload payload_;
};

}  // namespace QVRBACnetStack
