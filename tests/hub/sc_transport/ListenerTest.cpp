#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <tuple>

#include "TransportFixture.h"
#include "hub/certs/HubKeyPassword.h"
#include "hub/sc_transport/ClientFrameCheck.h"
#include "hub/sc_transport/TlsKeyLog.h"
#include "hub/support/LoopbackEnds.h"
#include "platform/FileReading.h"
#include "platform/net/ListeningSocket.h"
#include "platform/net/TlsKeyUpdates.h"

namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using namespace testing;

using Listener = TransportFixture;

TEST_F(Listener, AdmitsOnlyTls13WithACertificateOfATrustedIssuer) {
  EXPECT_EQ(Client(deviceFiles_, TLS1_2_VERSION).Upgrade(kHubSubprotocol), "");
  EXPECT_EQ(Client({}).Upgrade(kHubSubprotocol), "");
  // Neither handshake got as far as a certificate, and each leaves a record of its own, with OpenSSL's reason and
  // what to do, in the log line's words.
  EXPECT_THAT(ConnectionEventsSince(0),
              IsSupersetOf({FieldsAre(_, _, "tls-failed", "127.0.0.1", "", "", "unsupported protocol",
                                      "The device does not speak TLS 1.3, which BACnet/SC needs",
                                      StartsWith("Update the device's software, or use a client that does TLS 1.3.")),
                            FieldsAre(_, _, "tls-failed", "127.0.0.1", "", "", "peer did not return a certificate",
                                      "The device sent no certificate", StartsWith("Install the device's own"))}));

  // Not even one that the system trusts.
  const auto otherAuthority = TestPki::Authority("Other\nCA");
  setenv("SSL_CERT_FILE", folder_.Write("system.pem", otherAuthority.CertificatePem()).c_str(), 1);
  EXPECT_TRUE(hub_.ReloadTls());
  unsetenv("SSL_CERT_FILE");
  const auto stranger = TestPki::Issue(otherAuthority, "stranger");
  EXPECT_EQ(Client(Files("stranger", stranger)).Upgrade(kHubSubprotocol), "");
  EXPECT_EQ(hub_.GetStats().connects, 0U);
  EXPECT_THAT(ConnectionEventsSince(0).back(),
              FieldsAre(_, EndsWith("Z"), "tls-refused", "127.0.0.1", "stranger", "Other\\x0aCA",
                        StartsWith("unable to get local issuer certificate (OpenSSL verify error 20); "),
                        HasSubstr("issued by CN=\"Other\\x0aCA\", a CA that this hub does not hold"),
                        HasSubstr("send its chain")));
  EXPECT_THAT(Events(), Not(Contains(StartsWith("tls-failed: certificate verify failed"))));

  // An error that other code left on this thread's queue is no failure of the handshake that comes next.
  ERR_raise(ERR_LIB_SSL, SSL_R_BAD_PACKET);
  const auto handshakeFailures = [this] {
    return std::ranges::count_if(Events(), [](const std::string& event) { return event.starts_with("tls-failed"); });
  };
  const auto failures = handshakeFailures();
  const RawClient device = Join();
  EXPECT_EQ(handshakeFailures(), failures);
  // The issuer as chains compare names, in DER.
  unsigned char* issuer = nullptr;
  const int length = i2d_X509_NAME(X509_get_subject_name(authority_.certificate.get()), &issuer);
  const std::string issuerName(reinterpret_cast<const char*>(issuer), static_cast<size_t>(length));
  OPENSSL_free(issuer);
  EXPECT_THAT(*hub_.GetPeers(), ElementsAre(FieldsAre(Name(1), MatchesRegex("127.0.0.1:[0-9]+"), "CN = device",
                                                      "device", issuerName, "", "", false, _, 0U, 0U)));
}

// The device's own certificate is named, with its CA and the certificate at which the chain stopped, which the
// device's TLS names as the one it sent last.
TEST_F(Listener, ARefusalNamesTheDeviceItsIssuerAndWhereItsChainStopped) {
  const auto root = TestPki::Authority("Site C Root");
  const auto policy = TestPki::Certify(TestPki::NewKey(), &root, {.name = "Site C Policy CA", .isCa = true});
  const auto issuing = TestPki::Certify(TestPki::NewKey(), &policy, {.name = "Site C Issuing CA", .isCa = true});
  const auto device = TestPki::Issue(issuing, "dev-7");
  const ScTlsFiles files = Files("dev-7", device);
  // As long as a common name may be: the line is cut at 1023 octets, and what to do must not be lost.
  const std::string longName = "Building Automation Issuing CA 2026 of a Site with a Long Name";
  const auto longNamed = TestPki::Certify(TestPki::NewKey(), &root, {.name = longName, .isCa = true});
  const struct {
    std::string sent;
    std::string line;
    std::string cause;
    std::string issuer = "Site C Issuing CA";
  } cases[] = {
      {device.CertificatePem() + issuing.CertificatePem() + policy.CertificatePem(),
       "certificate CN=\"dev-7\" issued by CN=\"Site C Issuing CA\"; verification stopped at CN=\"Site C Policy CA\" "
       "issued by CN=\"Site C Root\", sent with its chain",
       "The chain that the device sent ends at CN=\"Site C Policy CA\", issued by CN=\"Site C Root\", which is not a "
       "CA "
       "that this hub trusts"},
      {device.CertificatePem(), "certificate CN=\"dev-7\" issued by CN=\"Site C Issuing CA\", sent alone",
       "The device's certificate was issued by CN=\"Site C Issuing CA\", a CA that this hub does not hold, and the "
       "device sent it alone, without the CA certificates that lead to one that the hub trusts"},
      {TestPki::Certify(device, &longNamed, {.name = "dev-7"}).CertificatePem(),
       "certificate CN=\"dev-7\" issued by CN=\"" + longName + "\", sent alone",
       "The device's certificate was issued by CN=\"" + longName + "\", a CA that this hub does not hold", longName},
  };
  for (const auto& [sent, line, cause, issuer] : cases) {
    folder_.Write("dev-7/certificate.pem", sent);
    internal::CaptureStderr();
    EXPECT_EQ(Client(files).Upgrade(kHubSubprotocol), "");
    const std::string lines = internal::GetCapturedStderr();
    EXPECT_THAT(lines, AllOf(HasSubstr("SC TLS handshake REJECTED - the certificate of the device at 127.0.0.1 failed "
                                       "verification: " +
                                       cause),
                             HasSubstr("(" + line +
                                       "; OpenSSL: \"unable to get local issuer certificate\", error code "
                                       "20)"),
                             HasSubstr("the manual's section 3, \"Changing certificates over BACnet\").\n")));
    EXPECT_THAT(ConnectionEventsSince(0).back(),
                FieldsAre(_, _, "tls-refused", "127.0.0.1", "dev-7", issuer, HasSubstr(line), StartsWith(cause), _));
  }
}

