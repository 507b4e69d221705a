#pragma once

#include <string>
#include <string_view>

#include "hub/certs/CertLayout.h"
#include "hub/certs/inspect/HubTrust.h"
#include "hub/certs/inspect/Item.h"

namespace CertInspect {

// Everything found out about one file.
struct Inspection {
  ItemList items;
  std::string detected;       // What the file is, in a few words.
  std::string cariJson;       // Empty unless the file is a zip.
  bool cariResponse = false;  // A zip that holds a certificate or an issuer, as a CA's response does.
};

// Reads a zip as a CARI file and anything else as PEM or DER. Certificates are judged as a device's, and one for the
// hub's key also by whether it names the host of the URI that devices are told to dial (when `hub` knows it).
Inspection InspectFile(std::string_view octets, const std::string& name, const CertLayout::HubCertPaths& paths,
                       const HubFacts& hub = {});

}  // namespace CertInspect
