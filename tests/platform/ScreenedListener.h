#pragma once

#include <gmock/gmock.h>
#include <libwebsockets.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hub/support/FreePort.h"
#include "platform/Descriptor.h"
#include "platform/net/LwsContext.h"
#include "platform/net/PollList.h"

/// A screened server without TLS on loopback whose clock the test moves, and non-blocking clients that take turns with
/// it. Whatever comes to the library closes without an answer; every head that the screen sees gets `kAnswer`.
///
/// The helpers that wait answer whether what they waited for came: a test asserts on them and so stops at the first
/// that did not.
class ScreenedListener : public testing::Test {
 protected:
  static const std::string kAnswer;

  void SetUp() override;

  Descriptor Connect(const std::string& octets) const;
  static void Send(const Descriptor& client, const std::string& octets);
  /// Octets sent without waiting; -1 with errno when the connection has failed.
  static ssize_t SendWhatFits(const Descriptor& client, size_t size);
  static bool IsReadable(const Descriptor& client);
  static std::string ReadAll(const Descriptor& client);
  static size_t CountReadable(const std::vector<Descriptor>& clients);

  /// With the clock moved on by `step` before each pass. A pass can end at once, while an octet that the hub leaves
  /// in the socket keeps it readable and the next waits for the hub's delayed acknowledgement: the passes go on for
  /// some seconds as well as for their number.
  testing::AssertionResult ServiceUntil(const std::function<bool()>& done,
                                        std::chrono::milliseconds step = std::chrono::milliseconds(0));

  /// Loopback can hand what a client sent to the hub's socket a moment after the send returns, when the machine is
  /// busy: a check of what the hub holds first waits, without serving, for what was sent to be there.
  static testing::AssertionResult AwaitArrival(const std::function<bool()>& arrived);

  /// Waits, without serving, for what the hub wrote to the clients to reach them: its answers, and the ends of those
  /// that it closed.
  static testing::AssertionResult AwaitWhatTheHubSent(const std::vector<Descriptor>& clients);

  /// Serves until the hub has taken the first line of each client's head, and has nothing left to do.
  testing::AssertionResult ServiceUntilHeld(const std::vector<Descriptor>& clients);

  /// Clients whose heads the screen has answered.
  testing::AssertionResult Answered(size_t count, std::vector<Descriptor>& clients);

  /// The hub's end of a client's connection, in this same process; -1 once the hub has closed it.
  static int HubEndOf(const Descriptor& client);
  /// What the hub has still to read of what a client sent.
  static int UnreadAtHub(const Descriptor& client);
  /// The hub's end reads as readable only once this many octets wait: one more than the hub has looked at.
  static int LowWaterAtHub(const Descriptor& client);

  PollList pollList_;
  lws_context_creation_info info_{};
  const uint16_t port_ = FreePort();
  std::chrono::steady_clock::time_point now_ = std::chrono::steady_clock::now();
  std::unique_ptr<LwsContext> context_;
};
