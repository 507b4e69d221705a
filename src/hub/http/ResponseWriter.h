#pragma once

#include <string>

#include "hub/http/HttpMessage.h"

struct lws;

namespace QVRSc {

// Writes one response. The body goes out a small piece at a time, so that a large file never holds up relaying.
class ResponseWriter {
 public:
  // Writes the status line and the headers, and then the body unless it is only `described`, as for HEAD. False
  // when the connection has failed.
  enum class Body { sent, described };
  bool WriteResponse(lws* handle, HttpResponse response, Body body = Body::sent);

  // For each writeable callback. False when nothing is left to write, or the connection has failed.
  bool WriteNextPiece(lws* handle);

  bool IsPending() const { return responsePending_; }
  size_t BytesHeld() const { return responseBody_.size(); }

 private:
  bool responsePending_ = false;
  std::string responseBody_;
  size_t writeOffset_ = 0;
};

}  // namespace QVRSc
