/*
 * Runs the stack's certificate procedures against the files of a remote port and compares the
 * requests sent and the state events reported. Most tests are scripts: Play expects a request,
 * answers it and goes on to the next, and the Reach helpers play the common opening steps.
 * ExpectEnd then demands that no request is left and compares the last event. One test instead
 * converses with a second, real stack that serves its files through callbacks. Tests adjust the
 * shared order before Start, which also clears the events.
 */
#include <numeric>

#include "ClientTest.h"
#include "stack/application/client/BACnetStackRemoteFileProcedures.h"

namespace QVRBACnetStack {
namespace {

using testing::ElementsAre;
using Kind = RemoteFileProcedureKind;

// The remote port is 2. Its Files are 1 (operational), 2 (signing request), 3 and 4 (issuers).
const std::string kPort = "0C 0E 00 00 02 ";
const std::string kReadIssuers = "0C " + kPort + "1A 01 FF";
const std::string kReadOperational = "0C " + kPort + "1B 40 00 02";
const std::string kReadRequestFile = "0C " + kPort + "1A 01 FD";
const std::string kReadCommand = "0C " + kPort + "1A 01 A1";
const std::string kDiscard = "0F " + kPort + "1A 01 A1 3E 91 01 3F";

// Asks for 384 octets (01 80) from a position given as one hex octet; the file is the last digit
// of its instance.
std::string ReadFile(char file, const std::string& start = "00") {
  return std::string("06 C4 02 80 00 0") + file + " 0E 31 " + start + " 22 01 80 0F";
}

class RemoteFileProceduresTest : public ClientTest {
 protected:
  RemoteFileProceduresTest() {
    host.callbacks.HookRemoteFileProcedureResult = [this](const RemoteFileProcedureEvent& event) {
      constexpr const char* kResults[] = {"done", "completed", "failed"};
      char text[40];
      // An event reads as state, result, the class in hexadecimal and the code in decimal. Classes
      // from 0x10000 up mark ends other than a peer's Error, such as 0x10000 for a Reject, 0x10001
      // for an Abort and 0x10002 for silence.
      std::snprintf(text, sizeof text, "%d %s %X/%u", static_cast<int>(event.state),
                    kResults[static_cast<int>(event.result)], event.error.errorClass, event.error.errorCode);
      events.push_back(text);
    };
    host.callbacks.HookTimeout = [](auto&&...) { ADD_FAILURE() << "the request is not the host's"; };
    order.connectionString = peerAddress;
    order.networkPortInstance = FakeHost::kIpPort;
    order.remoteNetworkPort = FakeScHost::kScPort;
    order.certificateToKeep = Hex("AA BB");
    order.certificateToWrite = Hex("CC");
  }

  uint32_t Start(Kind kind) {
    order.kind = kind;
    events.clear();
    const uint32_t identifier = procedures.Start(order);
    host.Run();
    return identifier;
  }

  // Expects each request in turn, and gives it its answer.
  void Play(std::initializer_list<Exchange> script) {
    for (const auto& [request, answer] : script) {
      // A mismatch leaves only Play; the calling test goes on with its next statement.
      ASSERT_EQ(TakeRequest(), request);
      Answer(answer);
    }
  }

  void Answer(const std::string& apdu) {
    // The 6 are four octets of BVLC header and two of NPDU. The length is given in one octet, so
    // an APDU may have at most 249.
    const std::vector<uint8_t> length{static_cast<uint8_t>(6 + Hex(WithInvokeId(apdu)).size())};
    host.ReceiveIp("81 0A 00 " + ToHex(length) + " 01 00 " + WithInvokeId(apdu));
  }

  static Exchange Value(const std::string& read, const std::string& value) {
    // The ACK repeats the read's own service choice and reference, so the request text serves for
    // both.
    return {read, "30 ii " + read + " 3E " + value + " 3F"};
  }

  void ReachIssuers(Kind kind) {
    Start(kind);
    Play({Value(kReadIssuers, "C4 02 80 00 03 C4 02 80 00 04"), Value(kReadOperational, "C4 02 80 00 01")});
  }

  // The first issuer is the one to keep.
  void ReachWriting(Kind kind) {
    ReachIssuers(kind);
    // AA BB equals the certificate to keep, so file 4 is the slot left to write or to empty.
    Play({{ReadFile('3'), "30 ii 06 11 0E 31 00 62 AA BB 0F"}});
  }

  void ReachSigningRequest() {
    Start(Kind::renewOperationalCertificate);
    Play({Value(kReadRequestFile, "C4 02 80 00 02"), Value(kReadOperational, "C4 02 80 00 01")});
  }

  void ExpectEnd(const std::string& event) {
    EXPECT_EQ(TakeRequest(), "nothing");
    EXPECT_EQ(events.empty() ? "" : events.back(), event);
  }

