#include "hub/http/ResponseWriter.h"

#include <libwebsockets.h>

#include <algorithm>

#include "common/Text.h"

namespace QVRSc {
namespace {

constexpr size_t kHeaderBufferSize = 2048;
constexpr size_t kPieceSize = 4096;
constexpr int kStalledReaderSeconds = 60;
constexpr char kNoSniffHeader[] = "x-content-type-options";

const unsigned char* Octets(const std::string& text) { return reinterpret_cast<const unsigned char*>(text.c_str()); }

// A header that does not fit is left out whole.
void AddHeader(lws* handle, const std::string& name, const std::string& value, unsigned char*& cursor,
               unsigned char* end) {
  unsigned char* const start = cursor;
  if (lws_add_http_header_by_name(handle, Octets(name + ":"), Octets(value), static_cast<int>(value.size()), &cursor,
                                  end) != 0) {
    cursor = start;
  }
}

bool WriteHeaders(lws* handle, const HttpResponse& response) {
  unsigned char buffer[LWS_PRE + kHeaderBufferSize];
  unsigned char* const start = buffer + LWS_PRE;
  unsigned char* const end = std::end(buffer);
  unsigned char* cursor = start;
  if (lws_add_http_common_headers(handle, response.status, response.contentType.c_str(), response.body.size(), &cursor,
                                  end) != 0) {
    return false;
  }

  const auto isNoSniff = [](const auto& header) { return ToLower(header.first) == kNoSniffHeader; };
  if (std::ranges::none_of(response.headers, isNoSniff)) AddHeader(handle, kNoSniffHeader, "nosniff", cursor, end);
  for (const auto& [name, value] : response.headers) AddHeader(handle, name, value, cursor, end);
  AddHeader(handle, "connection", "close", cursor, end);
  return lws_finalize_write_http_header(handle, start, &cursor, end) == 0;
}

// A peer that stops reading must not hold its copy of the body for ever.
void AwaitRoom(lws* handle) {
  lws_set_timeout(handle, PENDING_TIMEOUT_HTTP_CONTENT, kStalledReaderSeconds);
  lws_callback_on_writable(handle);
}

}  // namespace

bool ResponseWriter::WriteResponse(lws* handle, HttpResponse response, Body body) {
  if (!WriteHeaders(handle, response)) return false;
  if (body == Body::sent) responseBody_ = std::move(response.body);
  responsePending_ = true;
  AwaitRoom(handle);
  return true;
}

bool ResponseWriter::WriteNextPiece(lws* handle) {
  if (writeOffset_ == responseBody_.size()) return false;

  char buffer[LWS_PRE + kPieceSize];
  const size_t size = responseBody_.copy(buffer + LWS_PRE, kPieceSize, writeOffset_);
  writeOffset_ += size;
  const lws_write_protocol kind = writeOffset_ == responseBody_.size() ? LWS_WRITE_HTTP_FINAL : LWS_WRITE_HTTP;
  if (lws_write(handle, reinterpret_cast<unsigned char*>(buffer + LWS_PRE), size, kind) < 0) return false;
  AwaitRoom(handle);
  return true;
}

}  // namespace QVRSc
