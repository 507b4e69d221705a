#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <tuple>

#include "FloodingHub.h"
#include "TransportFixture.h"
#include "hub/sc_transport/ClientFrameCheck.h"
#include "platform/FileReading.h"

namespace {

using namespace std::chrono_literals;
using namespace testing;

class Dialler : public TransportFixture {
 protected:
  ~Dialler() override {
    unsetenv("SSL_CERT_FILE");
    unsetenv("http_proxy");
  }

  std::string Dial() { return dialler_.Connect(uri_) ? NextStatus(dialler_).substr(uri_.size() + 1) : "refused"; }
};

TEST_F(Dialler, ExchangesFramesWithAHubOfAnyNameAndIgnoresAProxy) {
  setenv("http_proxy", "127.0.0.1:1", 1);
  ASSERT_TRUE(dialler_.Connect(uri_));
  EXPECT_TRUE(Send(dialler_, uri_, "sent while dialling"));
  EXPECT_EQ(NextStatus(dialler_), uri_ + " 2 0");
  EXPECT_EQ(NextFrame(hub_), "sent while dialling");

  for (const size_t length : {1, 125, 126, 1600}) {
    const std::string message = std::string(length - 1, 'm') + "!";
    Send(dialler_, uri_, message);
    EXPECT_EQ(NextFrame(hub_), message);
    Send(hub_, Name(1), message);
    EXPECT_EQ(NextFrame(dialler_), message);
  }

  dialler_.Disconnect(uri_);
  EXPECT_EQ(NextStatus(hub_), Name(1) + " 3 1000");
  EXPECT_EQ(NextStatus(dialler_), uri_ + " 3 0");
  EXPECT_FALSE(Send(dialler_, uri_, "closed"));
}

// The library would look the name up inside the pass, while every device waits.
TEST_F(Dialler, DialsAHubByNameOnceItsAddressIsFound) {
  const std::string named = "wss://localhost:" + std::to_string(port_) + "/";
  ASSERT_TRUE(dialler_.Connect(named));
  internal::CaptureStderr();
  dialler_.Disconnect(named);  // before the pass that would dial it
  EXPECT_EQ(NextStatus(dialler_), named + " 4 0");
  EXPECT_THAT(internal::GetCapturedStderr(), HasSubstr("closed before an address of the hub was dialled"));

  ASSERT_TRUE(dialler_.Connect(named));
  EXPECT_EQ(NextStatus(dialler_), named + " 2 0");
  EXPECT_TRUE(Send(dialler_, named, "by name"));
  EXPECT_EQ(NextFrame(hub_), "by name");
}

// As while a new key is saved: the dial waits for a later pass, and no pass waits for the files.
TEST_F(Dialler, ADialWaitsWhileTheFilesAreBeingSaved) {
  bool saving = true;
  dialler_.SetFilesBeingSaved([&saving] { return saving; });
  int checks = 0;
  dialler_.SetFilesCheck([&checks](FileLock&, std::string&) { return ++checks > 0; });
  ASSERT_TRUE(dialler_.Connect(uri_));
  dialler_.Disconnect(uri_);
  EXPECT_EQ(NextStatus(dialler_), uri_ + " 4 0");

  ASSERT_TRUE(dialler_.Connect(uri_));
  for (int pass = 0; pass < 100; ++pass) dialler_.Service();
  EXPECT_EQ(checks, 0);
  ScStatusEvent event;
  EXPECT_FALSE(dialler_.PopStatusEvent(event));
  saving = false;
  EXPECT_EQ(NextStatus(dialler_), uri_ + " 2 0");
  EXPECT_EQ(checks, 1);
}

TEST_F(Dialler, ReportsEveryCloseAsOrderly) {
  ASSERT_EQ(Dial(), "2 0");
  now_ += 10s;
  EXPECT_EQ(NextStatus(dialler_), uri_ + " 3 1008");

  ASSERT_EQ(Dial(), "2 0");
  EXPECT_TRUE(dialler_.ReloadTls());
  EXPECT_EQ(NextStatus(dialler_), uri_ + " 3 0");
}

TEST_F(Dialler, TrustsOnlyItsOwnIssuers) {
  const auto publicAuthority = TestPki::Authority("Public CA");
  setenv("SSL_CERT_FILE", folder_.Write("system.pem", publicAuthority.CertificatePem()).c_str(), 1);
  Files("hub", TestPki::Issue(publicAuthority, "127.0.0.1"));
  ASSERT_TRUE(hub_.ReloadTls());

  EXPECT_EQ(Dial(), "4 0");
  EXPECT_THAT(
      Events(),
      Contains(AllOf(StartsWith("connector: connecting to " + uri_ +
                                " failed: TLS handshake REJECTED - the certificate of the hub that it dialled failed "
                                "verification: "
                                "The other hub's certificate was issued by CN=\"Public CA\", a CA that this hub "
                                "does not hold, and the other hub sent it alone"),
                     HasSubstr("(certificate CN=\"127.0.0.1\" issued by CN=\"Public CA\", sent alone; "
                               "OpenSSL: \"unable to get local issuer certificate\", error code 20)"))));
  EXPECT_EQ(hub_.GetStats().connects, 0U);
}

TEST_F(Dialler, ChecksTheHubAgainstTheRevocationFile) {
  const auto identity = TestPki::Issue(authority_, "hub");
  Files("hub", identity);
  ASSERT_TRUE(hub_.ReloadTls());

  for (const auto& [content, outcome] :
       std::vector<std::pair<std::string, std::string>>{{TestPki::RevocationListPem(authority_, {&identity}), "4 0"},
                                                        {TestPki::RevocationListDer(authority_, {&identity}), "4 0"},
                                                        {"", "4 0"},
                                                        {TestPki::RevocationListPem(authority_, {}), "2 0"},
                                                        {TestPki::RevocationListDer(authority_, {}), "2 0"}}) {
    folder_.Write("device/crl.pem", content);
    EXPECT_EQ(Dial(), outcome) << content;
  }
  // Each attempt reads the file again, and one that cannot reach its hub comes every few seconds: a list is told once
  // while the file stays as it was.
  std::filesystem::remove(folder_.Path("device/crl.pem"));
  EXPECT_EQ(Dial(), "2 0");
  folder_.Write("device/crl.pem", TestPki::RevocationListPem(authority_, {}));
  internal::CaptureStdout();
  for (int attempt = 0; attempt < 3; ++attempt) EXPECT_EQ(Dial(), "2 0");
  EXPECT_THAT(internal::GetCapturedStdout(), AllOf(HasSubstr("SC revocation (connector): CRL from \"Test CA\""),
                                                   Not(ContainsRegex("CRL from(.|\n)*CRL from"))));
}

// The other hub's chain is checked link by link as a device's is: a CA above its issuing CA that is revoked, or that
// has no list, keeps it out.
TEST_F(Dialler, ChecksEveryCaOfTheHubsChainAgainstItsIssuersList) {
  const SitePki site;
  folder_.Write("hub/certificate.pem",
                site.hub.CertificatePem() + site.a.CertificatePem() + site.policy.CertificatePem());
  folder_.Write("hub/key.pem", site.hub.KeyPem());
  folder_.Write("hub/issuers.pem", authority_.CertificatePem());
  ASSERT_TRUE(hub_.ReloadTls());
  folder_.Write("device/issuers.pem", site.root.CertificatePem());
  const std::string refused = "connector: connecting to " + uri_ +
                              " failed: TLS handshake REJECTED - the certificate of the hub that it dialled failed "
                              "verification: ";
  for (const auto& [lists, outcome, event] : std::vector<std::tuple<std::string, std::string, std::string>>{
           {site.Lists({&site.root, &site.policy, &site.a}), "2 0", ""},
           {site.Lists({&site.root, &site.policy, &site.a}, {&site.a}), "4 0",
            refused +
                "A CA of the other hub's chain, CN=\"Issuing A\", is revoked by the list of CN=\"Site Policy CA\" in "
                "issuer-crl.pem, so the hub refuses every other hub below it (certificate CN=\"127.0.0.1\" issued by "
                "CN=\"Issuing A\"; verification stopped at CN=\"Issuing A\" issued by CN=\"Site Policy CA\""},
           {site.Lists({&site.policy, &site.a}), "4 0",
            refused +
                "The hub has issuer-crl.pem but no CRL from CN=\"Site Root\", the CA that issued CN=\"Site Policy "
                "CA\" in the other hub's chain, so it refuses it"}}) {
    folder_.Write("device/crl.pem", lists);
    EXPECT_EQ(Dial(), outcome);
    if (!event.empty()) {
      EXPECT_THAT(Events(), Contains(StartsWith(event)));
    }
  }
  // Trusted beside the root, the policy CA is still held to the root's list, and told as a CA that the hub trusts.
  folder_.Write("device/issuers.pem", site.policy.CertificatePem() + site.root.CertificatePem());
  folder_.Write("device/crl.pem",
                TestPki::RevocationListPem(site.root, {&site.policy}) + site.Lists({&site.policy, &site.a}));
  EXPECT_EQ(Dial(), "4 0");
  EXPECT_THAT(Events(),
              Contains(StartsWith(refused + "A CA that this hub trusts, CN=\"Site Policy CA\", is revoked by the "
                                            "list of CN=\"Site Root\" in issuer-crl.pem")));
}

TEST_F(Dialler, RefusesBadUrisAndReportsAnUnreachableHub) {
  for (const char* uri :
       {"ws://h:1/", "WSS://h:1/", "wss://h/", "wss://h:/", "wss://:1/", "wss://h:0/", "wss://h:65536", "wss://h:1x/",
        "wss://[::1]/", "wss://127.0.0.1:1/\r\nX: y", "wss://127.0.0.1:1/\x1b[2J"}) {
    internal::CaptureStderr();
    EXPECT_FALSE(dialler_.Connect(uri));
    EXPECT_THAT(internal::GetCapturedStderr(), HasSubstr("is not a valid wss://host:port/path URI")) << uri;
  }
  hub_.StopListening(uri_);
  internal::CaptureStderr();
  const std::string outcome = Dial();
  const std::string told = internal::GetCapturedStderr();
  EXPECT_THAT(outcome, AnyOf("4 0", "refused"));
  // A hub that never answered has no peer address to give: it is named by the one that was dialled.
  if (outcome == "4 0") {
    EXPECT_THAT(told, AllOf(HasSubstr(" (peer 127.0.0.1:"), Not(HasSubstr("?:?"))));
  }
  ScStatusEvent event;
  EXPECT_FALSE(dialler_.PopStatusEvent(event));
}

// Nothing is dialled, so only the event tells the connection log why this hub reaches no other.
TEST_F(Dialler, RecordsAHubConnectionRefusedForItsOwnCertificateOncePerReason) {
  const std::string certificate = ReadWholeFile(deviceFiles_.certificate);
  std::filesystem::remove(deviceFiles_.certificate);
  internal::CaptureStderr();
  EXPECT_EQ(Dial(), "refused");
  EXPECT_EQ(Dial(), "refused");
  EXPECT_THAT(internal::GetCapturedStderr(),
              AllOf(HasSubstr("cannot Connect(\"" + uri_ + "\"): certificate file(s) missing"),
                    HasSubstr(". The hub's request is made (--generate-csr wrote hub-cari-request.zip; ")));
  const auto connectorEvents = [this] {
    Texts events = Events();
    std::erase_if(events, [](const std::string& event) { return !event.starts_with("connector: "); });
    return events;
  };
  EXPECT_THAT(connectorEvents(), ElementsAre(StartsWith("connector: connecting to " + uri_ +
                                                        " failed: certificate file(s) missing/unreadable: cert=")));

  EXPECT_THAT(dialler_.ConnectRefusal(), StartsWith("certificate file(s) missing/unreadable"));

  folder_.Write("device/certificate.pem", certificate);
  ASSERT_EQ(Dial(), "2 0");
  EXPECT_EQ(dialler_.ConnectRefusal(), "");
  std::filesystem::remove(deviceFiles_.certificate);
  EXPECT_EQ(Dial(), "refused");
  EXPECT_EQ(connectorEvents().size(), 2U);
}

TEST_F(Dialler, DiallingAgainWritesWhatWaitsAndForgetsTheEarlierConnection) {
  ASSERT_EQ(Dial(), "2 0");
  Send(hub_, Name(1), "stale");
  ASSERT_TRUE(RunUntil([&] { return dialler_.WaitingFrames(uri_) == 1; }));

  Send(dialler_, uri_, "Disconnect-Request");
  EXPECT_EQ(Dial(), "2 0");
  EXPECT_FALSE(dialler_.HasReceivedFrames());
  ASSERT_TRUE(hub_.HasReceivedFrames());
  EXPECT_EQ(NextFrame(hub_), "Disconnect-Request");
  EXPECT_EQ(NextStatus(hub_), Name(1) + " 3 0");
}

// Each key update or ticket costs this hub's read new keys or a copy of its session, before the other hub has answered
// its upgrade or after; without data between them, one read meets them all. A hub that sends them again and again is
// dropped, and the log says why.
TEST_F(Dialler, DropsAHubThatFloodsItWithKeyUpdatesOrTicketsAndSaysWhy) {
  using enum FloodingHub::Flood;
  using enum FloodingHub::With;
  const std::string updates = "it asked for more TLS key updates than a peer needs";
  const std::string tickets = "it sent more TLS session tickets than a peer needs";
  for (const auto& [flood, with, outcome, line, why] :
       std::vector<std::tuple<FloodingHub::Flood, FloodingHub::With, std::string, std::string, std::string>>{
           {requestedKeyUpdates, answer, "4 0", "more than 8 TLS key updates", updates},
           {requestedKeyUpdates, frame, "3 0", "more than 8 TLS key updates", updates},
           {sessionTickets, answer, "4 0", "more than 8 TLS session tickets", tickets},
           {sessionTickets, frame, "3 0", "more than 8 TLS session tickets", tickets},
           {requestedKeyUpdates, nothing, "3 0", "more than 8 TLS key updates", updates},
           {sessionTickets, nothing, "3 0", "more than 8 TLS session tickets", tickets},
       }) {
    FloodingHub flooding(hubFiles_, flood, with);
    const std::string uri = flooding.Uri();
    internal::CaptureStdout();
    internal::CaptureStderr();
    ASSERT_TRUE(dialler_.Connect(uri));
    std::string status = NextStatus(dialler_);
    if (with != answer && status == uri + " 2 0") status = NextStatus(dialler_);
    const std::string written = internal::GetCapturedStdout() + internal::GetCapturedStderr();
    EXPECT_EQ(status, uri + " " + outcome) << why;
    EXPECT_THAT(written, HasSubstr("closing the TLS connection of hub \"" + uri + "\" - it " +
                                   (flood == sessionTickets ? "sent " : "asked for ") + line))
        << why;
    if (with == answer) {
      EXPECT_THAT(Events(), Contains("connector: connecting to " + uri + " failed: " + why));
    } else {
      EXPECT_THAT(written, HasSubstr("closed (closeCode=0) - this hub dropped it without a close frame: " + why));
    }
    EXPECT_FALSE(dialler_.HasReceivedFrames());
  }
}

// The library reads an answer head until it is whole: one that comes a record at a time (some 170 of them) it would
// read in the pass that it comes in. It is read a few records a pass, and nothing of it or of the frame behind it is
// lost.
TEST_F(Dialler, JoinsAHubThatAnswersARecordAtATime) {
  static int readsInThisPass = 0;
  static int mostReadsInAPass = 0;
  readsInThisPass = mostReadsInAPass = 0;
  ClientFrameCheck::SetSessionFilter(+[](SSL* tls, void* buffer, int read, int capacity) {
    if (read > 0) mostReadsInAPass = std::max(mostReadsInAPass, ++readsInThisPass);
    return ClientFrameCheck::FilterRead(tls, buffer, read, capacity);
  });
  FloodingHub slow(hubFiles_, FloodingHub::Flood::none, FloodingHub::With::answer);
  const bool dialled = dialler_.Connect(slow.Uri());  // Its context reads through the filter.
  ClientFrameCheck::SetSessionFilter(&ClientFrameCheck::FilterRead);
  ASSERT_TRUE(dialled);
  ScStatusEvent event;
  ASSERT_TRUE(RunUntil([&] {
    readsInThisPass = 0;
    return dialler_.PopStatusEvent(event);
  }));
  EXPECT_EQ(event.connectionString + " " + std::to_string(static_cast<int>(event.status)), slow.Uri() + " 2");
  EXPECT_LE(mostReadsInAPass, 32);
  EXPECT_EQ(NextFrame(dialler_), std::string(FloodingHub::kFrameLength, 'f'));
}

TEST_F(Dialler, DoesNotDisturbADeviceInMidHandshake) {
  RawClient device = Client(deviceFiles_);
  device.SendClientHello();
  ASSERT_TRUE(RunUntil([&] { return !Events().empty(); }));
  ASSERT_TRUE(hub_.Connect(uri_));
  EXPECT_THAT(device.Upgrade(kHubSubprotocol), StartsWith("HTTP/1.1 101"));
}

}  // namespace
