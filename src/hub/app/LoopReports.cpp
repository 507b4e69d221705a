/*
 * Tells the operator how BACnet/SC is doing: the counters on request, on standard output, and a
 * warning in the log when the hub does not listen. The main loop calls both functions. It asks for
 * the warning at most once in a run, no sooner than 3 seconds after start-up began, and only if
 * the transport is not listening then. The warning is chosen by cause, and each branch returns, so
 * one call logs one message with the remedy for that cause.
 */
#include "hub/app/LoopReports.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>

#include "common/Log.h"
#include "common/TimeText.h"
#include "hub/sc_transport/ScListenFailure.h"
#include "hub/sc_transport/ScTransportStats.h"

void PrintHealthSnapshot(const ScTransportStats& stats, std::chrono::seconds uptime, uint16_t maxHubConnections) {
  // Unsigned to match `PRIu64`; a negative uptime would show as a huge number, so the caller must
  // pass a time that does not lie before the start.
  const uint64_t seconds = uptime.count();
  std::puts("--- Health/metrics snapshot -------------------------------------------");
  std::printf("Uptime:                    %s (%" PRIu64 " s)\n", UptimeText(seconds).c_str(), seconds);
  // The first number is how many connections are open now and the second is the limit, so "3 /
  // 100" leaves room for 97 more.
  std::printf("BACnet/SC hub connections: %" PRIu64 " / %u (current / --sc-max-hub-connections)\n",
              stats.openConnections, maxHubConnections);
  std::printf("BACnet/SC connects total:      %" PRIu64 "\n", stats.connects);
  std::printf("BACnet/SC disconnects total:   %" PRIu64 "\n", stats.disconnects);
  std::printf("BACnet/SC rate-limit rejects:  %" PRIu64 "\n", stats.rateLimited);
  std::printf("BACnet/SC RX: %" PRIu64 " message(s), %" PRIu64 " byte(s)\n", stats.framesReceived,
              stats.octetsReceived);
  std::printf("BACnet/SC TX: %" PRIu64 " message(s), %" PRIu64 " byte(s)\n", stats.framesSent, stats.octetsSent);
  std::printf("BACnet/SC transmit-queue-full closes: %" PRIu64 "\n", stats.transmitQueueOverflows);
  std::printf("BACnet/SC left out for slow readers: %" PRIu64 " broadcast(s), %" PRIu64 " unicast(s)\n",
              stats.broadcastsDropped, stats.unicastsDropped);
  std::puts("------------------------------------------------------------------------");
}

void WarnNotListening(const std::string& certDir, const ScListenFailure& failure, bool noCertificateYet) {
  if (failure.cause == ScListenFailure::Cause::port) {
    // The remedy is chosen in three steps: a port in use has its own advice, another socket error
    // takes the advice that came with the failure, and if that is empty a general one stands in.
    Log(LogLevel::warning,
        "BACnet/SC is NOT listening: %s - this device is UNREACHABLE over BACnet until it starts. %s (it retries "
        "every 5 s).",
        failure.text.c_str(),
        failure.socketError == EADDRINUSE ? "Stop the program that holds the port, or give the hub another sc-port"
        : !failure.fix.empty()            ? failure.fix.c_str()
                                          : "Give the hub another sc-port");
    return;
  }
  // The file holds no list at all, and the hub's certificate is not at fault.
  if (failure.cause == ScListenFailure::Cause::revocationList) {
    Log(LogLevel::warning,
        "BACnet/SC is NOT listening: %s (see the revocation message above) - this device is UNREACHABLE over BACnet "
        "until it starts. Mend that file as the message above says, or remove it to stop checking revocation (it "
        "retries every 5 s).",
        failure.text.c_str());
    return;
  }
  // `failure.text` is not repeated here, since the operator needs the file names and the rights
  // that the earlier message gives.
  if (failure.cause == ScListenFailure::Cause::fileAccess) {
    Log(LogLevel::warning,
        "BACnet/SC is NOT listening: the hub may not read its files (see the message above) - this device is "
        "UNREACHABLE over BACnet until it starts. Give them to the hub's user as that message says (it retries every "
        "5 s).");
    return;
  }
  // The advice is to finish the change, not to mend certificates, so this cause must not fall
  // through to the last message.
  if (failure.cause == ScListenFailure::Cause::unfinishedChange) {
    Log(LogLevel::warning,
        "BACnet/SC is NOT listening: %s - this device is UNREACHABLE over BACnet until that change is finished (it "
        "retries every 5 s).",
        failure.text.c_str());
    return;
  }
  // The password is found once, at the start: the retries cannot unlock the key, and the certificates are sound.
  if (failure.cause == ScListenFailure::Cause::keyPassword) {
    Log(LogLevel::warning,
        "BACnet/SC is NOT listening: %s - this device is UNREACHABLE over BACnet until the hub is started again with "
        "the key's password: set sc-key-password in the config file to it, and restart the hub. No certificate needs "
        "to change.",
        failure.text.c_str());
    return;
  }
  // Nothing is to be fixed before the hub's first certificate: the line above names the step that is next.
  if (failure.cause == ScListenFailure::Cause::certificates && noCertificateYet) {
    Log(LogLevel::warning,
        "BACnet/SC is NOT listening: the hub has no certificate yet - this device is UNREACHABLE over BACnet until it "
        "has one. Take the step that the message above names (Hub certificate on the web page, /setup): the hub "
        "starts listening once its certificate is installed (it retries every 5 s).");
    return;
  }
  // Reached for certificates that are installed but do not work, and for a cause that has no
  // branch above. A new cause with another remedy needs its own branch before this line.
  Log(LogLevel::warning,
      "BACnet/SC is NOT listening (see the certificate messages above) - this device is UNREACHABLE over BACnet until "
      "it starts. Fix the certificates in \"%s\" (it retries every 5 s): see Hub certificate on the web page (/setup).",
      certDir.c_str());
}