  BACnetStackRemoteFileProcedures& procedures = host.stack.GetRemoteFileProcedures();
  RemoteFileProcedureOrder order;
  std::vector<std::string> events;
};

TEST_F(RemoteFileProceduresTest, ARenewalWithARealPeerMovesBothFilesInChunks) {
  std::vector<uint8_t> signingRequest(1000);
  std::iota(signingRequest.begin(), signingRequest.end(), 0);
  const std::vector<uint8_t> certificate(signingRequest.rbegin(), signingRequest.rend());

  server.stack.SetBACnetSCUuid(Hex(FakeScHost::kOwnUuid));
  server.stack.AddNetworkPortObjectWithNetworkNumber(kServer, FakeScHost::kScPort, NetworkType::secureConnect,
                                                     ProtocolLevel::bacnetApplication, kLocalNetwork, {});
  for (const uint32_t file : {1, 2, 3, 4}) server.stack.AddFileObject(kServer, file, file != 2, false, 1);
  const uint32_t issuers[] = {3, 4};
  ASSERT_TRUE(server.stack.SetBACnetSCCertificateFileObjects(kServer, FakeScHost::kScPort, {1, 2, issuers}));
  ASSERT_TRUE(server.stack.ActivateNetworkPortPendingChanges(kServer, FakeScHost::kScPort));
  for (const uint32_t file : {1, 2}) server.Serve({ObjectType::file, file}, PropertyId::fileSize, 1000u);
  server.AcceptWrites();

  std::vector<std::string> calls;
  std::vector<uint8_t> written;
  server.callbacks.CallbackReadFile = [&](uint32_t, uint32_t file, FileRead& read, ErrorCode&) {
    calls.push_back("read " + std::to_string(file) + " at " + std::to_string(read.start));
    // The third chunk, at 768, is cut to the remaining 232 octets and is the one that reports the
    // end of the file.
    read.length = std::min<uint32_t>(read.requestedCount, signingRequest.size() - read.start);
    std::copy_n(signingRequest.begin() + read.start, read.length, read.room.begin());
    read.endOfFile = read.start + read.length == signingRequest.size();
    return true;
  };
  server.callbacks.CallbackWriteFile = [&](uint32_t, uint32_t file, int32_t start, Octets data, int32_t&, ErrorCode&) {
    calls.push_back("write " + std::to_string(file) + " at " + std::to_string(start));
    // Appending makes a chunk that was written twice show up as a wrong total.
    written.insert(written.end(), data.begin(), data.end());
    return true;
  };
  server.callbacks.CallbackReinitializeDevice = [&](uint32_t, auto, auto password, ErrorCode&) {
    calls.emplace_back(password.value_or(""));
    return true;
  };
  host.callbacks.HookRemoteFileProcedureData = [&](uint32_t procedure, Octets data) {
    EXPECT_TRUE(std::ranges::equal(data, signingRequest));
    EXPECT_TRUE(procedures.SupplyCertificate(procedure, certificate));
  };

  order.password = "sesame";
  // What is lost is the peer's first file answer, as the two reads at 0 show: the request is
  // repeated and the file is read again.
  lost = {5};
  const uint32_t procedure = Start(Kind::renewOperationalCertificate);
  EXPECT_FALSE(procedures.SupplyCertificate(procedure, certificate)) << "not before the signing request is read";
  ConverseFor(10);
  EXPECT_THAT(calls, ElementsAre("read 2 at 0", "read 2 at 0", "read 2 at 384", "read 2 at 768", "write 1 at 0",
                                 "write 1 at 384", "write 1 at 768", "sesame"));
  EXPECT_EQ(written, certificate);
  EXPECT_EQ(std::get<uint32_t>(server.writes.at(0).value), 1000u);
  // The certificate's chunks (7) go out before File_Size (6), and the reinitialization (8) comes
  // last.
  EXPECT_THAT(events,
              ElementsAre("1 done 0/0", "4 done 0/0", "5 done 0/0", "7 done 0/0", "6 done 0/0", "8 completed 0/0"));
}

// A file must match the certificate to keep as a whole. File 3 begins with EE and then cannot be
// read, which only rules it out; file 4 matches, so 3 gets CC and the size 1. Removal writes size
// 0 instead. In the last run AA is merely the beginning of AA BB and file 4 is empty, so the
// procedure ends in state 2 without any write.
TEST_F(RemoteFileProceduresTest, TheIssuerSlotThatIsNotKeptIsWrittenOrEmptied) {
  ReachIssuers(Kind::writeIssuer);
  Play({{ReadFile('3'), "30 ii 06 10 0E 31 00 61 EE 0F"},
        {ReadFile('3', "01"), "50 ii 06 91 01 91 1F"},
        {ReadFile('4'), "30 ii 06 11 0E 31 00 62 AA BB 0F"},
        {"07 C4 02 80 00 03 0E 31 00 61 CC 0F", "30 ii 07 09 00"},
        {"0F 0C 02 80 00 03 19 2A 3E 21 01 3F", "20 ii 0F"},
        {"14 09 07", "20 ii 14"}});
  ExpectEnd("8 completed 0/0");

  ReachWriting(Kind::removeIssuer);
  Play({{"0F 0C 02 80 00 04 19 2A 3E 21 00 3F", "20 ii 0F"}, {"14 09 07", "50 ii 14 91 04 91 1A"}});
  ExpectEnd("8 failed 4/26");

  ReachIssuers(Kind::removeIssuer);
  Play({{ReadFile('3'), "30 ii 06 11 0E 31 00 61 AA 0F"}, {ReadFile('4'), "30 ii 06 11 0E 31 00 60 0F"}});
  ExpectEnd("2 failed 10003/0");
}

TEST_F(RemoteFileProceduresTest, AnAnswerThatMakesNoSenseEndsIt) {
  // The list must name two different files: a single entry, a repeated one and one with the unset
  // instance 3F FF FF all end it.
  for (const char* issuers : {"C4 02 80 00 03", "C4 02 80 00 03 C4 02 80 00 03", "C4 02 80 00 03 C4 02 BF FF FF"}) {
    Start(Kind::writeIssuer);
    Play({Value(kReadIssuers, issuers)});
    ExpectEnd("1 failed 10006/0");
  }
  Start(Kind::writeIssuer);
  Play({Value(kReadIssuers, "C4 02 80 00 03 C4 02 80 00 04"), Value(kReadOperational, "C4 02 80 00 04")});
  ExpectEnd("1 failed 10006/0");

  // Another position, no progress, an empty file, the wrong kind of answer.
  for (const char* answer :
       {"30 ii 06 11 0E 31 01 61 AA 0F", "30 ii 06 10 0E 31 00 60 0F", "30 ii 06 11 0E 31 00 60 0F", "20 ii 06"}) {
    ReachSigningRequest();
    Play({{ReadFile('2'), answer}});
    ExpectEnd("4 failed 10006/0");
  }

  ReachSigningRequest();
  Play({{ReadFile('2'), "30 ii 06 11 0E 31 00 61 AA 0F"}});
  ExpectEnd("5 failed 10004/0");  // no hook takes the signing request
}

// A Reject counts as nothing written, so no discard follows it. When a later step fails after an
// accepted write, or a write gets no answer for 40 seconds, kDiscard is sent first. Its own Reject
// does not replace the error reported, which stays the Abort's 10001/9.
TEST_F(RemoteFileProceduresTest, AWriteThatMayHaveBeenMadeIsDiscarded) {
  const std::string write = "07 C4 02 80 00 04 0E 31 00 61 CC 0F";
  ReachWriting(Kind::writeIssuer);
  Play({{write, "60 ii 09"}});
  ExpectEnd("7 failed 10000/9");

  ReachWriting(Kind::writeIssuer);
  Play({{write, "30 ii 07 09 00"}, {"0F 0C 02 80 00 04 19 2A 3E 21 01 3F", "71 ii 09"}, {kDiscard, "60 ii 00"}});
  ExpectEnd("6 failed 10001/9");

  ReachWriting(Kind::writeIssuer);
  host.Advance(39);
  host.TakeSent();
  host.Advance(1);
  Play({{kDiscard, "20 ii 0F"}});
  ExpectEnd("7 failed 10002/0");

  ReachWriting(Kind::writeIssuer);
  // Takes the write itself off, or ExpectEnd would find it. No discard shows up either, since
  // sends fail from here on.
  TakeRequest();
  host.sendsFail = true;
  Answer("30 ii 07 09 00");
  ExpectEnd("6 failed 10005/0");
}

TEST_F(RemoteFileProceduresTest, AGeneratingPeerIsPolledForTwoMinutes) {
  order.generateSigningRequest = true;
  const Exchange generate{"0F " + kPort + "1A 01 A1 3E 91 09 3F", "20 ii 0F"};
  ReachSigningRequest();
  Play({generate});
  // Command 09 means still generating: it is read once a second, 120 times, and then the procedure
  // gives up. In the second run 00 leads on to reading file 2.
  for (int poll = 0; poll < 120; ++poll) {
    Play({Value(kReadCommand, "91 09")});
    ASSERT_EQ(TakeRequest(), "nothing");
    host.Advance(1);
  }
  ExpectEnd("3 failed 10002/0");

  ReachSigningRequest();
  Play({generate, Value(kReadCommand, "91 00")});
  EXPECT_EQ(TakeRequest(), ReadFile('2'));
}

}  // namespace
}  // namespace QVRBACnetStack
