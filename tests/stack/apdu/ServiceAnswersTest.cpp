/*
 * Checks how answers and requests are built, encoded, decoded and refused as PDUs, and which log
 * lines a refusal leaves. Encodings are compared as hex text, where a failure shows up as an empty
 * string or as the abort that it calls for. Many tests read the log through LogCapture and take
 * its lines after each step, so that the next check sees only what its own step wrote. The order
 * of the lines and the method named in them are part of what is tested.
 */
#include <gtest/gtest.h>

#include "stack/apdu/BACnetComplexACKPDU.h"
#include "stack/apdu/BACnetConfirmedRequestPDU.h"
#include "stack/apdu/BACnetErrorPDU.h"
#include "stack/apdu/BACnetUnconfirmedRequestPDU.h"
#include "stack/apdu/FixedSizePdus.h"
#include "stack/services/errors/BACnetChangeListError.h"
#include "stack/services/properties/BACnetReadPropertyACK.h"
#include "support/Hex.h"
#include "support/LogCapture.h"
#include "support/ValueChecks.h"

namespace QVRBACnetStack {
namespace {

TEST(ComplexAck, AReadPropertyAnswerIsTheSameFromAnEncodedValueAndFromAHeldOne) {
  // The value is either already encoded octets or a held object, and the PDU must come out the
  // same both ways.
  for (const bool isEncoded : {false, true}) {
    auto value = std::make_unique<BACnetAbstractSyntaxType>();
    ASSERT_TRUE(isEncoded ? value->InsertEncodedObject(BACnetPrimitiveUINT(7))
                          : value->Emplace<BACnetPrimitiveUINT>(7));
    // The longest fields that can precede a value.
    auto ack = std::make_unique<BACnetReadPropertyACK>(ObjectType::device, 1, PropertyId{UINT32_MAX}, std::move(value),
                                                       UINT32_MAX);

    // Made after the ack, so that only the insertion and the encoding can write to it.
    LogCapture log;
    BACnetComplexACKPDU pdu;
    ASSERT_TRUE(pdu.InsertReadPropertyACKAndCleanUpMemory(std::move(ack)));
    // After the object identifier, 1C and 2C are context tags 1 and 2 with four octets each, for
    // the property and the array index. Tag 3 then encloses the value.
    EXPECT_EQ(Encoded(pdu), "30 00 0C 0C 02 00 00 01 1C FF FF FF FF 2C FF FF FF FF 3E 21 07 3F");
    EXPECT_EQ(log.Take(), "");
  }
}

TEST(ComplexAck, IsBuiltWithItsSegmentFields) {
  const BACnetReadPropertyACK ack(ObjectType::analogValue, 1, PropertyId::presentValue,
                                  std::make_unique<BACnetAbstractSyntaxType>(std::make_unique<BACnetPrimitiveUINT>(7)));
  const BACnetComplexACKPDU pdu(5, ack, true, {.sequenceNumber = 2, .proposedWindowSize = 4, .moreFollows = true});
  // In 3C the 3 is the PDU type, 8 marks a segmented answer and 4 says that more follows. Then
  // come invoke ID 5, sequence number 2, window 4 and service 12. Analog value 1 is 00 80 00 01,
  // type 2 shifted left by 22 bits plus the instance.
  EXPECT_EQ(Encoded(pdu), "3C 05 02 04 0C 0C 00 80 00 01 19 55 3E 21 07 3F");

  LogCapture log;
  // A window of 0 cannot be proposed, so the constructor leaves an invalid PDU instead of
  // throwing.
  const BACnetComplexACKPDU refused(5, ack, true, {.proposedWindowSize = 0});
  EXPECT_FALSE(refused.IsValid());
  const std::string lines = log.Take();
  EXPECT_NE(lines.find("Error: Failed to set the proposed window size"), std::string::npos) << lines;
  EXPECT_NE(lines.find("::QVRBACnetStack::BACnetComplexACKPDU::BACnetComplexACKPDU() in file: "), std::string::npos);
  EXPECT_NE(lines.find("Error: Failed to set the complex ack"), std::string::npos);
}

// With or without its segment fields, a refused answer says which step refused it and that the PDU was not built.
TEST(ComplexAck, ARefusedAnswerIsNamedByTheConstructor) {
  const BACnetReadPropertyACK invalid;
  // The innermost step reports first, and each caller adds its own line after it.
  const std::vector<std::string> expected{"Error: Service ack is invalid", "Error: Failed to set the service ack",
                                          "Error: Failed to set the complex ack"};
  LogCapture log;
  EXPECT_FALSE(BACnetComplexACKPDU(5, invalid).IsValid());
  EXPECT_EQ(log.TakeMessages(), expected);
  // With segmentation off, the empty segment fields add no line of their own.
  EXPECT_FALSE(BACnetComplexACKPDU(5, invalid, false, {}).IsValid());
  EXPECT_EQ(log.TakeMessages(), expected);
}

// An answer followed by an octet that is not padding is refused whole: nothing of it is kept.
TEST(ComplexAck, AnAnswerWithATrailingOctetKeepsNoAck) {
  BACnetComplexACKPDU pdu;
  // The first 3E is property 62, the second the opening tag of the value. The answer ends at 3F,
  // so 00 and 01 trail behind it. Reject reason 4 is invalid-tag in BACnet.
  EXPECT_EQ(DecodeFailure(pdu, "30 05 0C 0C 02 00 00 01 19 3E 3E 21 07 3F 00 01"), "reject 4");
  EXPECT_FALSE(pdu.IsValid());
  EXPECT_EQ(pdu.GetServiceAckAs(), nullptr);
  // The length is back to that of the bare header, so no octet of the refused ack is still
  // counted.
  EXPECT_EQ(pdu.GetEncodedLength(), BACnetComplexACKPDU::kUnsegmentedHeaderLength);
}

TEST(ComplexAck, AReadPropertyAnswerWithoutValueIsRefused) {
  BACnetComplexACKPDU pdu;
  EXPECT_FALSE(pdu.InsertReadPropertyACKAndCleanUpMemory(
      std::make_unique<BACnetReadPropertyACK>(ObjectType::device, 1, PropertyId::objectName, nullptr)));
  EXPECT_FALSE(pdu.IsValid());
}

// These two judge the room before the PDU; a Confirmed-Request judges the PDU first.
TEST(PduEncoding, TooLittleRoomIsSaidBeforeAnEmptyPdu) {
  LogCapture log;
  const BACnetComplexACKPDU ack;
  const BACnetUnconfirmedRequestPDU request;
  const BACnetConfirmedRequestPDU confirmed;
  // Each PDU is empty and gets one octet of room, so both complaints would apply. The single line
  // shows which check came first, and only a lack of room is answered with an abort.
  for (const auto& [pdu, line] : std::initializer_list<std::pair<const ICodable*, std::string>>{
           {&ack, "Error: Not enough bytes to encode a complex ack pdu"},
           {&request, "Error: Not enough bytes to encode an unconfirmed request pdu"},
           {&confirmed, "Error: Invalid confirmedRequest pdu object"},
       }) {
    EXPECT_EQ(Encoded(*pdu, 1), pdu == &confirmed ? "" : "abort 0");
    EXPECT_EQ(log.TakeMessages(), std::vector<std::string>{line});
  }
}

// Each PDU of a fixed size refuses too little room in its own words, under its own Encode, with abort 4.
TEST(PduEncoding, EachFixedSizePduRefusesTooLittleRoomAsItself) {
  LogCapture log;
  BACnetErrorPDU error;
  ASSERT_TRUE(DecodeAll(error, "50 01 0C 91 02 91 20"));
  const BACnetSegmentACKPDU segmentAck(false, true, 1, 2, 3);
  const BACnetRejectPDU reject(RejectReason::invalidTag, 1);
  const BACnetAbortPDU abort(AbortReason::other, true, 1);
  // The rooms are too small by one octet for the segment ack (4), the reject (3) and the abort
  // (3), and by two for the error (7).
  const struct {
    const ICodable* pdu;
    size_t room;
    const char* method;
    const char* text;
  } rows[] = {
      {&segmentAck, 3, "QVRBACnetStack::BACnetSegmentACKPDU::Encode", "Not enough bytes to encode a segment ack pdu"},
      {&error, 5, "QVRBACnetStack::BACnetErrorPDU::Encode", "Not enough space to encode this object"},
      {&reject, 2, "QVRBACnetStack::BACnetRejectPDU::Encode", "Not enough space to encode this object"},
      {&abort, 2, "QVRBACnetStack::BACnetAbortPDU::Encode", "Not enough space to encode this object"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(Encoded(*row.pdu, row.room), "abort 4") << row.method;
    // Three of the rows share one text, so only the reporting method tells them apart.
    EXPECT_EQ(ReporterOf(log.Take(), row.text), row.method);
  }
}

TEST(ErrorPdu, CarriesTheErrorInTheFormOfItsService) {
  // Invoke ID 5 and service 9, then the class (5) and the code (hex 51, which is 81) within
  // context tag 0, then context tag 1 with 2, the number of the first element that failed.
  constexpr std::string_view kRemoveFailed = "50 05 09 0E 91 05 91 51 0F 19 02";
  const BACnetChangeListError error(ConfirmedService::removeListElement, ErrorClass::services,
                                    ErrorCode::listElementNotFound, 2);
  EXPECT_EQ(Encoded(BACnetErrorPDU(error, 5)), kRemoveFailed);

  BACnetErrorPDU pdu;
  ASSERT_TRUE(DecodeAll(pdu, kRemoveFailed));
  EXPECT_TRUE(pdu.GetError()->IsEqual(error));
  EXPECT_EQ(Encoded(*pdu.Clone()), kRemoveFailed);
  // A plain class and code do not do for service 9, whose error needs the enclosing tag 0 and the
  // element number. The next line has the same plain form under service 13 and is refused too.
  EXPECT_FALSE(DecodeAll(pdu, "50 05 09 91 05 91 51"));
  EXPECT_FALSE(DecodeAll(pdu, "50 05 0D 91 05 91 51"));
}

TEST(ConfirmedRequestPdu, HandedNoRequestSaysSoBeforeJudgingTheCodes) {
  LogCapture log;
  BACnetConfirmedRequestPDU pdu;
  std::unique_ptr<BACnetConfirmedServiceRequest> none;
  // Code 6 is reserved and would be refused as well, so the one line logged shows that the missing
  // request is noticed first.
  EXPECT_FALSE(pdu.SetConfirmedRequestAndTakeControl(6, 1, std::move(none)));
  EXPECT_EQ(log.TakeMessages(), std::vector<std::string>{"Error: serviceRequest does not exist"});
  EXPECT_FALSE(pdu.IsValid());
}

// Each check of the header is a step of DecodeHeaderAndServiceRequest, and reports as such.
TEST(ConfirmedRequestPdu, HeaderRefusalsAreLinesOfTheDecoding) {
  LogCapture log;
  // In turn: the top bit of the second octet is set, the max-APDU code is the reserved 6, and 3F
  // (63) is no confirmed service.
  for (const char* hex : {"00 85 01 0C", "00 06 01 0C", "00 05 01 3F"}) {
    BACnetConfirmedRequestPDU pdu;
    DecodeFailure(pdu, hex);
    EXPECT_EQ(ReporterOf(log.Take(), ""), "QVRBACnetStack::BACnetConfirmedRequestPDU::DecodeHeaderAndServiceRequest")
        << hex;
  }
}

// A window outside 1..127 is the line of the setter that was given it, and a decoded one is the setter's too.
TEST(SegmentAck, ARefusedWindowIsTheLineOfTheSetterGivenIt) {
  constexpr std::string_view kRefused = "Invalid actualWindowSize, must be from 1 - 127";
  LogCapture log;
  BACnetSegmentACKPDU ack;
  EXPECT_FALSE(ack.SetSegmentAck(false, true, 5, 2, 0));
  EXPECT_FALSE(ack.IsValid());
  std::string lines = log.Take();
  // The setter for all fields names itself for the range check too, and not SetActualWindowSize.
  EXPECT_EQ(ReporterOf(lines, kRefused), "QVRBACnetStack::BACnetSegmentACKPDU::SetSegmentAck") << lines;
  EXPECT_EQ(ReporterOf(lines, "Failed to set the actualWindowSize"),
            "QVRBACnetStack::BACnetSegmentACKPDU::SetSegmentAck");

  // 128 is the first value above the range, as 0 above is the first below it.
  EXPECT_FALSE(ack.SetActualWindowSize(128));
  EXPECT_EQ(ReporterOf(log.Take(), kRefused), "QVRBACnetStack::BACnetSegmentACKPDU::SetActualWindowSize");

  BACnetStackErrorContainer error;
  // Invoke ID 5, sequence number 2 and a window of 0. Decode returns 0 octets read, and its own
  // line comes on top of the setter's.
  EXPECT_EQ(ack.Decode(Hex("41 05 02 00"), error), 0U);
  lines = log.Take();
  EXPECT_EQ(ReporterOf(lines, kRefused), "QVRBACnetStack::BACnetSegmentACKPDU::SetActualWindowSize") << lines;
  EXPECT_EQ(ReporterOf(lines, "Decoded invalid actual window size"), "QVRBACnetStack::BACnetSegmentACKPDU::Decode");
}

}  // namespace
}  // namespace QVRBACnetStack
