#pragma once

#include <string>
#include <string_view>

#include "hub/certs/inspect/Findings.h"

namespace CertInspect {

// Adds the items of a file that is no zip: one for each PEM block, or those of one DER object. All take their labels
// from `name`.
void InspectBytes(Findings& findings, std::string_view octets, const std::string& name);

}  // namespace CertInspect
