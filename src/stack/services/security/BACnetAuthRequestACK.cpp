#include "stack/services/security/BACnetAuthRequestACK.h"

#include "stack/encoding/codec/Fields.h"
#include "stack/encoding/codec/Reporter.h"

namespace QVRBACnetStack {

namespace {

constexpr uint8_t kTokenBranch = 0;

}  // namespace

// AuthRequest-ACK ::= CHOICE { token-response [0] BACnetAccessToken }
constinit const Schema BACnetAuthRequestACK::kSchema{.name = "BACnetAuthRequestACK",
                                                     .datatype = Datatype::authRequestAck,
                                                     .noInput = kSilent,
                                                     .noRoom = kSilent,
                                                     .invalid = "Invalid %s",
                                                     .keptWithoutInput = true,
                                                     .fields = {
                                                         Context<&BACnetAuthRequestACK::accessToken_>(kTokenBranch, "")
                                                             .DecodedBy<&BACnetAuthRequestACK::ReadToken>()
                                                             .EncodedBy<&BACnetAuthRequestACK::WriteToken>(),
                                                     }};

size_t BACnetAuthRequestACK::Decode(Octets input, BACnetStackErrorContainer& error) {
  const size_t used = BACnetConstructed::Decode(input, error);
  BACnetTag first;
  if (first.Decode(input, /*logFaults=*/false) != 0 && first.IsOpeningTag()) branch_ = first.GetTagNumber();
  return used;
}

bool BACnetAuthRequestACK::IsEqual(const BACnetObjectBase& other) const {
  return BACnetConstructed::IsEqual(other) && branch_ == static_cast<const BACnetAuthRequestACK&>(other).branch_;
}

void BACnetAuthRequestACK::Reset() {
  BACnetConstructed::Reset();
  branch_ = kNoBranch;
}

bool BACnetAuthRequestACK::ReadToken(FieldReader& reader) {
  const Reporter report(kSchema, "Decode");
  const auto refuseTag = [&](const char* line) {
    return report.Refuse(line, RejectReason::invalidTag, reader.GetError());
  };

  const std::optional<BACnetTag> first = reader.PeekTag();
  if (!first || !first->IsOpeningTag()) return refuseTag("Failed to decode opening tag for ACK CHOICE branch");
  if (first->GetTagNumber() != kTokenBranch) return refuseTag("Unknown AuthRequest-ACK CHOICE branch");
  if (!reader.ReadOpening(kTokenBranch) || !reader.Read(accessToken_))
    return report.Say("Failed to decode access token");
  if (!reader.ReadClosing(kTokenBranch)) return refuseTag("Failed to decode closing tag for ACK CHOICE branch");
  return true;
}

bool BACnetAuthRequestACK::WriteToken(FieldWriter& writer) const {
  const Reporter report(kSchema, "Encode");
  if (!writer.WriteOpening(kTokenBranch)) return report.Say("Failed to encode opening tag for ACK CHOICE branch");
  if (!writer.Write(accessToken_)) return report.Say("Failed to encode access token");
  if (!writer.WriteClosing(kTokenBranch)) return report.Say("Failed to encode closing tag for ACK CHOICE branch");
  return true;
}

}  // namespace QVRBACnetStack
