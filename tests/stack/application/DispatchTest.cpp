/*
 * Sends raw APDUs and NPDUs to a stack behind a fake host and compares the octets that come back,
 * which pins down when a request is answered, rejected or dropped. The fixture supplies the
 * device, the log and the helpers, so a test mostly lists pairs of request and expected answer,
 * where an empty answer means silence. The last test skips the stack and encodes error PDUs
 * directly.
 */
#include "stack/apdu/Pdus.h"
#include "stack/application/ServiceTest.h"
#include "stack/database/BACnetDatabase.h"
#include "stack/logic/BACnetBusinessLogic.h"
#include "support/Coding.h"

namespace QVRBACnetStack {
namespace {

using DispatchTest = ServiceTest;

TEST_F(DispatchTest, AMalformedRequestIsRejectedAndAnythingElseMalformedIsIgnored) {
  // A Reject reads 60, invoke ID, reason: 60 02 04 refuses invoke ID 2 for reason 4. It needs a
  // confirmed request whose header could be read.
  ExpectApdus({
      {"00 05 01 0C 0C 00 00 00 01 19 55 00", "30 01 0C 0C 00 00 00 01 19 55 3E 44 41 AC 00 00 3F"},  // padding
      {"00 05 02 0C 0C 00 00 00 01 19 55 01", "60 02 04"},                                            // no padding
      {"00 05 03 0C", "60 03 05"},                                                                    // no parameters
      {"00 05 04 23", "60 04 09"},                                                                    // no such service
      {"08 05 05 00 00 0C 0C", "60 05 06"},                                                           // window 0
      {"08 05 06 00 80 0C 0C", "60 06 06"},                                                           // window 128
      {"00 06 07 0C 0C 00 00 00 01 19 55", ""},  // no such max-APDU code
      {"00 05", ""},
      {"10 08 09 05", ""},  // a Who-Is with one limit
      {"10 14", ""},
      {"30 01 0C FF", ""},
      {"80 01 02", ""},
      {"20 01 0F", ""},  // answers to nothing
      {"60 01 04", ""},
      {"70 01 00", ""},
  });
}

TEST_F(DispatchTest, AConfirmedRequestIsNeverAnsweredWhenItWasBroadcast) {
  for (const std::string request : {"00 05 01 0C 0C 00 00 00 01 19 55", "00 05 01 0C"}) {
    EXPECT_EQ(host.Ask(request, /*broadcast=*/true), "");
    // The link-level flag is unset here. The broadcast shows in the NPDU alone, as destination
    // network FF FF.
    EXPECT_EQ(host.AskNpdu("01 24 FF FF 00 FF " + request), "");
  }
}

TEST_F(DispatchTest, TheAnswerGoesBackThroughTheRouterAtTheRequestsPriority) {
  // Control octet 0E announces a source (08), an expected reply (04) and priority 2. The answer's
  // 22 keeps the priority and turns source 5/0A into the destination.
  EXPECT_EQ(host.AskNpdu("01 0E 00 05 01 0A 00 05 01 0C 0C 00 00 00 09 19 55"),
            "01 22 00 05 01 0A FF 50 01 0C 91 01 91 1F");
  EXPECT_EQ(host.AskNpdu("01 88 00 05 01 0A 0A"), "01 A0 00 05 01 0A FF 03 03 00 00") << "an unknown network message";
  EXPECT_EQ(host.AskNpdu("01 80 0A", /*broadcast=*/true), "");
}

TEST_F(DispatchTest, OnlyEnabledServicesAreExecuted) {
  // A second device keeps the services decodable, so that the first has to refuse them itself.
  host.stack.GetDatabase().AddDevice(5);
  host.stack.SetServiceEnabled(5, ServicesSupported::readPropertyMultiple, true);
  device.SetServiceEnabled(ServicesSupported::readPropertyMultiple, false);
  device.SetServiceEnabled(ServicesSupported::whoHas, false);
  device.SetServiceEnabled(ServicesSupported::getAlarmSummary, true);
  ExpectApdus({
      {"00 05 01 0E 0C 00 00 00 01 1E 09 55 1F", "60 01 09"},
      {"10 07 2C 00 00 00 01", ""},
      {"00 05 02 03", "60 02 09"},  // enabled, but there is no processor
  });
}

TEST(CreateErrorPDUTest, TheErrorTakesTheFormOfItsService) {
  const auto encoded = [](const BACnetStackErrorContainer& error, ConfirmedService service) {
    return Encoded(*BACnetBusinessLogic::CreateErrorPDU(error, service, 9));
  };
  BACnetStackErrorContainer error;
  // A container without an error yields no PDU, so callers have to expect null.
  EXPECT_EQ(BACnetBusinessLogic::CreateErrorPDU(error, ConfirmedService::readProperty, 9), nullptr);

  // The 3 is the first failed element, which the list services and CreateObject append as 19 03.
  error.SetChangeListError(ErrorClass::services, ErrorCode::listElementNotFound, 3);
  EXPECT_EQ(encoded(error, ConfirmedService::removeListElement), "50 09 09 0E 91 05 91 51 0F 19 03");
  EXPECT_EQ(encoded(error, ConfirmedService::createObject), "50 09 0A 0E 91 05 91 51 0F 19 03");

  // The container is reused, yet the element number falls back to 0 because SetError names none.
  error.SetError(ErrorClass::property, ErrorCode::writeAccessDenied);
  EXPECT_EQ(encoded(error, ConfirmedService::addListElement), "50 09 08 0E 91 02 91 28 0F 19 00");
  EXPECT_EQ(encoded(error, ConfirmedService::confirmedPrivateTransfer), "50 09 12 0E 91 02 91 28 0F 19 00 29 00");
  EXPECT_EQ(encoded(error, ConfirmedService::authRequest), "50 09 22 0E 91 02 91 28 0F");
}

}  // namespace
}  // namespace QVRBACnetStack
