/*
 * Decides whether a web request may install the hub's certificate: with the key's password where
 * the hub has one, otherwise only from the hub's own computer. CheckKeyPassword enforces this: it
 * has Judge return a refusal or nothing, then logs a refusal and answers with it. GateFor gives
 * the page the matching explanation beforehand, and both draw on the same two explanation
 * functions. The password is fetched through a callback each time, and wrong ones are counted by
 * the sender's address.
 */
#include "hub/portal/setup/KeyPasswordRule.h"

#include <functional>
#include <string>
#include <string_view>

#include "common/Base64.h"
#include "common/Digest.h"
#include "common/Log.h"
#include "hub/certs/HubKeyPassword.h"
#include "hub/certs/Messages.h"
#include "hub/http/Answers.h"
#include "hub/http/HostNames.h"
#include "hub/http/LocalAccess.h"
#include "log/LogSender.h"

namespace CertPortal {
namespace {

using QVRSc::HttpRequest;

// HTTPS or loopback is enough to make this false; only plain HTTP from elsewhere makes it true.
bool CrossesNetworkInClear(const HttpRequest& request) { return !request.https && !request.loopback; }

// Skips the seven characters of the scheme and its space without comparing them, so the header has
// to be checked first, as Judge does before it calls JudgePassword. A header with nothing after
// the scheme gives an empty password.
std::string PresentedPassword(std::string_view authorization) {
  constexpr size_t kSchemeLength = std::string_view("HubKey ").size();
  return authorization.size() > kSchemeLength ? Base64Decode(authorization.substr(kSchemeLength)) : "";
}

std::string ExplanationWithPassword(const HttpRequest& request) {
  const std::string need =
      "Installing the hub's certificate needs the password of the hub's private key (sc-key-password, or the one "
      "typed when the hub started).";
  // The same test by which JudgePassword refuses, so the page's explanation and the decision
  // agree.
  if (!CrossesNetworkInClear(request)) return need;
  return need +
         " This page is plain HTTP from another computer (or through a proxy), so the password could cross the "
         "network in clear: the hub refuses it. Use the page on the hub's own computer, or start the hub with "
         "--http-tls.";
}

// The rule is left without a full stop because each of the three endings below continues its
// sentence.
std::string ExplanationWithoutPassword(const HttpRequest& request, bool keyPresent, const std::string& hubOptions) {
  const std::string rule =
      keyPresent
          ? "The hub's private key has no password, so installing the hub's certificate works only from the "
            "hub's own computer"
          : "The hub has no private key yet (run the hub once with " + ToolArguments(hubOptions, "--generate-csr") +
                "). Without a password on it, installing the hub's certificate works only from the hub's own "
                "computer";
  if (request.loopback) return rule + ", which this is.";
  // A proxy on the hub's own computer would let any computer that reaches it in as if it were this one.
  if (request.proxied) {
    return rule +
           " (127.0.0.1). This request came through a proxy (it carries X-Forwarded-For, X-Real-IP or Forwarded), so "
           "the hub can't tell which computer sent it, and counts it as another's. Open this page there, without the "
           "proxy (or through an SSH tunnel), or protect the key with a password (see the manual, "
           "\"Password-protected private keys\"), set sc-key-password and restart the hub, and have the proxy reach "
           "it over HTTPS (--http-tls).";
  }
  return rule +
         " (127.0.0.1). Open this page there, or protect the key with a password (see the manual, "
         "\"Password-protected private keys\"), set sc-key-password and restart the hub.";
}

}  // namespace

// The reason goes only to the log; error and fix are what the client is sent. This allows the log
// to say more than the answer does.
struct KeyPasswordRule::Refusal {
  int status;
  std::string reason;  // for the log
  std::string error;
  std::string fix;
};

// The order of the cases matters: a key that can't be read comes before any question of passwords,
// and the locked key comes after the password test, so it means that none was given. In every case
// the first value is true only if the hub has a password, and the second only for a loopback
// request while it has none, so they are not true together.
KeyPasswordGate KeyPasswordRule::GateFor(const HttpRequest& request, bool keyPresent, bool keyEncrypted,
                                         bool keyDenied) const {
  // A key that the hub may not read is neither with a password nor without one, and no response can be checked
  // against it until the hub may.
  if (keyPresent && keyDenied) {
    return {!KeyPassword().empty(), KeyPassword().empty() && request.loopback, keyPresent,
            "The hub may not read its private key, so it can't check a response against it. Let the hub's user read "
            "the key first, as the Status page's checklist says under \"Certificates installed\"; the key itself "
            "needs no change.",
            true};
  }
  // The password is asked for on loopback too: once there is one, being on the hub's own computer
  // no longer suffices.
  if (!KeyPassword().empty()) return {true, false, keyPresent, ExplanationWithPassword(request)};
  // The key has a password that the hub was not given: a response can't be checked against a key that stays locked.
  if (keyPresent && keyEncrypted) {
    return {false, false, keyPresent,
            "The hub's private key is encrypted, and no password that unlocks it was given, so the hub can't check a "
            "response against it. " +
                std::string(kLockedHubKeyFix)};
  }
  // Also reached when there is no key at all; the explanation then tells how to make one.
  return {false, request.loopback, keyPresent, ExplanationWithoutPassword(request, keyPresent, hubOptions_)};
}

// On true the response is untouched and the caller goes on; on false it has been filled in, so the
// caller has only to return. To be called once for a request, as a second call would count a wrong
// password twice.
bool KeyPasswordRule::CheckKeyPassword(const HttpRequest& request, QVRSc::HttpResponse& response,
                                       const std::string& what, RateTable::TimePoint now) {
  const std::optional<Refusal> refusal = Judge(request, now);
  if (!refusal) return true;
  // The kind is made of the action and the error, not of the reason, whose wording can depend on
  // the request: refusals of one sort stay one kind.
  LogWebPageRefusal(request, "REFUSED " + what + " - " + refusal->reason, what + "\n" + refusal->error);
  SendError(response, refusal->status, refusal->error, refusal->fix);
  return false;
}

// No callback, a null result and an empty string all count as having no password. The view points
// at the callback's own text, so it is for use at once and not for keeping.
std::string_view KeyPasswordRule::KeyPassword() const {
  const char* password = keyPassword_ ? keyPassword_() : nullptr;
  return password ? password : "";
}

std::optional<KeyPasswordRule::Refusal> KeyPasswordRule::Judge(const HttpRequest& request, RateTable::TimePoint now) {
  // Asked for even when the key has no password: a plain form on another site can't add an
  // Authorization header, so a request without one didn't come from the hub's page.
  if (!HasHubKeyHeader(request)) {
    return Refusal{HttpStatus::kForbidden, "no Authorization: HubKey header (not from the hub's web page)",
                   "this request didn't come from the hub's web page",
                   "Use the page at /setup, or send \"Authorization: HubKey <base64 of the hub key's password>\" "
                   "(\"HubKey -\" when the key has no password)."};
  }
  if (!KeyPassword().empty()) return JudgePassword(request, now);

  if (!request.loopback) {
    return Refusal{HttpStatus::kForbidden,
                   // The proxy's own address is often this computer's: the line names the proxy, not loopback.
                   request.proxied ? "no key password, and the request came through a proxy (X-Forwarded-For, "
                                     "X-Real-IP or Forwarded), so it may come from any computer"
                                   : "no key password and not on loopback",
                   // Through a proxy the browser may well be on the hub's own computer: the proxy is what bars it.
                   request.proxied ? "not allowed through a proxy" : "not allowed from this computer",
                   ExplanationWithoutPassword(request, /*keyPresent=*/true, hubOptions_)};
  }
  // A loopback connection doesn't tell which site the browser's page belongs to: a foreign host
  // name can resolve to the loopback address. The Host header still carries that name, so it is
  // tested as well.
  if (!IsLoopbackHost(request.host)) {
    return Refusal{HttpStatus::kForbidden, ForeignHostReason(request), kForeignHostError,
                   "Without a key password, installing the hub's certificate is only allowed to a page loaded from "
                   "127.0.0.1 or localhost."};
  }
  return std::nullopt;
}

// The order of the tests decides what is counted: a password over plain HTTP, a blocked address
// and a missing password are each refused without a record, and only a wrong password adds one.
std::optional<KeyPasswordRule::Refusal> KeyPasswordRule::JudgePassword(const HttpRequest& request,
                                                                       RateTable::TimePoint now) {
  if (CrossesNetworkInClear(request)) {
    return Refusal{HttpStatus::kForbidden,
                   request.proxied ? "password over plain HTTP from another computer: the request came through a "
                                     "proxy, which may pass on any computer's"
                                   : "password over plain HTTP from another computer",
                   "the password can't be sent over plain HTTP from another computer",
                   ExplanationWithPassword(request)};
  }
  // Tested before the password is looked at, so a blocked address is refused even with the right
  // one.
  if (wrongPasswordTable_.IsBlocked(request.peer, now)) {
    return Refusal{HttpStatus::kTooManyRequests, "too many wrong passwords", "too many wrong passwords; wait a minute",
                   "At most 5 wrong passwords a minute are accepted from one address (30 in total)."};
  }

  constexpr char kFix[] =
      "Enter the password of the hub's private key (the config file's sc-key-password, or the one typed when the hub "
      "started).";
  const std::string password = PresentedPassword(request.authorization);
  // A request without a password uses up none of the sender's tries.
  if (password.empty()) {
    return Refusal{HttpStatus::kUnauthorized, "no password", "the hub key's password is needed", kFix};
  }
  if (DigestEquals(password, KeyPassword())) return std::nullopt;
  // Recorded under the same address that IsBlocked is asked about above. A right password returns
  // before this line and clears no earlier record here.
  wrongPasswordTable_.Record(request.peer, now);
  return Refusal{HttpStatus::kUnauthorized, "wrong password", "wrong password", kFix};
}

// The text is passed as an argument, not as the format, so a percent sign in it is printed as it
// stands.
void LogWebPage(const HttpRequest& request, const std::string& text) {
  Log(LogLevel::info, "web page: %s (from %s%s)", text.c_str(), request.peer.c_str(), request.https ? ", HTTPS" : "");
}

// The text is what gets logged, while the kind only goes into the key, as a hash: two refusals of
// one kind share a key even when their texts differ.
void LogWebPageRefusal(const HttpRequest& request, const std::string& text, std::string_view kind) {
  // Static, so that the pointers in the key stay valid and are the same at each call.
  static constexpr char kLine[] = "web page: %s (from %s%s)";
  const QVRLog::LogSender sender(request.peer);
  LogFromPeerAs({kLine, std::hash<std::string_view>{}(kind), kLine}, &sender, LogLevel::info, kLine, text.c_str(),
                request.peer.c_str(), request.https ? ", HTTPS" : "");
}

}  // namespace CertPortal
