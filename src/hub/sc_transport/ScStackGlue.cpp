#include "hub/sc_transport/ScStackGlue.h"

#include <algorithm>
#include <cstdio>

#include "common/Log.h"
#include "common/Text.h"
#include "hub/sc_transport/ScConnection.h"
#include "hub/sc_transport/ScTransport.h"
#include "log/LogSender.h"
#include "log/PeerDrivenLogLines.h"
#include "stack/api/BACnetStackApi.h"
#include "stack/datalink/sc/messages/BvlcHeader.h"

namespace {

void CopyString(const std::string& text, uint8_t* buffer, uint8_t* length) {
  std::copy_n(reinterpret_cast<const uint8_t*>(text.data()), text.size(), buffer);
  *length = static_cast<uint8_t>(text.size());
}

// BVLC-SC (ASHRAE 135 clause AB.2.2): function, control flags and message ID, then the originating VMAC when the flags
// say it is there. A device gives none: the hub function adds it when it relays. Read in place, as it is on every
// frame.
std::optional<std::array<uint8_t, 6>> OriginatingVmac(const std::vector<uint8_t>& message) {
  using QVRBACnetStack::BvlcHeader;
  constexpr uint8_t kHasOrigin = 1u << QVRBACnetStack::BvlcControl::kOriginatingVmacBit;
  std::array<uint8_t, 6> vmac;
  if (message.size() < BvlcHeader::kFixedLength + vmac.size() || !(message[1] & kHasOrigin)) return std::nullopt;
  std::copy_n(message.begin() + BvlcHeader::kFixedLength, vmac.size(), vmac.begin());
  return vmac;
}

// As the connection log writes a VMAC.
std::string VmacText(const std::array<uint8_t, 6>& vmac) {
  return Format("%02x:%02x:%02x:%02x:%02x:%02x", vmac[0], vmac[1], vmac[2], vmac[3], vmac[4], vmac[5]);
}

uint16_t ReceiveWithRegisteredGlue(uint8_t* message, uint16_t capacity, uint8_t* source, uint8_t* sourceLength,
                                   uint8_t* localEndpoint, uint8_t* localEndpointLength, uint8_t stringCapacity,
                                   uint32_t* networkPort) {
  ScStackGlue* glue = ScStackGlue::GetRegistered();
  if (!glue) return 0;
  return glue->ReceiveMessageForPort(message, capacity, source, sourceLength, localEndpoint, localEndpointLength,
                                     stringCapacity, networkPort);
}

uint16_t SendWithRegisteredGlue(const uint8_t* message, uint16_t length, const uint8_t* connectionString,
                                uint8_t connectionStringLength, uint32_t networkPort, bool /*broadcast*/) {
  ScStackGlue* glue = ScStackGlue::GetRegistered();
  return glue ? glue->SendMessageForPort(message, length, connectionString, connectionStringLength, networkPort) : 0;
}

}  // namespace

void RegisterScStackGlue(ScStackGlue& glue) {
  ScStackGlue::registered_ = &glue;
  BACnetStack_RegisterCallbackReceiveMessageForPort(ReceiveWithRegisteredGlue);
  BACnetStack_RegisterCallbackSendMessageForPort(SendWithRegisteredGlue);
}

ScStackGlue::~ScStackGlue() {
  if (registered_ == this) registered_ = nullptr;
}

uint16_t ScStackGlue::ReceiveMessageForPort(uint8_t* message, uint16_t messageCapacity, uint8_t* connectionString,
                                            uint8_t* connectionStringLength, uint8_t* sourceUri,
                                            uint8_t* sourceUriLength, uint8_t stringCapacity,
                                            uint32_t* networkPortInstance) {
  transport_.SetIngressCeiling(messageCapacity);
  ScReceivedFrame frame;
  if (!transport_.PopReceivedFrame(frame)) return 0;
  const uint16_t length = CopyFrame(frame, message, messageCapacity, connectionString, connectionStringLength,
                                    sourceUri, sourceUriLength, stringCapacity, networkPortInstance);
  if (length != 0) {
    handledOrigin_ = OriginatingVmac(frame.payload);
    handledFrom_ = std::move(frame.connection);
    // The stack limits the lines that the frame sets off, and their counts name the device by this. The connection is
    // kept while its frame is handled, and so is its name.
    QVRLog::PeerDrivenLogLines::NameSender(handledFrom_->SenderName());
  }
  transport_.RecycleFrameBuffer(std::move(frame.payload));
  return length;
}

