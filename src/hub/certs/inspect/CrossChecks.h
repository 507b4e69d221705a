#pragma once

#include "hub/certs/inspect/Findings.h"
#include "hub/certs/inspect/HubTrust.h"

namespace CertInspect {

// The checks that wait for all items of a file: each certificate is judged with the others as its possible chain, and
// each private key is compared with the certificates and requests.
void CrossCheckItems(Findings& findings, const HubTrust& trust, bool asHub);

}  // namespace CertInspect
