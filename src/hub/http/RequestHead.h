#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/HttpStatus.h"
#include "hub/http/HttpMessage.h"

struct lws;

namespace QVRSc {

// What the request line and the headers of a request say.
struct RequestHead {
  HttpRequest request;  // without its body
  std::string method;   // as the request line has it, where `request` has GET for all but POST
  bool hostReadable = true;
  std::optional<std::string> contentLength;  // as written; nothing when it is absent or absurdly long
  bool chunked = false;
  // Why RFC 9112 has a server answer 400, or 501 for a transfer coding that it does not know, and close: the head
  // does not frame one request that the server can read. Null when it does.
  const char* malformed = nullptr;
  int malformedStatus = HttpStatus::kBadRequest;
};

// The library holds the headers only during the callback that announces the request.
RequestHead ReadRequestHead(lws* handle, std::string_view path);

// Whether a peer's address is this computer's own.
bool IsLoopbackAddress(std::string_view address);

}  // namespace QVRSc
