#pragma once

#include <string>

#include "hub/certs/inspect/Findings.h"

namespace CertInspect {

// Adds an item that tells whether a .pfx file opens with the empty password, then the items of what it holds.
// Such a file names its own iteration counts, so each is read, and may be refused, before the derivation that runs it.
void AddPkcs12(Findings& findings, PKCS12* file, const std::string& name);

}  // namespace CertInspect
