#pragma once

#include <string>
#include <string_view>

#include "hub/certs/CertLayout.h"

// Tells what a file is, lists its fields and checks it against the hub's own certificates. The inspector only reads: it
// asks for no password and stores nothing, and whatever a file holds ends up as an item or a failed check.
namespace CertInspect {

// The text that --inspect prints. `failed` tells whether any check failed.
std::string InspectFileReport(std::string_view octets, const std::string& path, const CertLayout::HubCertPaths& paths,
                              bool& failed);

// The JSON answer to a file uploaded to the web page's inspector.
std::string InspectUploadJson(std::string_view octets, const std::string& name, const CertLayout::HubCertPaths& paths);

// The JSON array of the items in one of the hub's own files. With `asHub` a certificate must serve as the hub's.
std::string InspectInstalledFile(const std::string& path, const std::string& label, bool asHub,
                                 const CertLayout::HubCertPaths& paths);

}  // namespace CertInspect
