#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/HttpStatus.h"
#include "hub/certs/CertLayout.h"
#include "hub/certs/tools/CariResponse.h"

namespace CertPortal {

// What installing a CA's response zip would do. The preview and the install both ask this, so that a preview never
// passes what the install refuses.
struct ResponseVerdict {
  int status = 0;           // The install's HTTP status: 200 when it would install.
  bool zipRefused = false;  // Refused for what the zip holds, before the hub's files were looked at.
  std::string reason;       // Why it would not install.
  std::string fix;          // What to do about that.
  std::string warning;      // When it would install but stop trusting an issuer: which, and whose devices it drops.
  size_t devicesRefused = 0;
  CertTool::ResponseFiles files;

  bool Installs() const { return status == HttpStatus::kOk; }
  // The error of a refused install, as the install itself or (`preview`) a look before it says it.
  std::string ErrorText(bool preview) const;
};

struct AcceptanceHooks {
  std::function<int(const CertTool::ResponseFiles& files, std::string& message)> checkResponse;  // an HTTP status
  std::function<std::vector<std::string>()> connectedIssuers;  // one DER issuer name for each connected device
};

// A hook's status, with one outside 200..599 taken as 500.
int NormalInstallStatus(int status);

// What to do about an install that answered `status`, and `reason`.
std::string InstallFailureFix(int status, const std::string& reason = {});

ResponseVerdict AcceptResponse(const CertLayout::HubCertPaths& paths, std::string_view zip,
                               const AcceptanceHooks& hooks);

// The two halves of `AcceptResponse`. The first reads the zip and the hub's files, at a cost that grows with the zip,
// and may run on any thread; the second asks the hooks, on the main thread, and leaves a refused zip as it is.
ResponseVerdict ReadResponse(const CertLayout::HubCertPaths& paths, std::string_view zip);
void JudgeResponse(const CertLayout::HubCertPaths& paths, const AcceptanceHooks& hooks, ResponseVerdict& verdict);

}  // namespace CertPortal