// By a clock that looks right, a certificate that starts in the future was dated ahead by its CA: the log says so and
// from when, as the connection log does, and blames no clock.
TEST_F(Listener, ARefusalOutOfItsDatesSaysUntilWhenAndWhatToDo) {
  const struct {
    const char* what;
    TestPki::Options options;
    std::string cause;
    std::string fix;
  } cases[] = {
      {"dated ahead",
       {.name = "ahead", .validFromDay = 3},
       "The device's certificate is not valid until 20",
       "The hub lets it in from that date on: wait until then, or have the CA sign it again from the same request, "
       "dated from today."},
      {"expired",
       {.name = "late", .validFromDay = -30, .validToDay = -2},
       "The device's certificate has expired: it "
       "expired on 20",
       "Get the device a new certificate from your CA."},
  };
  for (const auto& [what, options, cause, fix] : cases) {
    SCOPED_TRACE(what);
    const ScTlsFiles files = Files(options.name, TestPki::Certify(TestPki::NewKey(), &authority_, options));
    internal::CaptureStderr();
    EXPECT_EQ(Client(files).Upgrade(kHubSubprotocol), "");
    const std::string lines = internal::GetCapturedStderr();
    const std::string line = lines.substr(lines.find("SC TLS handshake REJECTED"));
    EXPECT_THAT(line, AllOf(HasSubstr("failed verification: " + cause), HasSubstr(fix), Not(HasSubstr("clock"))));
    EXPECT_THAT(ConnectionEventsSince(0).back(),
                FieldsAre(_, _, "tls-refused", _, options.name, "Test CA", _, StartsWith(cause), fix));
  }
}

TEST_F(Listener, NamesTheSourceOfAHandshakeThatTheDeviceGivesUp) {
  // As a device that does not trust the hub's CA does: it sends its hello and hangs up, and the hub's answer then
  // meets a closed socket.
  const auto earlier = ConnectionEventsSince(0);
  const uint64_t cursor = earlier.empty() ? 0 : earlier.back().sequence;
  Client(deviceFiles_).SendClientHello();
  std::vector<ScConnectionEvent> failures;
  ASSERT_TRUE(RunUntil([&] {
    std::ranges::copy_if(ConnectionEventsSince(cursor), std::back_inserter(failures),
                         [](const ScConnectionEvent& event) { return event.kind == ScEventKind::kTlsFailed; });
    return !failures.empty();
  }));
  EXPECT_THAT(failures,
              ElementsAre(FieldsAre(_, _, "tls-failed", "127.0.0.1", "", "", "unexpected eof while reading", _, _)));
}

TEST_F(Listener, SpeaksOnlyTheHubSubprotocol) {
  const std::string noDirectConnect = "close 1002 direct-connect (dc.bsc.bacnet.org) not supported by this hub";
  for (const auto& [requested, outcome] :
       std::vector<std::pair<std::string, std::string>>{{"", "close 1002 unsupported subprotocol"},
                                                        {"dc.bsc.bacnet.org", noDirectConnect},
                                                        {"dc.bsc.bacnet.org, hub.bsc.bacnet.org", noDirectConnect}}) {
    RawClient client = Client(deviceFiles_);
    EXPECT_THAT(client.Upgrade(requested), StartsWith("HTTP/1.1 101"));
    EXPECT_EQ(client.Receive(), outcome) << requested;
  }

  RawClient unknown = Client(deviceFiles_);
  EXPECT_THAT(unknown.Upgrade("Hub.bsc.bacnet.org"), StartsWith("HTTP/1.1 400 Bad Request"));
  EXPECT_EQ(unknown.ReceiveRest(),
            "unsupported WebSocket subprotocol; this BACnet/SC hub accepts \"hub.bsc.bacnet.org\"\n");
  EXPECT_EQ(hub_.GetStats().connects, 0U);

  Client(deviceFiles_).Upgrade("foo, \thub.bsc.bacnet.org , dc.bsc.bacnet.org");
  EXPECT_EQ(hub_.GetStats().connects, 1U);

  // The connection log names each refusal, as the console does.
  const std::string speaks = "; this hub speaks \"hub.bsc.bacnet.org\" - closed with code 1002";
  EXPECT_THAT(Events(), IsSupersetOf({"subprotocol: asked for no subprotocol" + speaks,
                                      "subprotocol: asked for \"dc.bsc.bacnet.org\"" + speaks,
                                      "subprotocol: asked for \"dc.bsc.bacnet.org, hub.bsc.bacnet.org\"" + speaks}));
}

TEST_F(Listener, ServesBothAddressFamiliesAndNamesAnIpv4PeerPlainly) {
  ASSERT_TRUE(hub_.StartListening("wss://0.0.0.0:" + std::to_string(port_) + "/"));
  const RawClient device = Join();
  EXPECT_THAT(hub_.GetPeers()->at(0).address, StartsWith("127.0.0.1:"));

  if (!ListeningSocket::Open("::1", FreePort())) GTEST_SKIP() << "this computer has no IPv6";
  const std::string ipv6Uri = "wss://[::1]:" + std::to_string(port_) + "/x";
  ASSERT_TRUE(dialler_.Connect(ipv6Uri));
  EXPECT_EQ(NextStatus(dialler_), ipv6Uri + " 2 0");
  EXPECT_THAT(hub_.GetPeers()->at(1).address, StartsWith("::1:"));
}

