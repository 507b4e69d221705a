/*
 * Sends encoded property read and write requests to a device and compares the octets it answers. A
 * fake host stands behind the device: what it serves becomes the values or errors read, and the
 * writes it accepts land in a list. The read fixture reduces long answers to something short to
 * compare, and the write fixture makes two properties of an Analog Output writable and drains that
 * list. Steps within a test share device and host, so an error served early still holds later. The
 * last test needs neither.
 */
#include "stack/application/ServiceTest.h"
#include "stack/application/processors/properties/BACnetWritePropertyProcessor.h"
#include "stack/network/BACnetNetworkParameters.h"
#include "stack/services/properties/BACnetReadPropertyMultipleACK.h"
#include "support/Coding.h"

namespace QVRBACnetStack {
namespace {

using testing::AllOf;
using testing::Contains;
using testing::IsSupersetOf;
using testing::Not;

class ReadServicesTest : public ServiceTest {
 protected:
  // The properties that a special identifier gives of the Analog Input.
  std::vector<PropertyId> ListedFor(const std::string& special) {
    BACnetReadPropertyMultipleACK ack;
    DecodeAll(ack, host.Request(ConfirmedService::readPropertyMultiple, "0C 00 00 00 01 1E 09 " + special + " 1F"));
    std::vector<PropertyId> properties;
    for (const BACnetReadAccessResult& object : ack.GetListOfReadAccessResults()) {
      for (const BACnetReadResult& result : object.GetResults()) properties.push_back(result.GetPropertyIdentifier());
    }
    return properties;
  }

  // Reads an Object_Name of so many octets: the results take 14 more.
  std::string ReadLongName(const std::string& header, size_t length) {
    // The 14 are 5 for the object identifier, 2 for the property, 3 for the string's tag, length
    // and character set, and 4 for the tags 1E, 4E, 4F and 1F.
    host.Serve(kInput, PropertyId::objectName, std::string(length, 'A'));
    return host.Ask(header + " 0E 0C 00 00 00 01 1E 09 4D 1F").substr(0, 8);
  }
};

// Instance 3F FF FF is the wildcard: the device and the network port answer with their real
// identifiers, while for an Analog Input it is just an object that does not exist (1/31). The
// units are served as an abort code, so reading them gives an Abort and not an Error.
TEST_F(ReadServicesTest, ReadPropertyResolvesWildcardsAndNamesWhatIsMissing) {
  host.Serve(kInput, PropertyId::units, ErrorCode::abortOther);
  ExpectAnswers(ConfirmedService::readProperty,
                {
                    {"0C 02 3F FF FF 19 4B", "0C 02 05 EF 9E 19 4B 3E C4 02 05 EF 9E 3F"},
                    {"0C 0E 3F FF FF 19 4B", "0C 0E 00 00 01 19 4B 3E C4 0E 00 00 01 3F"},
                    {"0C 02 05 EF 9E 19 4C 29 00", "0C 02 05 EF 9E 19 4C 29 00 3E 21 03 3F"},
                    {"0C 00 3F FF FF 19 4B", "error 1/31"},
                    {"0C 00 00 00 01 19 2D", "error 2/32"},
                    {"0C 00 00 00 01 19 55 29 01", "error 2/50"},
                    {"0C 00 00 00 01 19 75", "abort 0"},
                });
}

TEST_F(ReadServicesTest, ReadPropertyMultipleEmbedsErrorsButNotAborts) {
  host.Serve(kInput, PropertyId::units, ErrorCode::abortOther);
  ExpectAnswers(
      ConfirmedService::readPropertyMultiple,
      {
          // The index is repeated only for a property that the object has.
          {"0C 00 00 00 01 1E 09 55 19 01 09 2D 19 01 09 55 1F",
           "0C 00 00 00 01 1E 29 55 39 01 5E 91 02 91 32 5F 29 2D 5E 91 02 91 20 5F 29 55 4E 44 41 AC 00 00 4F 1F"},
          {"0C 00 00 00 09 1E 09 4C 19 01 09 08 1F",
           "0C 00 00 00 09 1E 29 4C 5E 91 01 91 1F 5F 29 08 5E 91 01 91 1F 5F 1F"},
          // Two entries for one object stay two.
          {"0C 02 3F FF FF 1E 09 4F 1F 0C 02 05 EF 9E 1E 09 4F 1F",
           "0C 02 05 EF 9E 1E 29 4F 4E 91 08 4F 1F 0C 02 05 EF 9E 1E 29 4F 4E 91 08 4F 1F"},
          {"0C 00 00 00 01 1E 09 50 1F", "0C 00 00 00 01 1E 1F"},
          {"0C 00 00 00 01 1E 09 55 09 75 1F", "abort 0"},
      });
}

TEST_F(ReadServicesTest, AllRequiredAndOptionalStandForThePropertiesInOrder) {
  device.SetPropertyEnabled(kInput, PropertyId::description, true);
  const std::vector<PropertyId> all = ListedFor("08");
  EXPECT_TRUE(std::ranges::is_sorted(all));
  EXPECT_THAT(all, IsSupersetOf({PropertyId::description, PropertyId::presentValue, PropertyId::propertyList}));
  EXPECT_THAT(ListedFor("69"), AllOf(Contains(PropertyId::propertyList), Not(Contains(PropertyId::description))));
  EXPECT_EQ(ListedFor("50"), std::vector{PropertyId::description});
}

// With 50-octet APDUs a segment keeps 45 after its 5-octet header, and an unsegmented ACK keeps 47
// after 3. Two segments hold 90: a name of 76 plus 14 fits, and one of 77 ends in Abort reason 1.
// Without segmentation 33 plus 14 fits, and 34 gives reason 4.
TEST_F(ReadServicesTest, TheResultsMayFillWhatTheDeviceCanSendToTheLastOctet) {
  device.GetSegmentationSettings().maxSegmentsToTransmit = 2;
  EXPECT_EQ(ReadLongName("02 00 01", 2 * 45 - 14), "3C 01 00");
  EXPECT_EQ(ReadLongName("02 00 02", 2 * 45 - 13), "71 02 01");

  device.GetSegmentationSettings().supported = Segmentation::noSegmentation;
  EXPECT_EQ(ReadLongName("02 00 03", 47 - 14), "30 03 0E");
  EXPECT_EQ(ReadLongName("02 00 04", 47 - 13), "71 04 04");
}

TEST_F(ReadServicesTest, ReadingStopsOnceTheAnswerCannotBeSent) {
  device.GetSegmentationSettings().supported = Segmentation::noSegmentation;
  int reads = 0;
  host.callbacks.CallbackGetPropertyReal = [&](auto&&...) { return ++reads != 0; };
  std::string request = "00 00 01 0E 0C 00 00 00 01 1E";
  // A result takes 9 octets: 29 55, 4E, a 5-octet REAL and 4F. The fifth would bring the total
  // from 43 to 52, so it is read and then ends the work; the other 95 references do not reach the
  // host.
  for (int count = 0; count < 100; ++count) request += " 09 55";
  EXPECT_EQ(host.Ask(request + " 1F"), "71 01 04");
  EXPECT_EQ(reads, 5);  // 7 + 4 x 9 octets fit into 47
}

class WriteServicesTest : public ServiceTest {
 protected:
  static constexpr BACnetObjectIdentifier kOutput{ObjectType::analogOutput, 1};

