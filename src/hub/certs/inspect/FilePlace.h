#pragma once

#include <string>
#include <string_view>

#include "hub/certs/CertLayout.h"
#include "hub/certs/inspect/Item.h"

namespace CertInspect {

// The names of the checks that tell a request zip of the hub's own, and a zip that cannot be read.
inline constexpr char kForHubKeyCheck[] = "For this hub's key";
inline constexpr char kReadableZipCheck[] = "Readable zip";

// What a file is and where it goes, for one who gave it where the CA's response zip goes.
struct FilePlace {
  std::string what;   // "a device's certificate"; empty for a CA's response, whose own checks say what is wrong
  std::string where;  // what to do with it, and what goes here instead
};

// From the file and the items that the inspector found in it. `isResponse` tells a CARI zip that answers a request.
FilePlace WhereItGoes(std::string_view octets, const ItemList& items, bool isResponse,
                      const CertLayout::HubCertPaths& paths);

}  // namespace CertInspect
