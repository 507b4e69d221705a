#pragma once

#include <string>

#include "hub/certs/Stage.h"

namespace CertStore {

// Makes a new key and a certificate signing request for it, under the subject of the present certificate. The key
// waits in the pending-key file until a certificate for it is activated; the hub goes on with the one it has.
bool GenerateCsrFile(const Stage& stage, std::string& message);

}  // namespace CertStore
