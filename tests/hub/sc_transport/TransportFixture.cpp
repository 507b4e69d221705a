/*
 * Drives the hub, the dialler and any raw clients from one thread. RunUntil is the loop beneath it
 * all: clients wait through it, and NextFrame and NextStatus poll a transport with it, so both
 * transports are serviced whenever a test waits. SitePki separately builds a deeper certificate
 * hierarchy and its revocation lists.
 */
#include "TransportFixture.h"

#include <libwebsockets.h>

using namespace std::chrono_literals;

TransportFixture::TransportFixture()
    : authority_(TestPki::Authority("Test CA")),
      device_(TestPki::Issue(authority_, "device")),
      hubFiles_(Files("hub", TestPki::Issue(authority_, "hub"))),
      deviceFiles_(Files("device", device_)) {}

void TransportFixture::SetUp() {
  lws_set_log_level(LLL_ERR, nullptr);
  // The log can already hold events of earlier tests; Events() starts from this mark to leave them
  // out.
  if (const auto earlier = ConnectionEventsSince(0); !earlier.empty()) firstEvent_ = earlier.back().sequence;
  hub_.Configure(hubFiles_, kHubSubprotocol);
  dialler_.Configure(deviceFiles_, kHubSubprotocol);
  ASSERT_TRUE(hub_.StartListening(uri_));
}

// Runs while the members are being initialised, so `folder_` and `authority_` must be declared
// before the files. The revocation list's path is only named; nothing is written there.
ScTlsFiles TransportFixture::Files(const std::string& name, const TestPki::Identity& identity) {
  return {folder_.Write(name + "/issuers.pem", authority_.CertificatePem()),
          folder_.Write(name + "/certificate.pem", identity.CertificatePem()),
          folder_.Write(name + "/key.pem", identity.KeyPem()), folder_.Path(name + "/crl.pem")};
}

bool TransportFixture::RunUntil(const std::function<bool()>& condition) {
  // Real time, since the hub's own clock may stand still.
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    tick_();
    // Sleeps on the sockets only when neither transport has work left over, which would otherwise
    // be held up.
    if (!hub_.HasPendingWork() && !dialler_.HasPendingWork()) pollList_.SocketWait(1ms, true);
    hub_.Service();
    dialler_.Service();
  }
  return true;
}

// The client keeps a pointer to this fixture through the lambda and must not outlive it.
RawClient TransportFixture::Client(const ScTlsFiles& identity, int highestVersion) {
  return {port_, identity, [this](const auto& condition) { return RunUntil(condition); }, highestVersion};
}

RawClient TransportFixture::Join() {
  RawClient client = Client(deviceFiles_);
  EXPECT_THAT(client.Upgrade(kHubSubprotocol), testing::StartsWith("HTTP/1.1 101"));
  return client;
}

bool TransportFixture::Send(ScTransport& transport, std::string_view name, std::string_view message) {
  return transport.SendFrame(name, {reinterpret_cast<const uint8_t*>(message.data()), message.size()});
}

std::string TransportFixture::NextFrame(ScTransport& transport) {
  ScReceivedFrame frame;
  // The condition itself takes the frame; RunUntil stops at its first success, so just one is
  // removed.
  if (!RunUntil([&] { return transport.PopReceivedFrame(frame); })) return "nothing";
  return {frame.payload.begin(), frame.payload.end()};
}

std::string TransportFixture::NextStatus(ScTransport& transport) {
  ScStatusEvent event;
  if (!RunUntil([&] { return transport.PopStatusEvent(event); })) return "nothing";
  return event.connectionString + " " + std::to_string(static_cast<int>(event.status)) + " " +
         std::to_string(event.closeCode);
}

Texts TransportFixture::Events() const {
  Texts events;
  for (const ScConnectionEvent& event : ConnectionEventsSince(firstEvent_)) {
    events.push_back(event.kind + ": " + event.detail);
  }
  return events;
}

namespace {

TestPki::Identity SubCa(const TestPki::Identity& above, const std::string& name) {
  return TestPki::Certify(TestPki::NewKey(), &above, {.name = name, .isCa = true});
}

}  // namespace

// Members are initialised in the order of their declaration, which puts each issuer before what it
// signs.
SitePki::SitePki()
    : root(TestPki::Authority("Site Root")),
      policy(SubCa(root, "Site Policy CA")),
      a(SubCa(policy, "Issuing A")),
      b(SubCa(policy, "Issuing B")),
      hub(TestPki::Issue(a, "127.0.0.1")),
      deviceOfA(TestPki::Issue(a, "device of A")),
      deviceOfB(TestPki::Issue(b, "device of B")) {}

std::string SitePki::Lists(const std::vector<const TestPki::Identity*>& from,
                           const std::vector<const TestPki::Identity*>& revoked) const {
  std::string lists;
  // The policy CA is recognised by address, so `from` must point to this object's own member. With
  // `from` {&root, &policy} and `revoked` {&a}, an empty list of the root comes first, then the
  // policy CA's list with `a` on it.
  for (const TestPki::Identity* ca : from)
    lists += TestPki::RevocationListPem(*ca, ca == &policy ? revoked : std::vector<const TestPki::Identity*>{});
  return lists;
}