TEST_F(Listener, RetriesEveryFiveSecondsAndReportsARunOfFailuresOnce) {
  hub_.StopListening(uri_);
  auto squatter = ListeningSocket::Open("127.0.0.1", port_);
  internal::CaptureStderr();
  EXPECT_FALSE(hub_.StartListening(uri_));
  now_ += 5s;
  hub_.Service();
  EXPECT_EQ(internal::GetCapturedStderr(), "BACnet/SC: cannot listen on " + uri_ + ": port " + std::to_string(port_) +
                                               " is already in use by another program - retrying every 5 s\n");
  EXPECT_EQ(hub_.ListenFailure().cause, ScListenFailure::Cause::port);
  EXPECT_EQ(hub_.ListenFailure().socketError, EADDRINUSE);

  // A new cause in the same run is reported, once.
  squatter.reset();
  hub_.Configure({hubFiles_.issuers, hubFiles_.certificate, hubFiles_.key, folder_.Write("junk.pem", "junk")},
                 kHubSubprotocol);
  internal::CaptureStderr();
  for (int attempt = 0; attempt < 2; ++attempt) {
    now_ += 5s;
    hub_.Service();
  }
  const std::string reported = internal::GetCapturedStderr();
  // The list's own refusal, which each retry meets again, is written once too.
  EXPECT_THAT(reported, AllOf(HasSubstr("BACnet/SC: cannot start listening on " + uri_ + ": TLS could not"),
                              Not(ContainsRegex("TLS could not.*TLS could not")), HasSubstr("holds no CRL"),
                              Not(ContainsRegex("holds no CRL(.|\n)*holds no CRL"))));
  EXPECT_EQ(hub_.ListenFailure().cause, ScListenFailure::Cause::revocationList);

  hub_.Configure(hubFiles_, kHubSubprotocol);
  now_ += 4s;
  hub_.Service();
  EXPECT_FALSE(hub_.IsListening());
  now_ += 1s;
  hub_.Service();
  EXPECT_EQ(hub_.ListenUri(), uri_);
  EXPECT_EQ(hub_.ListenFailure().cause, ScListenFailure::Cause::none);

  hub_.StopListening("wss://127.0.0.1:1/");
  EXPECT_TRUE(hub_.IsListening());
  hub_.StopListening(uri_);
  now_ += 5s;
  hub_.Service();
  EXPECT_FALSE(hub_.IsListening());
}

// As while a new key is saved: the start waits for a later pass, and neither reads the files nor says it failed.
TEST_F(Listener, AStartWaitsWhileTheFilesAreBeingSaved) {
  hub_.StopListening(uri_);
  bool saving = true;
  hub_.SetFilesBeingSaved([&saving] { return saving; });
  // As the hub's own check, which refuses the files while they are being saved.
  int checks = 0;
  hub_.SetFilesCheck([&](FileLock&, std::string& reason) {
    ++checks;
    reason = "being saved";
    return !saving;
  });
  internal::CaptureStderr();
  EXPECT_FALSE(hub_.StartListening(uri_));
  for (int pass = 0; pass < 3; ++pass, now_ += 5s) hub_.Service();
  EXPECT_EQ(checks, 0);
  EXPECT_EQ(internal::GetCapturedStderr(), "");
  EXPECT_EQ(hub_.ListenFailure().cause, ScListenFailure::Cause::none);

  saving = false;
  hub_.Service();
  EXPECT_EQ(checks, 1);
  EXPECT_EQ(hub_.ListenUri(), uri_);
}

TEST_F(Listener, SaysWhatIsWrongWithItsFiles) {
  hub_.StopListening(uri_);
  const std::string junk = folder_.Write("junk.pem", "junk");
  const std::string lockedKey = folder_.Write("locked.pem", device_.KeyPem(folder_.Path()));
  const std::string lockedKeyCertificate = folder_.Write("locked-certificate.pem", device_.CertificatePem());
  const std::string caFirst =
      folder_.Write("ca-first.pem", ReadWholeFile(hubFiles_.issuers) + ReadWholeFile(hubFiles_.certificate));
  using enum ScListenFailure::Cause;
  for (const auto& [files, complaint, cause] : std::vector<std::tuple<ScTlsFiles, std::string, ScListenFailure::Cause>>{
           {{"", hubFiles_.certificate, "absent", "", "--sc-cert-dir '/h b'"},
            "missing/unreadable: key=\"absent\", ca=\"\". Get the hub certificate: run Vornholt-BACnet-SC-Hub "
            "--sc-cert-dir '/h b' --generate-csr, have your Certificate Authority sign hub-cari-request.zip, then "
            "install its response on the hub's web page (Hub certificate, step 4), which needs no restart, or with "
            "Vornholt-BACnet-SC-Hub --sc-cert-dir '/h b' --import-cari <response.zip> and then restart the hub",
            certificates},
           // The key is made with the request: the CA's answer is what is left.
           {{hubFiles_.issuers, "absent", hubFiles_.key, ""},
            "missing/unreadable: cert=\"absent\". The hub's request is made (--generate-csr wrote "
            "hub-cari-request.zip; Hub certificate on the web page offers it too): have your Certificate Authority "
            "sign it, then install its response",
            certificates},
           {{hubFiles_.issuers, hubFiles_.certificate, deviceFiles_.key, ""},
            "DOES NOT MATCH the public key",
            certificates},
           // The CA's certificate before the hub's: the hub's is there, where TLS does not take it.
           {{hubFiles_.issuers, caFirst, hubFiles_.key, ""},
            "\"" + caFirst + "\" holds the certificate of the private key \"" + hubFiles_.key +
                "\" as certificate 2 of the file, after \"CN=",
            certificates},
           {{hubFiles_.issuers, junk, hubFiles_.key, ""},
            "TLS could not be set up from the certificate files",
            certificates},
           {{hubFiles_.issuers, hubFiles_.certificate, hubFiles_.key, junk},
            "exists but holds no CRL (PEM or DER) - refusing to start TLS until it is fixed or removed: it holds no "
            "revocation list (CRL) in PEM or DER form. Copy your Certificate Authority's revocation list",
            revocationList},
           // The CA's certificate saved in the list's place is named as what it is.
           {{hubFiles_.issuers, hubFiles_.certificate, hubFiles_.key, hubFiles_.issuers},
            "exists but holds no CRL (PEM or DER) - refusing to start TLS until it is fixed or removed: it holds the "
            "certificate of the CA \"CN=",
            revocationList},
           {{hubFiles_.issuers, hubFiles_.certificate, hubFiles_.key, junk + "/x"},
            "exists but holds no CRL (PEM or DER)",
            revocationList},
           {{hubFiles_.issuers, hubFiles_.certificate, hubFiles_.key, "/dev/zero"},
            "is not a regular file",
            revocationList},
           {{hubFiles_.issuers, "/dev/zero", hubFiles_.key, ""},
            "cert=\"/dev/zero\" (not a regular file)",
            certificates},
           // Told before the library tries the key, which it would at every retry, logging its own refusal. Only
           // a start with its password mends it.
           {{hubFiles_.issuers, lockedKeyCertificate, lockedKey, ""},
            "listening on " + uri_ + ": the hub's private key \"" + lockedKey + "\" is encrypted, and ",
            keyPassword}}) {
    ScTransport transport(pollList_);
    transport.Configure(files, kHubSubprotocol);
    internal::CaptureStderr();
    EXPECT_FALSE(transport.StartListening(uri_));
    EXPECT_THAT(internal::GetCapturedStderr(), HasSubstr(complaint));
    EXPECT_EQ(transport.ListenFailure().cause, cause) << complaint;
  }
}

