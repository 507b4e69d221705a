#pragma once

#include <gmock/gmock.h>

#include <chrono>
#include <string>
#include <vector>

#include "RawClient.h"
#include "hub/sc_transport/ConnectionEventLog.h"
#include "hub/sc_transport/ScTransport.h"
#include "hub/support/TemporaryFolder.h"
#include "hub/support/TestPki.h"
#include "platform/net/PollList.h"

using Texts = std::vector<std::string>;

/// A site's CA of three levels: a root above a policy CA above two issuing CAs, each with a device, and a hub of `a`.
struct SitePki {
  SitePki();
  /// The revocation lists of the CAs named, one after another, with `revoked` on the policy CA's.
  std::string Lists(const std::vector<const TestPki::Identity*>& from,
                    const std::vector<const TestPki::Identity*>& revoked = {}) const;

  TestPki::Identity root, policy, a, b, hub, deviceOfA, deviceOfB;
};

/// A listening transport on loopback with a clock that stands still unless told to step, a second one to dial it, and
/// a main loop.
class TransportFixture : public testing::Test {
 protected:
  TransportFixture();
  void SetUp() override;

  /// Writes a new identity's files. It trusts `authority_`, whoever issued it.
  ScTlsFiles Files(const std::string& name, const TestPki::Identity& identity);

  /// Runs the main loop until the condition holds; false after 20 s.
  bool RunUntil(const std::function<bool()>& condition);

  RawClient Client(const ScTlsFiles& identity, int highestVersion = TLS1_3_VERSION);

  /// A device whose WebSocket is up.
  RawClient Join();

  std::string Name(int clientNumber) const { return uri_ + "|client=" + std::to_string(clientNumber); }
  static bool Send(ScTransport& transport, std::string_view name, std::string_view message);

  std::string NextFrame(ScTransport& transport);

  /// "<connection string> <status> <close code>"
  std::string NextStatus(ScTransport& transport);

  /// "<kind>: <detail>" of this test's connection events.
  Texts Events() const;

  TemporaryFolder folder_;
  const TestPki::Identity authority_;
  const TestPki::Identity device_;
  const ScTlsFiles hubFiles_;
  const ScTlsFiles deviceFiles_;
  const uint16_t port_ = FreePort();
  const std::string uri_ = "wss://127.0.0.1:" + std::to_string(port_) + "/";

  std::chrono::steady_clock::time_point now_;
  std::chrono::microseconds clockStep_{0};  ///< How far the hub's clock moves each time it is read.
  PollList pollList_;
  ScTransport hub_{pollList_, [this] { return now_ += clockStep_; }};
  ScTransport dialler_{pollList_};

  /// Stands in for the stack: called once in every pass.
  std::function<void()> tick_ = [] {};

 private:
  uint64_t firstEvent_ = 0;
};
