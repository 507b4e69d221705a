#pragma once

#include <libwebsockets.h>
#include <openssl/ssl.h>

#include <array>

#include "hub/sc_transport/ScConnection.h"
#include "hub/sc_transport/ScTransport.h"
#include "hub/sc_transport/WssUri.h"
#include "platform/net/HostLookup.h"
#include "platform/net/LwsContext.h"

// What the source files of ScTransport share, and its users need not see.

inline constexpr char kDirectConnectSubprotocol[] = "dc.bsc.bacnet.org";
inline constexpr std::string_view kClientNumberMark = "|client=";  // An accepted connection's name: URI, mark, number.
inline constexpr long kOnlyTls13 = SSL_OP_NO_SSLv3 | SSL_OP_NO_TLSv1 | SSL_OP_NO_TLSv1_1 | SSL_OP_NO_TLSv1_2;
inline constexpr char kAlpn[] = "http/1.1";
inline constexpr std::chrono::seconds kListenRetryPeriod{5};

/// The libwebsockets protocol tables of the two roles, each ended by an empty entry.
struct ScTransport::Protocols {
  explicit Protocols(const char* subprotocol);

  static int ListenerCallback(lws* handle, lws_callback_reasons reason, void* user, void* in, size_t length);
  static int ConnectorCallback(lws* handle, lws_callback_reasons reason, void* user, void* in, size_t length);

  std::array<lws_protocols, 3> listener;
  std::array<lws_protocols, 2> connector;
};

/// A connection to another hub. Its context outlives the WebSocket, until the next dial or shutdown.
struct ScTransport::ScHubConnection {
  ScTransport& transport;
  ConnectionPtr connection;
  std::unique_ptr<LwsContext> context;
  // A hub named by a host name: the dial waits for its lookup, then tries each address until one answers.
  std::unique_ptr<HostLookup> lookup = nullptr;
  WssUri target = {};
  std::vector<std::string> untried = {};
  bool redial = false;  // the last address failed; the next pass tries the next one

  bool AwaitsDial() const { return lookup || redial; }
};

inline std::span<const uint8_t> EventOctets(const void* in, size_t length) {
  return {static_cast<const uint8_t*>(in), length};
}