// OpenSSL would wait on the FIFO, and every device with it.
TEST_F(Listener, ReloadRefusesAFifoWithoutWaitingOnIt) {
  const std::string fifo = folder_.Path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  hub_.Configure({hubFiles_.issuers, fifo, hubFiles_.key, ""}, kHubSubprotocol);
  internal::CaptureStderr();
  EXPECT_FALSE(hub_.ReloadTls());
  EXPECT_THAT(internal::GetCapturedStderr(),
              HasSubstr("not reloading certificates - \"" + fifo + "\" is not a regular"));
  EXPECT_TRUE(hub_.IsListening());
}

TEST_F(Listener, UsesAnEncryptedKeyInBothRolesOnceItsPasswordIsKnown) {
  const std::string password = folder_.Path();  // Not one that the process may remember.
  std::string message;
  // As at the hub's start, nothing is known of a key that holds no password: the process forgets one that it knew.
  ASSERT_TRUE(LoadHubKeyPassword(hubFiles_.key, "", false, message));
  folder_.Write("hub/certificate.pem", device_.CertificatePem());
  folder_.Write("hub/key.pem", device_.KeyPem(password));
  EXPECT_FALSE(hub_.ReloadTls());
  EXPECT_FALSE(hub_.Connect(uri_));
  EXPECT_THAT(hub_.ConnectRefusal(), HasSubstr("key.pem\" is encrypted, and no password was given for it"));

  ASSERT_TRUE(LoadHubKeyPassword(hubFiles_.key, password, false, message));
  ASSERT_TRUE(hub_.ReloadTls());
  ASSERT_TRUE(hub_.Connect(uri_));
  EXPECT_EQ(NextStatus(hub_), uri_ + " 2 0");
}

TEST_F(Listener, RefusesBeforeTlsWhenFullOrHurried) {
  hub_.SetConnectionLimits(10s, 2);
  hub_.SetRateLimits(1, 0);
  const RawClient first = Join();
  EXPECT_EQ(Client(deviceFiles_).Upgrade(kHubSubprotocol), "");
  EXPECT_EQ(Events().back(),
            "rate-limited: per-address limit reached (--sc-rate-limit); devices behind one address, such as a NAT, "
            "share it");

  now_ += 1s;
  const RawClient second = Join();
  EXPECT_EQ(Client(deviceFiles_).Upgrade(kHubSubprotocol), "");
  EXPECT_EQ(Events().back(), "busy: the hub already has 2 open BACnet/SC sockets");
  EXPECT_EQ(hub_.GetStats().rateLimited, 1U);
}

TEST_F(Listener, ClosesAPeerThatStaysSilent) {
  RawClient talker = Join();
  talker.Send("anything");
  NextFrame(hub_);
  RawClient silent = Join();
  now_ += 1s;
  RawClient newcomer = Join();

  now_ += 9s;
  EXPECT_EQ(silent.Receive(), "close 1008 no Connect-Request");
  EXPECT_EQ(NextStatus(hub_), Name(2) + " 3 0");
  EXPECT_EQ(Events().back(), "disconnected: the hub ended it: close code 1008 (no Connect-Request)");
  EXPECT_TRUE(Send(hub_, Name(1), "still here"));
  EXPECT_TRUE(Send(hub_, Name(3), "still here"));
}

TEST_F(Listener, TellsTheStackAndTheLogHowEachConnectionEnded) {
  RawClient orderly = Join();
  orderly.Write(RawClient::Frame("\x03\xe8", RawClient::kFinal | RawClient::kClose));
  EXPECT_EQ(NextStatus(hub_), Name(1) + " 3 1000");

  RawClient failing = Join();
  failing.Write(RawClient::Frame("\x03\xf3", RawClient::kFinal | RawClient::kClose));
  EXPECT_EQ(NextStatus(hub_), Name(2) + " 4 1011");

  Join();
  EXPECT_EQ(NextStatus(hub_), Name(3) + " 3 0");

  // The stack closes a device that it has not admitted without saying why: the close frame says it.
  RawClient dismissed = Join();
  Send(hub_, Name(4), "last words");
  hub_.Disconnect(Name(4));
  EXPECT_FALSE(Send(hub_, Name(4), "too late"));
  EXPECT_EQ(dismissed.Receive(), "last words");
  EXPECT_EQ(dismissed.Receive(), "close 1000 no Connect-Request accepted");
  EXPECT_EQ(NextStatus(hub_), Name(4) + " 3 0");

  // The stack answers a Disconnect-Request and then closes: the device asked for that close.
  RawClient leaving = Join();
  Send(hub_, Name(5), "\x09\x00\x00\x07"s);
  hub_.Disconnect(Name(5));
  EXPECT_EQ(leaving.Receive(), "\x09\x00\x00\x07"s);
  EXPECT_EQ(leaving.Receive(), "close 1000 ");
  EXPECT_EQ(NextStatus(hub_), Name(5) + " 3 0");

  // A close frame may carry no code (RFC 6455, 7.1.5): the device still ended it.
  RawClient terse = Join();
  terse.Write(RawClient::Frame("", RawClient::kFinal | RawClient::kClose));
  EXPECT_EQ(NextStatus(hub_), Name(6) + " 3 0");

  Texts ends;
  std::ranges::copy_if(Events(), std::back_inserter(ends),
                       [](const std::string& event) { return event.starts_with("disconnected: "); });
  EXPECT_THAT(ends, ElementsAre("disconnected: the device ended it: close code 1000",
                                "disconnected: the device ended it: close code 1011",
                                "disconnected: lost: it ended without a close frame",
                                "disconnected: the hub ended it: close code 1000 (no Connect-Request accepted)",
                                "disconnected: the device asked to disconnect (Disconnect-Request, acknowledged)",
                                "disconnected: the device ended it: a close frame without a code"));
}

