#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace QVRSc {

// The whole answer, in the clear, to a plain HTTP request that came to the web port while it serves HTTPS: 400, with
// the https:// address of the same host and port to open instead. `headRest` is what of the request's head has come
// after the octets that the TLS handshake took; the host is taken from its Host field where that is a plain host
// name or address that `namesThisHub` (the web port's own Host check) accepts, else the answer names "<the hub's
// address>".
std::string HttpsOnlyAnswer(std::string_view headRest, uint16_t port,
                            const std::function<bool(const std::string& host)>& namesThisHub);

}  // namespace QVRSc