  WriteServicesTest() {
    device.AddObject(kOutput);
    device.SetPropertyWritable(kOutput, PropertyId::presentValue, true);
    device.SetPropertyWritable(kOutput, PropertyId::units, true);
    host.AcceptWrites();
  }

  std::vector<int> TakePriorities() {
    std::vector<int> priorities;
    // Swapping in an empty list makes each call return only the writes since the previous one.
    for (const FakeHost::HostWrite& write : std::exchange(host.writes, {})) priorities.push_back(write.priority);
    return priorities;
  }

  const std::string one = "44 3F 80 00 00";
};

// A Present_Value without priority reaches the host with 16, and the units arrive with 0, which
// stands for none. The range 1 to 16 is checked for the units too: 0 gives 5/80 there, as 17 does
// for the Present_Value. Three entries in the list show that no refused write reached the host.
TEST_F(WriteServicesTest, OnlyACommandablePropertyGetsADefaultPriority) {
  EXPECT_EQ(host.Write(kOutput, PropertyId::presentValue, one), "ok");
  EXPECT_EQ(host.Write(kOutput, PropertyId::presentValue, one, 8), "ok");
  EXPECT_EQ(host.Write(kOutput, PropertyId::units, "91 3E"), "ok");
  EXPECT_EQ(host.Write(kOutput, PropertyId::presentValue, one, 17), "error 5/80");
  EXPECT_EQ(host.Write(kOutput, PropertyId::units, "91 3E", 0), "error 5/80");
  EXPECT_EQ(host.Write(kInput, PropertyId::presentValue, one), "error 2/40");
  EXPECT_EQ(TakePriorities(), (std::vector{16, 8, 0}));

  host.Serve(kOutput, PropertyId::units, ErrorCode::noSpaceToAddListElement);
  EXPECT_EQ(host.Write(kOutput, PropertyId::units, "91 3E"), "error 3/20");
}

// A value that parses but is of another datatype is the write's Error (clause 15.9.1.3); only one that cannot be
// parsed is a Reject.
TEST_F(WriteServicesTest, AValueOfAnotherDatatypeIsAnErrorAndOnlyAnUnparsableOneARejection) {
  const std::string text = "75 03 00 61 62";
  EXPECT_EQ(host.Write(kOutput, PropertyId::units, text), "error 2/9");
  EXPECT_EQ(host.Write(kOutput, PropertyId::units, "21 3E"), "error 2/9");
  EXPECT_EQ(host.Write(kOutput, PropertyId::presentValue, text), "error 2/9");
  EXPECT_EQ(host.Write(kOutput, PropertyId::presentValue, "0E 21 01 0F"), "error 2/9");
  // Write access is judged before the datatype, so the same wrong value gives 2/40 here.
  EXPECT_EQ(host.Write(kInput, PropertyId::presentValue, text), "error 2/40");
  // The opening tag 0E has no closing 0F, and in the next case 22 promises two octets where one
  // follows.
  EXPECT_EQ(host.Write(kOutput, PropertyId::units, "0E 21 05"), "reject 4");
  EXPECT_EQ(host.Write(kOutput, PropertyId::units, "22 05"), "reject 4");
  EXPECT_TRUE(host.writes.empty());

  ExpectApdus({{"00 05 01 10 0C 00 40 00 01 1E 09 75 2E " + text + " 2F 1F",
                "50 01 10 0E 91 02 91 09 0F 1E 0C 00 40 00 01 19 75 1F"}});
}

// Whole arrays are written element by element: a value whose first element is of the datatype and a later one not
// would leave the first written when the later one failed.
TEST_F(WriteServicesTest, AWholeArrayWithAnElementOfAnotherDatatypeWritesNothing) {
  const PropertyId texts = PropertyId::eventMessageTextsConfig;
  device.SetPropertyEnabled(kOutput, texts, true);
  device.SetPropertyWritable(kOutput, texts, true);
  host.Serve(kOutput, texts, 3u, 0);
  const std::string text = "75 03 00 61 62";
  EXPECT_EQ(host.Write(kOutput, texts, text + " 21 05 " + text), "error 2/9");
  EXPECT_EQ(host.Write(kOutput, texts, text + " " + text + " 21 05"), "error 2/9");
  EXPECT_TRUE(host.writes.empty());
  EXPECT_EQ(host.Write(kOutput, texts, text + " " + text + " " + text), "ok");
  EXPECT_EQ(host.writes.size(), 3u);
}

// Properties are written in order: those before the failure stay written, those after it are not
// tried. The priorities show it: 16 and 3 come from the first request, one 16 from the second,
// whose next object is unknown, none from the third to the fifth, and 16 from the last.
TEST_F(WriteServicesTest, WritePropertyMultipleStopsAtTheFirstFailureAndNamesIt) {
  host.Serve(kOutput, PropertyId::units, ErrorCode::abortOther);
  const std::string start = "00 05 01 10 0C 00 40 00 01 1E";
  const std::string good = " 09 55 2E " + one + " 2F";
  // The units fail with an abort code. As the first write this ends in an Abort; after a
  // successful one it turns into Error 0/25, which still names the attempt.
  const std::string aborting = " 09 75 2E 91 3E 2F";
  const auto failure = [](const std::string& error, const std::string& attempt) {
    return "50 01 10 0E " + error + " 0F 1E " + attempt + " 1F";
  };
  ExpectApdus({
      {start + good + good + " 39 03 1F", "20 01 10"},
      {start + good + " 1F 0C 00 00 00 09 1E 09 55 19 02 2E " + one + " 2F" + good + " 1F",
       failure("91 01 91 1F", "0C 00 00 00 09 19 55 29 02")},
      {start + good + " 39 11" + good + " 1F", failure("91 05 91 50", "0C 00 40 00 01 19 55")},
      {start + " 09 4D 2E 72 09 41 2F 1F", failure("91 02 91 29", "0C 00 40 00 01 19 4D")},
      // An Abort would say that nothing was written.
      {start + aborting + good + " 1F", "71 01 00"},
      {start + good + aborting + " 1F", failure("91 00 91 19", "0C 00 40 00 01 19 75")},
  });
  EXPECT_EQ(TakePriorities(), (std::vector{16, 3, 16, 16}));
}

TEST_F(WriteServicesTest, AWriteThatRenumbersTheDeviceIsStillAcknowledged) {
  device.SetPropertyWritable(kDevice, PropertyId::objectIdentifier, true);
  EXPECT_EQ(host.Write(kDevice, PropertyId::objectIdentifier, "C4 02 00 00 2A"), "ok");
  EXPECT_EQ(device.GetDeviceInstance(), 42u);
  host.Advance(60);
  EXPECT_EQ(host.TakeApdus(), "");
}

// The same parameters are filled step by step. Six octets of connection string give network 0 and
// that address, and a URI gives nothing. A VMAC then wins over the connection string still set,
// and a source network with its address wins over the VMAC.
TEST(ValueSourceTest, TheSourceIsTheSendersBACnetAddress) {
  BACnetNetworkParameters sender;
  const auto source = [&] {
    const auto built = BuildValueSourceFromNetworkParameters(sender);
    return built ? Encoded(*built) : "none";
  };
  sender.SetConnectionString(Hex("C0 A8 01 14 BA C0"));
  EXPECT_EQ(source(), "2E 21 00 65 06 C0 A8 01 14 BA C0 2F");
  sender.SetConnectionString(AsOctets("wss://hub"));
  EXPECT_EQ(source(), "none");
  sender.SetIpv6Vmac(Hex("01 02 03"));
  EXPECT_EQ(source(), "2E 21 00 63 01 02 03 2F");
  sender.SetSourceNetwork(5);
  sender.SetSourceAddress(Hex("0A"));
  EXPECT_EQ(source(), "2E 21 05 61 0A 2F");
}

}  // namespace
}  // namespace QVRBACnetStack
