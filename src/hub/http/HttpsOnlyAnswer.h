#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace QVRSc {

// The whole answer, in the clear, to a plain HTTP request that came to the web port while it serves HTTPS: 400, with
// the https:// address of the same host and port to open instead. `headRest` is what of the request's head has come
// after the octets that the TLS handshake took; the host is taken from its Host field where that is a plain host
// name or address, else the answer names "<the hub's address>".
std::string HttpsOnlyAnswer(std::string_view headRest, uint16_t port);

}  // namespace QVRSc