// Each key update costs the hub new keys inside the read that meets it, and a requested one a write of its own.
TEST_F(Listener, DropsAPeerThatAsksForKeyUpdatesAgainAndAgainAndSaysWhy) {
  RawClient bystander = Join();
  RawClient updating = Join();
  for (unsigned update = 0; update < TlsKeyUpdates::kAtOnce; ++update) {
    updating.AskForKeyUpdate();
    updating.Send("kept");
    EXPECT_EQ(NextFrame(hub_), "kept");
  }
  updating.AskForKeyUpdate();
  updating.Send("past the bound");
  EXPECT_EQ(NextStatus(hub_), Name(2) + " 3 0");
  EXPECT_FALSE(hub_.HasReceivedFrames());
  EXPECT_EQ(Events().back(),
            "disconnected: the hub dropped it without a close frame: it asked for more TLS key updates than a peer "
            "needs");
  bystander.Send("still here");
  EXPECT_EQ(NextFrame(hub_), "still here");
}

// The library reads a client's first flight in the call that takes its socket: a hello cut into records of an octet
// each would hold the loop for as long as they take to read, some 130,000 of them for the longest hello.
TEST_F(Listener, DropsAPeerThatSendsAHandshakeMessageInTinyRecordsAndSaysWhy) {
  RawClient bystander = Join();
  RawClient client = Client(deviceFiles_);
  std::string records = "\x16\x03\x01\x00\x04"s + "\x01\x02\x00\x00"s;  // a ClientHello of 128 KiB is coming
  for (int record = 0; record < 1000; ++record) records += "\x16\x03\x01\x00\x01\x03"s;
  internal::CaptureStderr();
  ASSERT_EQ(send(client.Socket(), records.data(), records.size(), MSG_NOSIGNAL), static_cast<ssize_t>(records.size()));
  const bool dropped = RunUntil([&] {
    pollfd ended{client.Socket(), POLLRDHUP, 0};
    return poll(&ended, 1, 0) == 1;
  });
  EXPECT_THAT(internal::GetCapturedStderr(),
              HasSubstr("closing the TLS connection of 127.0.0.1 - it sent a TLS handshake message in more than 64 "
                        "records"));
  EXPECT_TRUE(dropped);
  bystander.Send("still here");
  EXPECT_EQ(NextFrame(hub_), "still here");
}

// RFC 6455 has the hub fail the connection for each of these; frames that came before the fault still count.
TEST_F(Listener, ClosesADeviceThatBreaksTheFramingWithACloseFrameAndSaysWhy) {
  const std::string unmasked = "\x82\x05"s + "after";
  const std::string longPing = "\x89\xfe\x00\xc8\0\0\0\0"s + std::string(200, 'p');
  struct Case {
    std::vector<std::string> records;  // Each in a TLS record of its own.
    std::string close;
  };
  const std::vector<Case> cases{
      {{RawClient::Frame("before") + unmasked}, "1002 unmasked frame"},
      {{RawClient::Frame("before") + "\x82", "\x05"s + "after" + RawClient::Frame("later")}, "1002 unmasked frame"},
      {{RawClient::Frame("before"), longPing}, "1002 control frame longer than 125 octets"},
      {{RawClient::Frame("before") + RawClient::Frame("after", RawClient::kFinal | 0x40 | RawClient::kBinary)},
       "1002 reserved bits set"},
      {{RawClient::Frame("before") + RawClient::Frame("after", RawClient::kFinal | 0x03)}, "1002 reserved opcode"},
      {{RawClient::Frame("before") + RawClient::Frame("after", RawClient::kPing)}, "1002 fragmented control frame"},
      {{RawClient::Frame("before") + RawClient::Frame("after", RawClient::kFinal | RawClient::kText)},
       "1003 binary only"},
  };
  RawClient bystander = Join();
  int client = 1;
  for (const auto& [records, close] : cases) {
    RawClient device = Join();
    ++client;
    device.WriteTogether(records);
    EXPECT_EQ(NextFrame(hub_), "before") << close;
    EXPECT_EQ(device.Receive(), "close " + close);
    EXPECT_EQ(NextStatus(hub_), Name(client) + " 3 0");
    EXPECT_FALSE(hub_.HasReceivedFrames()) << close;
    const std::string reason = close.substr(0, 4) + " (" + close.substr(5) + ")";
    EXPECT_EQ(Events().back(), "disconnected: the hub ended it: close code " + reason);
  }

  // One that sends on behind its fault may be dropped before the close frame can leave; the log still says why.
  RawClient flooding = Join();
  ++client;
  flooding.Write(RawClient::Frame("before") + unmasked + std::string(512 * 1024, '\x82'));
  EXPECT_EQ(NextFrame(hub_), "before");
  EXPECT_EQ(NextStatus(hub_), Name(client) + " 3 0");
  EXPECT_FALSE(hub_.HasReceivedFrames());
  EXPECT_THAT(Events().back(), AnyOf("disconnected: the hub ended it: close code 1002 (unmasked frame)",
                                     "disconnected: the hub dropped it without a close frame: unmasked frame"));

  bystander.Send("still here");
  EXPECT_EQ(NextFrame(hub_), "still here");

  // Frames sent right behind the request, before the hub answered it, are checked as well.
  RawClient hasty = Client(deviceFiles_);
  EXPECT_THAT(hasty.Upgrade(kHubSubprotocol, RawClient::Frame("\r\n\r\n") + unmasked), StartsWith("HTTP/1.1 101"));
  EXPECT_EQ(hasty.Receive(), "close 1002 unmasked frame");
  EXPECT_EQ(NextStatus(hub_), Name(++client) + " 3 0");
  EXPECT_EQ(Events().back(), "disconnected: the hub ended it: close code 1002 (unmasked frame)");
  RawClient prompt = Client(deviceFiles_);
  EXPECT_THAT(prompt.Upgrade(kHubSubprotocol, RawClient::Frame("early")), StartsWith("HTTP/1.1 101"));
  EXPECT_EQ(NextFrame(hub_), "early");
  EXPECT_TRUE(Send(hub_, Name(client + 1), "welcome"));
  EXPECT_EQ(prompt.Receive(), "welcome");
}

