/*
 * Checks who owns a service body when it is handed to a PDU through setters that take a
 * unique_ptr. Some tests wrap a raw pointer that the PDU already owns and hand it over again,
 * which must neither free the body nor change the encoding. The last one hands over requests that
 * the PDU may refuse, and follows one address to see whether the caller or the PDU holds it
 * afterwards.
 */
#include <gtest/gtest.h>

#include <functional>

#include "stack/apdu/BACnetComplexACKPDU.h"
#include "stack/apdu/BACnetConfirmedRequestPDU.h"
#include "stack/apdu/BACnetUnconfirmedRequestPDU.h"
#include "stack/services/discovery/BACnetWhoIsRequest.h"
#include "stack/services/properties/BACnetReadPropertyACK.h"
#include "stack/services/properties/BACnetReadPropertyRequest.h"
#include "support/ValueChecks.h"

namespace QVRBACnetStack {
namespace {

// Handed the body that it holds, a PDU keeps it as it was.
template <class Pdu, class Body, class Parameter>
void ExpectToKeepItsOwnBody(bool (Pdu::*set)(Parameter), Body* body, std::string_view encoded) {
  Pdu pdu;
  // A fatal check, because a refused body would be deleted with the temporary pointer and the loop
  // would go on to use it.
  ASSERT_TRUE((pdu.*set)(std::unique_ptr<Body>(body)));
  for (int time = 0; time < 2; ++time) {
    // For a moment two owners hold the same body. A setter that deleted its old body before
    // storing the new one would keep a dangling pointer, and the checks below would read freed
    // memory.
    EXPECT_TRUE((pdu.*set)(std::unique_ptr<Body>(body)));
    EXPECT_TRUE(pdu.IsValid());
    EXPECT_EQ(Encoded(pdu), encoded);
  }
}

// As the ack's last field the value encodes as 3E 21 07 3F: opening tag 3, an Unsigned of one
// octet, the 7, closing tag 3.
std::unique_ptr<BACnetReadPropertyACK> ReadPropertyAck() {
  return std::make_unique<BACnetReadPropertyACK>(
      ObjectType::device, 1, PropertyId::objectName,
      std::make_unique<BACnetAbstractSyntaxType>(std::make_unique<BACnetPrimitiveUINT>(7)));
}

TEST(HeldBody, APduHandedTheBodyItHoldsKeepsIt) {
  // Before the service parameters stand the PDU type, the max-APDU octet, the invoke ID (both 0,
  // as nothing sets them) and service 12. Device 1 is 02 00 00 01, type 8 in the top ten bits, and
  // 4D is property 77.
  ExpectToKeepItsOwnBody(&BACnetConfirmedRequestPDU::SetServiceRequestAndTakeControl,
                         static_cast<BACnetConfirmedServiceRequest*>(
                             new BACnetReadPropertyRequest(ObjectType::device, 1, PropertyId::objectName)),
                         "00 00 00 0C 0C 02 00 00 01 19 4D");
  ExpectToKeepItsOwnBody(&BACnetUnconfirmedRequestPDU::SetServiceRequestAndTakeControl,
                         static_cast<BACnetUnconfirmedServiceRequest*>(new BACnetWhoIsRequest(1, 10)),
                         "10 08 09 01 19 0A");
  ExpectToKeepItsOwnBody(&BACnetComplexACKPDU::SetServiceAckAndTakeControl,
                         static_cast<BACnetConfirmedServiceACK*>(ReadPropertyAck().release()),
                         "30 00 0C 0C 02 00 00 01 19 4D 3E 21 07 3F");
}

TEST(HeldBody, AConfirmedRequestHandedItsOwnRequestWithNewCodesStaysValid) {
  BACnetConfirmedRequestPDU pdu;
  auto* request = new BACnetReadPropertyRequest(ObjectType::device, 1, PropertyId::objectName);
  // The first pass gives the request away; the second hands over the same pointer with a new
  // invoke ID. The encoding after the loop must therefore show 02 as its third octet.
  for (const uint8_t invokeId : {1, 2}) {
    EXPECT_TRUE(
        pdu.SetConfirmedRequestAndTakeControl(5, invokeId, std::unique_ptr<BACnetConfirmedServiceRequest>(request)));
    EXPECT_TRUE(pdu.IsValid());
  }
  EXPECT_EQ(Encoded(pdu), "00 05 02 0C 0C 02 00 00 01 19 4D");
}

TEST(HeldBody, AComplexAckEncodesTheAckItHoldsWhenItIsHandedItToEncode) {
  // Both inserting methods get the ack that the PDU already holds, one through the base type and
  // one as a ReadProperty ack.
  for (const bool isReadProperty : {false, true}) {
    BACnetComplexACKPDU pdu;
    auto* ack = ReadPropertyAck().release();
    ASSERT_TRUE(pdu.SetServiceAckAndTakeControl(std::unique_ptr<BACnetConfirmedServiceACK>(ack)));
    EXPECT_TRUE(isReadProperty
                    ? pdu.InsertReadPropertyACKAndCleanUpMemory(std::unique_ptr<BACnetReadPropertyACK>(ack))
                    : pdu.InsertEncodedServiceAndCleanUpMemory(std::unique_ptr<BACnetConfirmedServiceACK>(ack)));
    // Only the encoded octets are left in the PDU now, so `ack` must not be used from here on.
    EXPECT_EQ(pdu.GetServiceAckAs(), nullptr);
    EXPECT_EQ(Encoded(pdu), "30 00 0C 0C 02 00 00 01 19 4D 3E 21 07 3F");
  }
}

// The caller's pointer is emptied when the PDU takes the request, and still holds a request that the PDU refuses.
TEST(HeldBody, ARefusedRequestStaysWithTheCaller) {
  using Request = std::unique_ptr<BACnetConfirmedServiceRequest>;
  // The code is captured by value because the inner lambda outlives this call.
  const auto withCodes = [](uint8_t maxApduCode) {
    return [maxApduCode](BACnetConfirmedRequestPDU& pdu, Request&& request) {
      return pdu.SetConfirmedRequestAndTakeControl(maxApduCode, 1, std::move(request));
    };
  };
  const auto alone = [](BACnetConfirmedRequestPDU& pdu, Request&& request) {
    return pdu.SetServiceRequestAndTakeControl(std::move(request));
  };
  const struct {
    const char* what;
    // The request goes by rvalue reference all the way. Passed by value it would leave the
    // caller's pointer before the PDU judged it, and a refused request could never be found there.
    std::function<bool(BACnetConfirmedRequestPDU&, Request&&)> hand;
    bool isRequestValid;
    bool isTaken;
  } cases[] = {
      {"a valid request", withCodes(5), true, true},           {"an invalid request", withCodes(5), false, false},
      {"a reserved max-APDU code", withCodes(6), true, false}, {"a valid request alone", alone, true, true},
      {"an invalid request alone", alone, false, false},
  };
  for (const auto& [what, hand, isRequestValid, isTaken] : cases) {
    Request request = isRequestValid
                          ? std::make_unique<BACnetReadPropertyRequest>(ObjectType::device, 1, PropertyId::objectName)
                          : std::make_unique<BACnetReadPropertyRequest>();
    // Taken before the hand-over, since `request` may be empty afterwards; it serves only to
    // compare addresses.
    BACnetConfirmedServiceRequest* const given = request.get();
    BACnetConfirmedRequestPDU pdu;
    EXPECT_EQ(hand(pdu, std::move(request)), isTaken) << what;
    EXPECT_EQ(request.get(), isTaken ? nullptr : given) << what;
    EXPECT_EQ(pdu.GetServiceRequestAs(), isTaken ? given : nullptr) << what;
  }
}

}  // namespace
}  // namespace QVRBACnetStack