uint16_t ScStackGlue::CopyFrame(const ScReceivedFrame& frame, uint8_t* message, uint16_t messageCapacity,
                                uint8_t* connectionString, uint8_t* connectionStringLength, uint8_t* sourceUri,
                                uint8_t* sourceUriLength, uint8_t stringCapacity, uint32_t* networkPortInstance) const {
  const std::string& name = frame.ConnectionString();
  if (frame.payload.size() > messageCapacity) {
    Print(LogLevel::warning, stderr,
          "BACnet/SC: dropping %zu-byte frame from \"%s\" - exceeds the stack's receive buffer (%u bytes)\n",
          frame.payload.size(), name.c_str(), messageCapacity);
    return 0;
  }
  if (name.size() > stringCapacity || frame.SourceUri().size() > stringCapacity) {
    Print(LogLevel::warning, stderr,
          "BACnet/SC: dropping frame - connection string too long for the stack's buffer (source \"%s\", %zu "
          "bytes; max %u)\n",
          name.c_str(), name.size(), stringCapacity);
    return 0;
  }

  const auto length = static_cast<uint16_t>(frame.payload.size());
  if (logMessages_) {
    Print(LogLevel::info, stdout, "RX %u bytes from SC peer \"%s\" (Network Port %u)\n", length, name.c_str(),
          networkPortInstance_);
  }
  std::copy(frame.payload.begin(), frame.payload.end(), message);
  CopyString(name, connectionString, connectionStringLength);
  if (sourceUri && sourceUriLength) CopyString(frame.SourceUri(), sourceUri, sourceUriLength);
  *networkPortInstance = networkPortInstance_;
  return length;
}

std::string ScStackGlue::SenderOfHandledFrame() const {
  if (!handledFrom_) return "";
  const ScPeerInfo& peer = handledFrom_->peer;
  const std::string certificate =
      Format("certificate CN \"%s\", %s", peer.certificateCommonName.c_str(), peer.address.c_str());
  if (handledOrigin_) {
    // A device's label has its address; a hub connection's has its URI.
    const std::string address = handledFrom_->dialled ? ", " + peer.address : "";
    return Format("node VMAC %s through %s (certificate CN \"%s\"%s)", VmacText(*handledOrigin_).c_str(),
                  handledFrom_->Label().c_str(), peer.certificateCommonName.c_str(), address.c_str());
  }
  return Format("device VMAC %s, %s", peer.vmac.empty() ? "?" : peer.vmac.c_str(), certificate.c_str());
}

std::string ScStackGlue::BriefSenderOfHandledFrame() const {
  if (!handledFrom_) return "";
  const ScPeerInfo& peer = handledFrom_->peer;
  const std::string vmac = handledOrigin_ ? VmacText(*handledOrigin_) : peer.vmac.empty() ? "?" : peer.vmac;
  const std::string brief = vmac + (handledOrigin_ ? " through " : " ") + peer.address;
  // A count keeps so much of each sender: the common name is cut to the room that is left, between whole characters,
  // and left out when there is none.
  constexpr size_t kQuotes = 3;
  constexpr std::string_view kCut = "...";
  const std::string& name = peer.certificateCommonName;
  if (brief.size() + kQuotes + name.size() <= QVRLog::LogSender::kCapacity) return brief + " \"" + name + "\"";
  if (brief.size() + kQuotes + kCut.size() >= QVRLog::LogSender::kCapacity) return brief;
  size_t kept = QVRLog::LogSender::kCapacity - brief.size() - kQuotes - kCut.size();
  while (kept > 0 && (static_cast<unsigned char>(name[kept]) & 0xC0) == 0x80) --kept;
  return brief + " \"" + name.substr(0, kept) + std::string(kCut) + "\"";
}

uint16_t ScStackGlue::SendMessageForPort(const uint8_t* message, uint16_t length, const uint8_t* connectionString,
                                         uint8_t connectionStringLength, uint32_t networkPortInstance) {
  if (networkPortInstance != networkPortInstance_) return 0;

  const std::string_view name(reinterpret_cast<const char*>(connectionString), connectionStringLength);
  const bool queued = transport_.SendFrame(name, {message, length});
  if (!queued) {
    ReportFailedSend(name);
    return 0;
  }
  if (logMessages_) {
    Print(LogLevel::info, stdout, "TX %u bytes to SC peer \"%s\" (Network Port %u)\n", length,
          std::string(name).c_str(), networkPortInstance_);
  }
  return length;
}

// Every frame that the stack goes on sending to a connection that is closing fails, so a line for each would flood the
// log while a device that stopped reading is closed. With --log-messages every frame has its line, and so has every
// failure.
void ScStackGlue::ReportFailedSend(std::string_view name) const {
  static constexpr char kLine[] = "TX 0 bytes to SC peer \"%.*s\" (Network Port %u) - FAILED (unknown/closed peer)";
  // A peer that leaves may close its end before the answer to its last message can reach it: no fault of anyone's.
  if (transport_.IsEnding(name)) {
    if (logMessages_) {
      Print(LogLevel::info, stdout,
            "TX 0 bytes to SC peer \"%.*s\" (Network Port %u) - not sent: the connection is "
            "closing\n",
            static_cast<int>(name.size()), name.data(), networkPortInstance_);
    }
    return;
  }
  if (logMessages_) {
    Log(LogLevel::warning, kLine, static_cast<int>(name.size()), name.data(), networkPortInstance_);
    return;
  }
  LogPeerDriven(LogLevel::warning, kLine, static_cast<int>(name.size()), name.data(), networkPortInstance_);
}

void ScStackGlue::PushWebSocketStatusToStack(const std::function<bool(const ScStatusEvent&)>& setStatus) {
  for (ScStatusEvent event; transport_.PopStatusEvent(event);) {
    if (setStatus(event)) continue;
    // Usual after the stack itself has closed the connection and forgotten it.
    Log(LogLevel::debug, "WebSocket status %u of \"%s\" not taken: the stack no longer knows the connection",
        static_cast<unsigned>(event.status), event.connectionString.c_str());
  }
}