// Should the library ever end a head where the check does not, the check cannot know where the frames begin.
TEST_F(Listener, ClosesADeviceWhoseRequestHeadTheFrameCheckDidNotSeeEnd) {
  ClientFrameCheck::SetSessionFilter(+[](SSL* tls, void* buffer, int read, int capacity) {
    if (read <= 0) return read;
    // The check is shown the request without the empty line that ends it; the library reads it as it came.
    std::string shown(static_cast<const char*>(buffer), read);
    if (const size_t end = shown.find("\r\n\r\n"); end != shown.npos) shown.replace(end, 4, "\r\nX-B");
    ClientFrameCheck::FilterRead(tls, shown.data(), static_cast<int>(shown.size()), capacity);
    return read;
  });
  ASSERT_TRUE(hub_.ReloadTls());  // The listener's new context reads through it.
  ClientFrameCheck::SetSessionFilter(&ClientFrameCheck::FilterRead);
  RawClient device = Client(deviceFiles_);
  EXPECT_THAT(device.Upgrade(kHubSubprotocol), StartsWith("HTTP/1.1 101"));
  EXPECT_EQ(device.Receive(), "close 1002 request head not understood");
  EXPECT_EQ(NextStatus(hub_), Name(1) + " 3 0");
  EXPECT_EQ(Events().back(), "disconnected: the hub ended it: close code 1002 (request head not understood)");
}

TEST_F(Listener, ShutsDownWithoutWaitingForEverForAnswers) {
  RawClient device = Join();
  hub_.Shutdown(50ms);
  EXPECT_EQ(device.Receive(), "close 1001 hub shutting down");
  now_ += 5s;
  hub_.Service();
  EXPECT_FALSE(hub_.IsListening());
  EXPECT_FALSE(hub_.HasPendingWork());
}

TEST_F(Listener, StoppingDeliversWhatWaits) {
  RawClient device = Join();
  RawClient bystander = Join();
  Send(hub_, Name(1), "Simple-ACK");
  Send(hub_, Name(1), "Disconnect-Request");
  hub_.Disconnect(Name(1));
  hub_.StopListening(uri_);
  EXPECT_EQ(device.Receive(), "Simple-ACK");
  EXPECT_EQ(device.Receive(), "Disconnect-Request");
  // The close that the stack asked for first keeps its code; the others are told why.
  EXPECT_EQ(device.Receive(), "close 1000 no Connect-Request accepted");
  EXPECT_EQ(bystander.Receive(), "close 1001 hub stopped listening");
  EXPECT_THAT(Events(), IsSupersetOf({"disconnected: the hub ended it: close code 1000 (no Connect-Request accepted)",
                                      "disconnected: the hub ended it: close code 1001 (it stopped listening)"}));
}

TEST_F(Listener, ReloadDeliversWhatWaitsThenRefusesTheRevoked) {
  RawClient device = Join();
  folder_.Write("hub/crl.pem", TestPki::RevocationListDer(authority_, {&device_}));
  Send(hub_, Name(1), "Simple-ACK");
  ASSERT_TRUE(hub_.ReloadTls());
  EXPECT_EQ(device.Receive(), "Simple-ACK");
  EXPECT_EQ(device.Receive(), "close 1001 hub reloading its certificates");
  EXPECT_EQ(NextStatus(hub_), Name(1) + " 3 0");
  EXPECT_THAT(Events(), Contains("disconnected: the hub ended it: close code 1001 (it restarted its listener to use "
                                 "new certificates)"));

  EXPECT_EQ(Client(deviceFiles_).Upgrade(kHubSubprotocol), "");
  EXPECT_THAT(Events().back(), StartsWith("tls-refused: certificate revoked (OpenSSL verify error 23); "));
  RawClient other = Client(hubFiles_);
  other.Upgrade(kHubSubprotocol);
  EXPECT_EQ(hub_.GetPeers()->at(0).name, Name(2));
}

// Of two lists from the CA, OpenSSL checks against the current one, so the old one is no cause for alarm.
TEST_F(Listener, ANewListBesideTheExpiredOneIsTheOneUsed) {
  folder_.Write("hub/crl.pem",
                TestPki::RevocationListPem(authority_, {}, -2) + TestPki::RevocationListPem(authority_, {&device_}));
  internal::CaptureStdout();
  internal::CaptureStderr();
  ASSERT_TRUE(hub_.ReloadTls());
  const std::string lines = internal::GetCapturedStdout() + internal::GetCapturedStderr();
  EXPECT_THAT(lines, AllOf(HasSubstr("[INFO] SC revocation (listener): CRL from \"Test CA\", 0 certificate(s) revoked, "
                                     "next update 2 day(s) ago - expired, and not used: the file holds a current list"),
                           Not(HasSubstr("EXPIRED"))));

  EXPECT_EQ(Client(deviceFiles_).Upgrade(kHubSubprotocol), "");
  EXPECT_THAT(Events().back(), StartsWith("tls-refused: certificate revoked (OpenSSL verify error 23); "));
  RawClient other = Client(hubFiles_);
  other.Upgrade(kHubSubprotocol);
  EXPECT_EQ(hub_.GetPeers()->size(), 1U);
}

// A list of another CA keeps out every device of the CA that the hub trusts, and the console says which CA that is.
TEST_F(Listener, AnotherCasListIsNamedAsKeepingTheTrustedCasDevicesOut) {
  folder_.Write("hub/crl.pem", TestPki::RevocationListPem(TestPki::Authority("Other CA"), {}));
  internal::CaptureStdout();
  internal::CaptureStderr();
  ASSERT_TRUE(hub_.ReloadTls());
  const std::string lines = internal::GetCapturedStdout() + internal::GetCapturedStderr();
  EXPECT_THAT(
      lines,
      HasSubstr(
          "[ERROR] SC revocation (listener): there is no revocation list from \"CN=Test CA\" in "
          "issuer-crl.pem, a CA that the hub trusts, so the hub refuses every device of that CA or of a CA below it "
          "(\"unable to get certificate CRL\"); the file's other lists are from \"CN=Other CA\""));

  EXPECT_EQ(Client(deviceFiles_).Upgrade(kHubSubprotocol), "");
  EXPECT_THAT(Events().back(), StartsWith("tls-refused: unable to get certificate CRL (OpenSSL verify error 3); "));
  EXPECT_EQ(ConnectionEventsSince(0).back().cause,
            "The hub has issuer-crl.pem but no CRL from CN=\"Test CA\", the CA that issued the device's certificate, "
            "so it refuses it");
  EXPECT_EQ(ConnectionEventsSince(0).back().fix,
            "Add the CRL of CN=\"Test CA\" to issuer-crl.pem, or remove the file.");
}

