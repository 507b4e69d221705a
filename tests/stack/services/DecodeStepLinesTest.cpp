// The checks and field readers that a schema runs are steps of its Decode, and their lines say so.
#include <gtest/gtest.h>

#include <functional>

#include "stack/services/device/BACnetDeviceCommunicationControlRequest.h"
#include "stack/services/device/BACnetReinitializeDeviceRequest.h"
#include "stack/services/discovery/BACnetYouAreRequest.h"
#include "stack/services/events/BACnetAcknowledgeAlarmRequest.h"
#include "stack/services/events/BACnetEventNotificationRequest.h"
#include "stack/services/events/BACnetGetEventInformationACK.h"
#include "stack/services/events/BACnetLifeSafetyOperationRequest.h"
#include "stack/services/objects/BACnetCreateObjectRequest.h"
#include "stack/services/properties/BACnetGroupChannelValue.h"
#include "stack/services/properties/BACnetWriteGroupRequest.h"
#include "stack/services/properties/BACnetWritePropertyRequest.h"
#include "stack/types/addressing/BACnetHostAddress.h"
#include "stack/types/control/BACnetColorCommand.h"
#include "stack/types/control/BACnetxyColor.h"
#include "stack/types/properties/lists/BACnetReadResult.h"
#include "stack/types/sc/BACnetSCDirectConnection.h"
#include "stack/types/sc/BACnetSCHubFunctionConnection.h"
#include "stack/types/tables/BACnetFDTEntry.h"
#include "stack/types/tables/BACnetRouterEntry.h"
#include "support/LogCapture.h"
#include "support/ValueChecks.h"

