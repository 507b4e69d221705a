#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "hub/http/HttpMessage.h"
#include "hub/portal/setup/RateTable.h"

namespace CertPortal {

// What it takes for this request's sender to install the hub's certificate.
struct KeyPasswordGate {
  bool passwordProtectedKey = false;
  bool allowedWithoutPassword = false;
  bool keyPresent = true;
  std::string explanation;
  bool keyDenied = false;  // the hub's user may not read the key
};

// Who may install the hub's certificate: whoever knows the password of its key, or, when the key has none, a page on
// the hub's own computer. The proof is the header "Authorization: HubKey <base64 of the password>", or "HubKey -".
class KeyPasswordRule {
 public:
  // The hook may be empty, and may give null: the key then has no password.
  // `hubOptions` are what the hub's tools need, run by hand, to work on its folder (ToolArguments).
  explicit KeyPasswordRule(std::function<const char*()> keyPassword, std::string hubOptions = {})
      : keyPassword_(std::move(keyPassword)), hubOptions_(std::move(hubOptions)) {}

  // `keyPresent` tells whether the hub has a private key at all: without one there is no password to speak of.
  // `keyEncrypted`: the key file is encrypted, so without a password the hub cannot read it at all.
  // `keyDenied`: the hub's user may not read the key file, so whether it has a password is not known.
  KeyPasswordGate GateFor(const QVRSc::HttpRequest& request, bool keyPresent = true, bool keyEncrypted = false,
                          bool keyDenied = false) const;

  // True when the action named `what` may go on. Otherwise the refusal has been logged and `response` holds it.
  bool CheckKeyPassword(const QVRSc::HttpRequest& request, QVRSc::HttpResponse& response, const std::string& what,
                        RateTable::TimePoint now);

 private:
  struct Refusal;

  std::string_view KeyPassword() const;
  std::optional<Refusal> Judge(const QVRSc::HttpRequest& request, RateTable::TimePoint now);
  std::optional<Refusal> JudgePassword(const QVRSc::HttpRequest& request, RateTable::TimePoint now);

  std::function<const char*()> keyPassword_;
  std::string hubOptions_;
  RateTable wrongPasswordTable_{{.perAddress = 5, .total = 30}};
};

// Logs what the web page did or was refused, and for whom.
void LogWebPage(const QVRSc::HttpRequest& request, const std::string& text);
// The same for a refusal that any client can have again as soon as its answer comes: of each `kind`, the first in a
// minute is written in full, then counted with the clients that it names.
void LogWebPageRefusal(const QVRSc::HttpRequest& request, const std::string& text, std::string_view kind);

}  // namespace CertPortal