// OpenSSL would take a delta list, issued after the full one, for the whole list, and let in what the full one revokes.
TEST_F(Listener, LeavesADeltaListUnreadSoThatTheFullListStillRevokes) {
  for (const auto& [lists, outcome] :
       {std::pair{TestPki::RevocationListPem(authority_, {&device_}) + TestPki::DeltaRevocationListPem(authority_),
                  "tls-refused: certificate revoked (OpenSSL verify error 23)"},
        {TestPki::DeltaRevocationListPem(authority_),
         "tls-refused: unable to get certificate CRL (OpenSSL verify error 3)"}}) {
    folder_.Write("hub/crl.pem", lists);
    internal::CaptureStderr();
    ASSERT_TRUE(hub_.ReloadTls());
    const std::string lines = internal::GetCapturedStderr();
    EXPECT_THAT(lines,
                HasSubstr("[WARNING] SC revocation (listener): CRL from \"Test CA\" is a delta list, the changes since "
                          "the CA's full list - not read"));
    // Without the full list, the CA has none that the hub reads, and the console does not say that it has none at all.
    EXPECT_EQ(lines.find("\"CN=Test CA\" in issuer-crl.pem, a CA that the hub trusts (only a delta list, which the "
                         "hub does not read)") != std::string::npos,
              std::string_view(outcome).ends_with("error 3)"));
    EXPECT_EQ(Client(deviceFiles_).Upgrade(kHubSubprotocol), "");
    EXPECT_THAT(Events().back(), StartsWith(outcome));
  }
}

// A site trusts its root, and every CA of it publishes a list: a CA that one above it revoked keeps its devices out,
// and a CA without a list keeps out every device below it. A CA that the hub trusts is the top of its chains unless
// the hub trusts a CA above it too.
TEST_F(Listener, ChecksEveryCaOfADevicesChainAgainstItsIssuersList) {
  const SitePki site;
  const ScTlsFiles ofA{"", folder_.Write("a/chain.pem", site.deviceOfA.CertificatePem() + site.a.CertificatePem()),
                       folder_.Write("a/key.pem", site.deviceOfA.KeyPem()), ""};
  const ScTlsFiles ofB{"", folder_.Write("b/chain.pem", site.deviceOfB.CertificatePem() + site.b.CertificatePem()),
                       folder_.Write("b/key.pem", site.deviceOfB.KeyPem()), ""};
  folder_.Write("hub/certificate.pem",
                site.hub.CertificatePem() + site.a.CertificatePem() + site.policy.CertificatePem());
  folder_.Write("hub/key.pem", site.hub.KeyPem());
  const std::string admitted = "connected: ";
  const std::string policyRevoked =
      "tls-refused: certificate revoked (OpenSSL verify error 23): \"CN=Site Policy CA\", a CA of its chain, is "
      "revoked by \"CN=Site Root\"";
  const std::string policyRevokedLine =
      "[ERROR] SC revocation (listener): \"CN=Site Policy CA\", a CA below one that the hub trusts, is revoked by the "
      "list from \"CN=Site Root\"";
  const std::string trustedPolicyRevokedLine =
      "[ERROR] SC revocation (listener): \"CN=Site Policy CA\", a CA that the hub trusts, is revoked by the list from "
      "\"CN=Site Root\"";
  // Trusted beside the root, the policy CA is told as one that the hub trusts.
  const std::string trustedPolicyRevoked =
      "tls-refused: certificate revoked (OpenSSL verify error 23): \"CN=Site Policy CA\", a CA that the hub trusts, "
      "is revoked by \"CN=Site Root\"";
  const std::string noRootList =
      "tls-refused: unable to get certificate CRL (OpenSSL verify error 3): there is no revocation list from "
      "\"CN=Site Root\", which issued \"CN=Site Policy CA\", a CA that the hub trusts";
  const struct {
    const char* what;
    std::string trusted;
    std::string lists;
    std::string deviceOfA, deviceOfB;
    std::string console = {};
  } cases[] = {
      {"the policy CA revokes B", site.root.CertificatePem(),
       site.Lists({&site.root, &site.policy, &site.a, &site.b}, {&site.b}), admitted,
       "tls-refused: certificate revoked (OpenSSL verify error 23): \"CN=Issuing B\", a CA of its chain, is revoked by "
       "\"CN=Site Policy CA\""},
      {"no list from the root", site.root.CertificatePem(), site.Lists({&site.policy, &site.a, &site.b}),
       "tls-refused: unable to get certificate CRL (OpenSSL verify error 3): there is no revocation list from "
       "\"CN=Site Root\", which issued \"CN=Site Policy CA\" of its chain",
       "tls-refused: unable to get certificate CRL (OpenSSL verify error 3): there is no revocation list from "
       "\"CN=Site Root\", which issued \"CN=Site Policy CA\" of its chain",
       "[ERROR] SC revocation (listener): there is no revocation list from \"CN=Site Root\" in issuer-crl.pem, a CA "
       "that the hub trusts, so the hub refuses every device of that CA or of a CA below it"},
      {"no list from the policy CA", site.root.CertificatePem(), site.Lists({&site.root, &site.a, &site.b}),
       "tls-refused: unable to get certificate CRL (OpenSSL verify error 3): there is no revocation list from "
       "\"CN=Site Policy CA\", which issued \"CN=Issuing A\" of its chain",
       "tls-refused: unable to get certificate CRL (OpenSSL verify error 3): there is no revocation list from "
       "\"CN=Site Policy CA\", which issued \"CN=Issuing B\" of its chain",
       "[ERROR] SC revocation (listener): there is no revocation list from \"CN=Site Policy CA\" in issuer-crl.pem, "
       "a CA below one that the hub trusts"},
      {"the policy CA trusted, without the root's list", site.policy.CertificatePem(),
       site.Lists({&site.policy, &site.a, &site.b}), admitted, admitted},
      // Trusted beside the root, the policy CA is still checked against the root's list, as a chain up to the root
      // would be.
      {"the policy CA trusted beside the root that revoked it",
       site.policy.CertificatePem() + site.root.CertificatePem(),
       TestPki::RevocationListPem(site.root, {&site.policy}) + site.Lists({&site.policy, &site.a, &site.b}),
       trustedPolicyRevoked, trustedPolicyRevoked, trustedPolicyRevokedLine},
      {"the policy CA trusted beside the root, which has no list",
       site.policy.CertificatePem() + site.root.CertificatePem(), site.Lists({&site.policy, &site.a, &site.b}),
       noRootList, noRootList, "[ERROR] SC revocation (listener): there is no revocation list from \"CN=Site Root\""},
      // The policy CA between them comes from the hub's own chain.
      {"an issuing CA trusted beside the root, the policy CA between them revoked",
       site.a.CertificatePem() + site.root.CertificatePem(),
       TestPki::RevocationListPem(site.root, {&site.policy}) + site.Lists({&site.policy, &site.a, &site.b}),
       policyRevoked, policyRevoked, policyRevokedLine},
      {"an issuing CA trusted beside the root, all current", site.a.CertificatePem() + site.root.CertificatePem(),
       site.Lists({&site.root, &site.policy, &site.a, &site.b}), admitted, admitted},
      {"the policy CA trusted, and revoking B", site.policy.CertificatePem(),
       site.Lists({&site.policy, &site.a, &site.b}, {&site.b}), admitted,
       "tls-refused: certificate revoked (OpenSSL verify error 23): \"CN=Issuing B\", a CA of its chain, is "
       "revoked by \"CN=Site Policy CA\""},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    folder_.Write("hub/issuers.pem", test.trusted);
    folder_.Write("hub/crl.pem", test.lists);
    internal::CaptureStderr();
    ASSERT_TRUE(hub_.ReloadTls());
    // The console names a CA of the hub's chains that has no list as it sets up TLS.
    const std::string lines = internal::GetCapturedStderr();
    if (test.console.empty()) {
      EXPECT_THAT(lines, Not(HasSubstr("[ERROR] SC revocation")));
    }
    EXPECT_THAT(lines, HasSubstr(test.console));
    for (const auto& [files, outcome] : {std::pair{&ofA, test.deviceOfA}, {&ofB, test.deviceOfB}}) {
      const bool joins = Client(*files).Upgrade(kHubSubprotocol).starts_with("HTTP/1.1 101");
      EXPECT_EQ(joins, outcome == admitted);
      EXPECT_THAT(Events().back(), StartsWith(outcome));
    }
  }
}