namespace QVRBACnetStack {
namespace {

// Date and time with each of their eight value octets FF, which BACnet reads as unspecified. The
// cases use it where a time stamp must decode without trouble, so that the step under test is the
// one that fails.
const std::string kNever = " A4 FF FF FF FF B4 FF FF FF FF ";
// A host choice and a port: tag 0 opens, 08 is context tag 0 with length 0, so a null, tag 0
// closes, and 19 00 gives port 0 under tag 1.
const std::string kNoHost = " 0E 08 0F 19 00 ";
// The first octet is the length, 0x10 for 16, and belongs to the 5D written before this text: tag
// 5 whose length is too long for the tag octet itself. The sixteen octets 00 to 0F follow.
const std::string kUuid = " 10 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F";
// Of an event notification: the process, device, object, time stamp, class and priority.
const std::string kNotificationHead = "09 01 1C 02 00 00 04 2C 00 00 00 02 3E 19 10 3F 49 04 59 64 69 05 ";

// Gives each type's decoding the same signature, so that the table can hold them side by side. The
// refusal that DecodeFailure returns is dropped here on purpose, because this test compares the
// log line and its reporter; the refusals are compared in the tests of the services.
template <class Value>
void DecodeOne(const std::string& hex) {
  // A fresh value for each call, so nothing decoded in one case can reach the next.
  Value value;
  DecodeFailure(value, hex);
}

TEST(DecodeStepLines, AreWrittenUnderTheClassesDecode) {
  // Length and character set of a password whose tag stands in the case itself, 1D or 2D. The
  // length 0x16 is 22: one octet for the character set and 21 for the letters added below, one
  // more than SIZE(1..20) allows.
  std::string password = " 16 00";
  for (int octet = 0; octet < 21; ++octet) password += " 41";
  // Each case goes wrong in one particular step. Examples are 3F C0 00 00, the Real 1.5, as a
  // colour coordinate, 0x63 for a fade time of 99, and 0x7531 for a ramp rate of 30001. The octets
  // ahead of the bad field have to stay well formed, or an earlier step reports first and the
  // expected line is not found.
  const struct {
    // The class expected to report, without its namespace. It can differ from the decoded type: in
    // the last two cases a confirmed and an unconfirmed message both expect the class of their
    // shared body.
    const char* reporter;
    std::function<void(const std::string&)> decode;
    // An owning string, because many entries are put together from the constants above.
    std::string hex;
    // A fragment that picks the wanted line out of what the decoding logged, so the full wording
    // may change around it.
    const char* line;
  } cases[] = {
      {"BACnetFDTEntry", DecodeOne<BACnetFDTEntry>, "0A 01 02", "Invalid ipAddress length"},
      {"BACnetRouterEntry", DecodeOne<BACnetRouterEntry>, "09 01 19 05 29 07", "is not one of available(0)"},
      {"BACnetSCHubFunctionConnection", DecodeOne<BACnetSCHubFunctionConnection>,
       "09 01 1E" + kNever + "1F 2E" + kNever + "2F 3E" + kNoHost + "3F 49 01 5D" + kUuid, "peer-vmac must be"},
      {"BACnetSCDirectConnection", DecodeOne<BACnetSCDirectConnection>,
       "09 00 19 04 2E" + kNever + "2F 3E" + kNever + "3F", "connection-state [4]"},
      {"BACnetYouAreRequest", DecodeOne<BACnetYouAreRequest>, "21 07 75 02 00 41 75 02 00 42",
       "requires at least one of"},
      {"BACnetYouAreRequest", DecodeOne<BACnetYouAreRequest>, "21 07 75 02 00 41 75 02 00 42 61 01 61 02",
       "Duplicate optional device MAC address field"},
      {"BACnetConfirmedEventNotificationRequest", DecodeOne<BACnetConfirmedEventNotificationRequest>,
       kNotificationHead + "89 02 99 00 B9 03", "carries parameters its Notify Type does not allow"},
      {"BACnetGetEventInformationACK", DecodeOne<BACnetGetEventInformationACK>, "09 00",
       "did not receive an opening tag for listOfEventSummaries"},
      {"BACnetWriteGroupRequest", DecodeOne<BACnetWriteGroupRequest>, "09 01 19 08 29 00",
       "Failed to decode changeList opening tag"},
      {"BACnetWriteGroupRequest", DecodeOne<BACnetWriteGroupRequest>, "09 01 19 08 2E 2F", "changeList is invalid"},
      {"BACnetReadResult", DecodeOne<BACnetReadResult>, "29 55",
       "Failed to decode tag for propertyValue or propertyAccessError"},
      {"BACnetGroupChannelValue", DecodeOne<BACnetGroupChannelValue>, "09 01 1A 01", "overridingPriority is present"},
      {"BACnetCreateObjectRequest", DecodeOne<BACnetCreateObjectRequest>, "0E 09 00 0F 1E",
       "listOfInitialValues ends at its opening tag"},
      {"BACnetWritePropertyRequest", DecodeOne<BACnetWritePropertyRequest>, "0C 00 00 00 01 19 55 3E 44 41 AC 3F",
       "Failed to decode propertyValue"},
      {"BACnetHostAddress", DecodeOne<BACnetHostAddress>, "1A 01 02", "Invalid decoded ipAddress length=[2]"},
      {"BACnetxyColor", DecodeOne<BACnetxyColor>, "44 3F C0 00 00 44 00 00 00 00", "x-coordinate out of range"},
      {"BACnetColorCommand", DecodeOne<BACnetColorCommand>, "09 01 39 63", "fade-time=[99]"},
      {"BACnetColorCommand", DecodeOne<BACnetColorCommand>, "09 03 4A 75 31", "ramp-rate=[30001]"},
      {"BACnetColorCommand", DecodeOne<BACnetColorCommand>, "09 04 59 00", "step-increment=[0]"},
      {"BACnetReinitializeDeviceRequest", DecodeOne<BACnetReinitializeDeviceRequest>, "09 00 1D" + password,
       "is outside SIZE(1..20)"},
      {"BACnetDeviceCommunicationControlRequest", DecodeOne<BACnetDeviceCommunicationControlRequest>,
       "19 00 2D" + password, "is outside SIZE(1..20)"},
      // One helper reads the texts that may come in a reserved character set, for each of these.
      {"BACnetLifeSafetyOperationRequest", DecodeOne<BACnetLifeSafetyOperationRequest>, "09 01 1A 09 41 29 01",
       "uses a reserved character set"},
      {"BACnetAcknowledgeAlarmRequest", DecodeOne<BACnetAcknowledgeAlarmRequest>,
       "09 01 1C 00 00 00 01 29 00 3E 19 01 3F 4A 09 41 5E 19 01 5F", "uses a reserved character set"},
      // The message text is read by the body's Decode, whichever message holds the body.
      {"BACnetEventNotificationRequest", DecodeOne<BACnetConfirmedEventNotificationRequest>,
       kNotificationHead + "7A 09 41 89 00", "uses a reserved character set"},
      {"BACnetEventNotificationRequest", DecodeOne<BACnetUnconfirmedEventNotificationRequest>,
       kNotificationHead + "7A 09 41 89 00", "uses a reserved character set"},
  };
  // Must exist before the first decoding, since the lines under test are written while Decode
  // runs.
  LogCapture log;
  for (const auto& [reporter, decode, hex, line] : cases) {
    decode(hex);
    // The octets identify a failing case, as one reporter can occur in several cases. The log is
    // taken in the same pass, which ties the line to the input just decoded.
    EXPECT_EQ(ReporterOf(log.Take(), line), std::string("QVRBACnetStack::") + reporter + "::Decode") << hex;
  }
}

}  // namespace
}  // namespace QVRBACnetStack
