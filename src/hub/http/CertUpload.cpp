/*
 * Decides on one certificate upload in steps: the constructor judges the headers, AddToBody
 * gathers the body piece by piece, and Finish picks the answer. The constructor refuses nothing
 * itself but records its verdicts in flags, which Finish turns into a refusal in a fixed order. An
 * upload that passes the checks goes to Stage, which hands it to the stageUpload function of the
 * settings and answers with the status that comes back. The settings are held by reference and
 * must outlive the object.
 */
#include "hub/http/CertUpload.h"

#include <cstdlib>
#include <functional>

#include "common/Digest.h"
#include "common/Json.h"
#include "common/Log.h"
#include "common/Text.h"
#include "hub/http/Answers.h"

namespace QVRSc {
namespace {

constexpr size_t kMinUploadSize = 64;
constexpr size_t kMaxUploadSize = 65536;
// Counts the whole header value: "Bearer " takes 7 of the 511 characters, which leaves 504 for the
// token.
constexpr size_t kMaxAuthorizationLength = 511;

// Empty when the text does not begin with the prefix.
std::string_view After(std::string_view prefix, std::string_view text) {
  return text.starts_with(prefix) ? text.substr(prefix.size()) : std::string_view();
}

bool PresentsToken(std::string_view authorization, const std::string& token) {
  // The test for an empty token has to stay: After gives an empty text for a header without the
  // prefix, and that would equal a token that is not configured.
  return !token.empty() && authorization.size() <= kMaxAuthorizationLength &&
         DigestEquals(After("Bearer ", authorization), token);
}

// A length that is not plain digits is answered as one too large.
bool AnnouncesTooMuch(const std::string& contentLength) { return !ParseDigits(contentLength, 0, kMaxUploadSize); }

}  // namespace

CertUpload::CertUpload(const HttpServerSettings& settings, const HttpRequest& request,
                       const std::optional<std::string>& contentLength, RateLimiter& limiter,
                       TokenBucket::TimePoint now)
    : settings_(settings), peer_(request.peer), path_(request.path), slotName_(After("/certs/", request.path)) {
  // Runs before the token is examined, so that wrong guesses use up the allowance too. Allow also
  // sets limitName_, which Finish names in the log.
  rateLimited_ = !limiter.Allow(peer_, now, limitName_);
  tokenValid_ = PresentsToken(request.authorization, settings.uploadToken);
  std::string slotFilePath;
  // Only whether the lookup succeeds matters here; the path it fills in is dropped. A path outside
  // "/certs/" leaves the slot name empty and therefore unknown.
  slotKnown_ = settings.uploadSlotPath && !slotName_.empty() && settings.uploadSlotPath(slotName_, slotFilePath);
  // Without a Content-Length nothing is known yet, and the count in AddToBody decides.
  tooLarge_ = contentLength && AnnouncesTooMuch(*contentLength);
}

void CertUpload::AddToBody(std::string_view data) {
  if (tooLarge_ || rateLimited_) return;
  // The size is checked after each piece: 65000 bytes followed by 600 make 65600, over 65536, so
  // the body is emptied and later pieces are ignored.
  uploadBody_ += data;
  tooLarge_ = uploadBody_.size() > kMaxUploadSize;
  if (tooLarge_) uploadBody_.clear();
}

HttpResponse CertUpload::Finish() const {
  // Anybody who reaches the port can send these as fast as they like, so each kind of refusal is written in full
  // once a minute and then counted, with the clients that were refused.
  const char* peer = peer_.c_str();
  const QVRLog::LogSender client(peer_);
  const std::string slot = LogSafeText(slotName_);
  // The order of the checks decides what a client learns. The slot is looked at only after the
  // token, so a client without the token gets the same answer for known and unknown slots.
  if (settings_.uploadToken.empty()) {
    LogFromPeer(client, LogLevel::warning,
                "cert upload REJECTED from %s: slot=\"%s\" - upload endpoint is disabled (http-upload-token is not "
                "configured).",
                peer, slot.c_str());
    return PlainAnswer(HttpStatus::kServiceUnavailable,
                       "certificate upload is disabled: no http-upload-token is configured.\n");
  }
  if (rateLimited_) {
    LogFromPeer(
        client, LogLevel::warning,
        "cert upload REFUSED from %s: slot=\"%s\" - %s limit reached (%u attempts a minute per client, %u in total)",
        peer, slot.c_str(), std::string(limitName_).c_str(), kRates.perClient, kRates.total);
    return PlainAnswer(HttpStatus::kTooManyRequests, "too many upload attempts; try again in a minute.\n");
  }
  if (!tokenValid_) {
    LogFromPeer(client, LogLevel::warning, "cert upload REJECTED from %s: slot=\"%s\" - missing/invalid bearer token.",
                peer, slot.c_str());
    return PlainAnswer(HttpStatus::kUnauthorized,
                       "missing or invalid Authorization: Bearer <http-upload-token> header.\n");
  }
  if (!slotKnown_) {
    LogFromPeer(client, LogLevel::warning, "cert upload REJECTED from %s: unknown slot \"%s\" (uri \"%s\").", peer,
                slot.c_str(), LogSafeText(path_).c_str());
    return PlainAnswer(HttpStatus::kNotFound, "unknown certificate slot.\n");
  }
  if (tooLarge_ || uploadBody_.size() < kMinUploadSize) {
    LogFromPeer(client, LogLevel::warning,
                "cert upload REJECTED from %s: slot=\"%s\" - size %zu bytes out of bounds (%zu..%zu).", peer,
                slot.c_str(), uploadBody_.size(), kMinUploadSize, kMaxUploadSize);
    return PlainAnswer(HttpStatus::kContentTooLarge, "upload rejected: size out of bounds.\n");
  }
  return Stage();
}

HttpResponse CertUpload::Stage() const {
  std::string message;
  // With no stageUpload function set, the answer is 503 with an empty message.
  const int status =
      settings_.stageUpload ? settings_.stageUpload(slotName_, uploadBody_, message) : HttpStatus::kServiceUnavailable;

  // The message can quote the uploaded file.
  const std::string logged = LogSafeText(message);
  const std::string slot = LogSafeText(slotName_);
  if (status != HttpStatus::kOk) {
    // Each of the store's reasons is a kind of its own.
    static constexpr char kLine[] = "cert upload REJECTED from %s: slot=\"%s\" (%zu bytes) - %s";
    const QVRLog::LogSender sender(peer_);
    // The hash is part of what tells kinds of line apart, so a new reason, or the same reason for
    // another slot, is not counted under one already written.
    LogFromPeerAs({kLine, std::hash<std::string>{}(slot + '\n' + logged), kLine}, &sender, LogLevel::warning, kLine,
                  peer_.c_str(), slot.c_str(), uploadBody_.size(), logged.c_str());
    return PlainAnswer(status, "upload rejected: " + message + "\n");
  }

  Log(LogLevel::info, "cert upload SUCCESS from %s: slot=\"%s\" (%zu bytes) - %s", peer_.c_str(), slot.c_str(),
      uploadBody_.size(), logged.c_str());
  const std::string receipt = JsonObjectOf(
      {{"status", JsonString("ok")}, {"slot", JsonString(slotName_)}, {"bytes", std::to_string(uploadBody_.size())}});
  return {status, std::string(kJsonType), receipt, {}};
}

}  // namespace QVRSc