TEST_F(Listener, ReloadKeepsServingWhenTheNewKeyIsWrong) {
  RawClient device = Join();
  folder_.Write("hub/key.pem", device_.KeyPem());
  internal::CaptureStderr();
  EXPECT_FALSE(hub_.ReloadTls());
  EXPECT_THAT(internal::GetCapturedStderr(), HasSubstr("key.pem\" is not the key of the certificate"));
  Send(hub_, Name(1), "still here");
  EXPECT_EQ(device.Receive(), "still here");
  Join();
}

TEST_F(Listener, ReloadsAndRedialsLeaveNoDescriptorBehind) {
  const auto openDescriptors = [] { return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {}); };
  const auto round = [this] {
    const RawClient joined = Join();
    RawClient halfway = Client(deviceFiles_);
    halfway.SendClientHello();
    dialler_.Connect(uri_);
    EXPECT_EQ(NextStatus(dialler_), uri_ + " 2 0");
    hub_.ReloadTls();
    EXPECT_EQ(NextStatus(dialler_), uri_ + " 3 1001");
  };
  round();
  const auto before = openDescriptors();
  for (int count = 0; count < 5; ++count) round();
  EXPECT_EQ(openDescriptors(), before);
}

TEST_F(Listener, AuditNamesTheConnectRequestThatTheStackAnswered) {
  const auto request = [](char lastOctet) {
    return "\x06\x02\0\1\x22\0\1\0\2\0\0\0\0"s + lastOctet +
           "\x00\x11\x22\x33\x44\x55\x66\x77\x88\x99\xaa\xbb\xcc\xdd\xee\xff\x06\x40\x05\xd9"s;
  };
  RawClient device = Join();
  // Operators are given the same list until it changes, and a list once given never changes.
  const ScPeerList joined = hub_.GetPeers();
  EXPECT_EQ(hub_.GetPeers(), joined);
  device.Write(RawClient::Frame(request(1)) + RawClient::Frame(request(2)) + RawClient::Frame(request(3)));

  NextFrame(hub_);
  EXPECT_EQ(hub_.GetPeers()->at(0).vmac, "02:00:00:00:00:01");
  EXPECT_EQ(joined->at(0).vmac, "");
  Send(hub_, Name(1), "\0\0\0\1\x06\x01\0\0\x07\0\x97in\nuse"s);
  EXPECT_EQ(Events().back(),
            "refused: Connect-Request refused: \"in\\x0ause\", error class 7 code 151 (VMAC 02:00:00:00:00:01)");
  NextFrame(hub_);
  Send(hub_, Name(1), "\x07");
  EXPECT_EQ(Events().back(), "accepted: VMAC 02:00:00:00:00:02, UUID 00112233-4455-6677-8899-aabbccddeeff");
  NextFrame(hub_);
  EXPECT_THAT(*hub_.GetPeers(), ElementsAre(Field(&ScPeerInfo::accepted, true)));
  EXPECT_EQ(hub_.GetPeers()->at(0).vmac, "02:00:00:00:00:02");
  EXPECT_EQ(hub_.GetStats().connectRequestsRefused, 1U);
  EXPECT_EQ(hub_.GetStats().acceptedPeers, 1U);
}

// One test, because the key log stays open for the rest of the process.
TEST_F(Listener, KeyLogGoesOnlyToAFreshFile) {
  if (TlsKeyLogIsOn()) GTEST_SKIP() << "the key log can be opened once in a process";
  const std::string path = folder_.Path("keys.log");
  std::filesystem::create_symlink(path, folder_.Path("link"));
  for (const auto& [refused, why] : std::vector<std::pair<std::string, std::string>>{
           {folder_.Path("link"), "it is a link, junction or folder"},
           {folder_.Path(), "it is a link, junction or folder"},
           {folder_.Write("used", "x"), "it already exists and isn't empty"},
           {folder_.Path("absent/keys.log"), "could not open"}}) {
    std::string error;
    EXPECT_FALSE(OpenKeyLogFileSafely(refused, error));
    EXPECT_THAT(error, HasSubstr(why));
  }

  std::string error;
  ASSERT_TRUE(OpenKeyLogFileSafely(path, error));
  hub_.ReloadTls();
  dialler_.Connect(uri_);
  NextStatus(dialler_);
  EXPECT_THAT(ReadWholeFile(path), ContainsRegex("CLIENT_TRAFFIC_SECRET_0 .*CLIENT_TRAFFIC_SECRET_0 "));  // Both ends.
  EXPECT_FALSE(IsReadableByOthers(path));
}

}  // namespace
