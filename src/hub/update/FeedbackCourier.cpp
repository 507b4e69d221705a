/*
 * Sends a feedback text to the service as a signed POST and turns the answer into a sentence for
 * the user. Each request is signed over a timestamp, a nonce and a hash of the body. If the
 * service refuses it as unauthorized and its time is far from the hub's, the difference is kept
 * and the message is signed and sent once more. The kept offset also serves later deliveries.
 */
#include "hub/update/FeedbackCourier.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <array>
#include <cstdlib>

#include "common/HexText.h"
#include "common/Text.h"
#include "hub/http/HttpMessage.h"
#include "hub/update/FeedbackForm.h"
#include "hub/update/UpdateService.h"

namespace {

constexpr size_t kMaxAnswerBytes = 8192;
constexpr size_t kMaxExcerptBytes = 160;
constexpr size_t kNonceBytes = 16;
constexpr int64_t kClockSkewSeconds = 240;  // From here on, a refusal is put down to the clock.

using Sha256Digest = std::array<unsigned char, SHA256_DIGEST_LENGTH>;

std::string HexLower(std::span<const unsigned char> bytes) { return ToLower(HexText(bytes)); }

// This and Sign are empty when OpenSSL fails.
std::string DrawNonce() {
  std::array<unsigned char, kNonceBytes> nonce{};
  return RAND_bytes(nonce.data(), nonce.size()) == 1 ? HexLower(nonce) : "";
}

// What the signature covers besides the body. It travels in the headers.
struct Envelope {
  std::string timestamp;
  std::string nonce;
  std::string version;
  std::string sessionId;
};

// The service can confirm the signature only over the same text, so the order of the lines and the
// missing line break at the end matter. Except for the body's hash, the values that vary travel in
// the headers.
std::string FeedbackSignatureText(const Envelope& envelope, const std::string& bodyHash) {
  return "VORNHOLT-SIG-V2\nfeedback\n" + envelope.timestamp + "\n" + envelope.nonce + "\n" + kUpdateAppId + "\n" +
         envelope.version + "\n" + envelope.sessionId + "\n" + bodyHash;
}

std::string Sign(const Envelope& envelope, const std::string& body, const std::string& key) {
  Sha256Digest digest{};
  if (EVP_Digest(body.data(), body.size(), digest.data(), nullptr, EVP_sha256(), nullptr) != 1) return {};
  const std::string text = FeedbackSignatureText(envelope, HexLower(digest));
  const auto* textBytes = reinterpret_cast<const unsigned char*>(text.data());
  // The digest is used twice: the body's hash is already in the text as hex, so the HMAC may
  // overwrite it.
  if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), textBytes, text.size(), digest.data(), nullptr)) {
    return {};
  }
  return HexLower(digest);
}

std::string Excerpt(const std::string& body) {
  // Trimmed first, so that blank lines at the top don't hide the message: "\nbad key\nmore" gives
  // " (bad key)".
  const std::string text = TrimWhitespace(body);
  const std::string firstLine = text.substr(0, text.find('\n'));
  return firstLine.empty() ? "" : " (" + LogSafeText(firstLine, kMaxExcerptBytes) + ")";
}

FeedbackOutcome OutcomeOf(const std::optional<HttpsClientResult>& answer) {
  if (!answer) {
    return {false, "The hub couldn't sign the message (OpenSSL gave no random number). Try again, or email " +
                       SupportEmailAddress() + "."};
  }
  if (!answer->answered) return {false, "Couldn't reach Vornholt's feedback service (" + answer->error + ")."};

  // A conflict is the service's answer to a replay: it has the message already.
  const bool isSuccess = answer->status / 100 == HttpStatus::kOk / 100;
  // The division keeps the hundreds, so 204 counts as success like 200.
  if (isSuccess || answer->status == HttpStatus::kConflict) return {true, "Vornholt has your message."};
  return {false, "Vornholt's feedback service refused it: HTTP " + std::to_string(answer->status) +
                     Excerpt(answer->body) + "."};
}

}  // namespace

FeedbackOutcome FeedbackCourier::Deliver(const std::string& text, const FeedbackSettings& settings) {
  const auto now = std::chrono::floor<std::chrono::milliseconds>(clock_());
  // Made once for each delivery, so a second try carries the same session ID, though its timestamp
  // and nonce are new.
  const std::string sessionId = "hub-" + std::to_string(now.time_since_epoch().count());

  const std::optional<HttpsClientResult> answer = SignAndPost(text, settings, sessionId);
  // AdoptServiceTime changes the offset that the next SignAndPost reads, so it has to run between
  // the two tries.
  if (!answer || !AdoptServiceTime(*answer)) return OutcomeOf(answer);

  FeedbackOutcome outcome = OutcomeOf(SignAndPost(text, settings, sessionId));
  // Whole minutes, rounded down: an offset of -430 s reads as 7. The note is added whether or not
  // the second try succeeded.
  outcome.message += " (This computer's clock is about " + std::to_string(std::abs(clockOffset_.load()) / 60) +
                     " minutes off from Vornholt's service; the hub allowed for it. Set the clock right.)";
  return outcome;
}

// The computer's own time, without the offset, because AdoptServiceTime measures the offset
// against it.
int64_t FeedbackCourier::ClockSeconds() const { return std::chrono::system_clock::to_time_t(clock_()); }

std::optional<HttpsClientResult> FeedbackCourier::SignAndPost(const std::string& text, const FeedbackSettings& settings,
                                                              const std::string& sessionId) const {
  // Drawn anew for each try, since the service answers a replay with a conflict, which OutcomeOf
  // takes as delivered.
  const Envelope envelope{std::to_string(ClockSeconds() + clockOffset_), DrawNonce(), settings.version, sessionId};
  if (envelope.nonce.empty()) return std::nullopt;
  const std::string signature = Sign(envelope, text, settings.signingKey);
  if (signature.empty()) return std::nullopt;

  return send_({.method = "POST",
                .url = settings.serviceUrl,
                .headers = {{"Content-Type", "text/plain; charset=utf-8"},
                            {"X-App", kUpdateAppId},
                            {"X-App-Version", envelope.version},
                            {"X-Session-Id", envelope.sessionId},
                            {"X-Signature-Version", "2"},
                            {"X-Timestamp", envelope.timestamp},
                            {"X-Nonce", envelope.nonce},
                            {"X-Signature", signature}},
                .body = text,
                .userAgent = settings.userAgent,
                .timeoutMs = settings.timeoutMs,
                .maxAnswerBytes = kMaxAnswerBytes});
}

bool FeedbackCourier::AdoptServiceTime(const HttpsClientResult& answer) {
  if (!answer.answered || answer.status != HttpStatus::kUnauthorized || answer.serverTime <= 0) return false;
  const int64_t offset = answer.serverTime - ClockSeconds();
  // Compared with the offset in use, not with zero. With 600 s in use, a measured 605 s differs by
  // 5, so the refusal has another cause and a second try would not help. With none in use, 600 s
  // is adopted.
  if (std::abs(offset - clockOffset_) < kClockSkewSeconds) return false;
  // Replaces the old offset and isn't added to it, as both are measured from the uncorrected
  // clock.
  clockOffset_ = offset;
  return true;
}
