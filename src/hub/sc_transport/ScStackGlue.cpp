#include "hub/sc_transport/ScStackGlue.h"

#include <algorithm>
#include <cstdio>

#include "common/Log.h"
#include "hub/sc_transport/ScTransport.h"

namespace {

void CopyString(const std::string& text, uint8_t* buffer, uint8_t* length) {
  std::copy_n(reinterpret_cast<const uint8_t*>(text.data()), text.size(), buffer);
  *length = static_cast<uint8_t>(text.size());
}

}  // namespace

uint16_t ScStackGlue::ReceiveMessageForPort(uint8_t* message, uint16_t messageCapacity, uint8_t* connectionString,
                                            uint8_t* connectionStringLength, uint8_t* sourceUri,
                                            uint8_t* sourceUriLength, uint8_t stringCapacity,
                                            uint32_t* networkPortInstance) {
  transport_.SetIngressCeiling(messageCapacity);
  ScReceivedFrame frame;
  if (!transport_.PopReceivedFrame(frame)) return 0;
  const uint16_t length = CopyFrame(frame, message, messageCapacity, connectionString, connectionStringLength,
                                    sourceUri, sourceUriLength, stringCapacity, networkPortInstance);
  transport_.RecycleFrameBuffer(std::move(frame.payload));
  return length;
}

uint16_t ScStackGlue::CopyFrame(const ScReceivedFrame& frame, uint8_t* message, uint16_t messageCapacity,
                                uint8_t* connectionString, uint8_t* connectionStringLength, uint8_t* sourceUri,
                                uint8_t* sourceUriLength, uint8_t stringCapacity, uint32_t* networkPortInstance) const {
  const std::string& name = frame.ConnectionString();
  if (frame.payload.size() > messageCapacity) {
    std::fprintf(stderr,
                 "BACnet/SC: dropping %zu-byte frame from \"%s\" - exceeds the stack's receive buffer (%u bytes)\n",
                 frame.payload.size(), name.c_str(), messageCapacity);
    return 0;
  }
  if (name.size() > stringCapacity || frame.SourceUri().size() > stringCapacity) {
    std::fprintf(stderr,
                 "BACnet/SC: dropping frame - connection string too long for the stack's buffer (source \"%s\", %zu "
                 "bytes; max %u)\n",
                 name.c_str(), name.size(), stringCapacity);
    return 0;
  }

  const auto length = static_cast<uint16_t>(frame.payload.size());
  if (logMessages_) {
    std::printf("RX %u bytes from SC peer \"%s\" (Network Port %u)\n", length, name.c_str(), networkPortInstance_);
  }
  std::copy(frame.payload.begin(), frame.payload.end(), message);
  CopyString(name, connectionString, connectionStringLength);
  if (sourceUri && sourceUriLength) CopyString(frame.SourceUri(), sourceUri, sourceUriLength);
  *networkPortInstance = networkPortInstance_;
  return length;
}

uint16_t ScStackGlue::SendMessageForPort(const uint8_t* message, uint16_t length, const uint8_t* connectionString,
                                         uint8_t connectionStringLength, uint32_t networkPortInstance) {
  if (networkPortInstance != networkPortInstance_) return 0;

  const std::string_view name(reinterpret_cast<const char*>(connectionString), connectionStringLength);
  const bool queued = transport_.SendFrame(name, {message, length});
  const uint16_t sent = queued ? length : 0;
  if (logMessages_ || !queued) {
    std::printf("TX %u bytes to SC peer \"%s\" (Network Port %u)%s\n", sent, std::string(name).c_str(),
                networkPortInstance_, queued ? "" : " - FAILED (unknown/closed peer)");
  }
  return sent;
}

void ScStackGlue::PushWebSocketStatusToStack(const std::function<bool(const ScStatusEvent&)>& setStatus) {
  for (ScStatusEvent event; transport_.PopStatusEvent(event);) {
    if (setStatus(event)) continue;
    // Usual after the stack itself has closed the connection and forgotten it.
    Log(LogLevel::debug, "WebSocket status %u of \"%s\" not taken: the stack no longer knows the connection",
        static_cast<unsigned>(event.status), event.connectionString.c_str());
  }
}
