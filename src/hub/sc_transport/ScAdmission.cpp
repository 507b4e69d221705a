/*
 * Decides whether a new connection may go on, first by the number of open sockets and then by the
 * connection rate. Each outcome is recorded as a connection event, and refusals also go to the
 * log.
 */
#include "hub/sc_transport/ScAdmission.h"

#include "common/Log.h"
#include "common/SourceNetwork.h"
#include "common/Text.h"
#include "hub/sc_transport/ConnectionEventLog.h"
#include "log/LogSender.h"

ScAdmission::Verdict ScAdmission::Admit(const std::string& address, size_t openSockets, const std::string& listenUri,
                                        TimePoint now) {
  // With a cap of 100, the hundredth socket is admitted by this test and the next is refused; a
  // cap of 0 turns it off. A connection refused here never reaches the rate check.
  if (socketCap_ != 0 && openSockets >= socketCap_) {
    ReportBusy(address, openSockets);
    return Verdict::busy;
  }
  const ConnectionRate::Verdict verdict = rate_.Check(address, now);
  if (verdict == ConnectionRate::Verdict::admitted) {
    RecordConnectionEvent(ScEventKind::kTcp, address, "", "", "TCP connection to " + listenUri);
    return Verdict::admitted;
  }
  // Admission has returned above, so whatever is not the total limit is treated as the per-address
  // one.
  const bool total = verdict == ConnectionRate::Verdict::totalLimit;
  // Tells the operator why a device may be refused for its neighbours' attempts: an IPv6 limit
  // covers a whole /64.
  const char* shared = total ? ""
                       : SourceNetwork(address).ends_with("/64")
                           ? "; devices on one IPv6 network (its /64) share it"
                           : "; devices behind one address, such as a NAT, share it";
  RecordConnectionEvent(ScEventKind::kRateLimited, address, "", "",
                        Format("%s limit reached (--sc-rate-limit)%s", total ? "total" : "per-address", shared));
  rate_.WarnOfRefusal(verdict, address, listenUri, "SC", "--sc-rate-limit", "the TLS handshake");
  return total ? Verdict::totalLimit : Verdict::perAddressLimit;
}

// A peer can try as fast as it likes: each kind of refusal is written in full once a minute, then counted; the
// connection log keeps every one.
void ScAdmission::ReportBusy(const std::string& address, size_t openSockets) {
  RecordConnectionEvent(ScEventKind::kBusy, address, "", "",
                        Format("the hub already has %zu open BACnet/SC sockets", openSockets));
  LogFromPeer(QVRLog::LogSender(address), LogLevel::warning,
              "SC: refusing a new connection from %s - %zu BACnet/SC sockets are open, the most the hub keeps. Raise "
              "sc-max-hub-connections, or disconnect a device",
              address.c_str(), openSockets);
}
