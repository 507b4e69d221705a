#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "hub/certs/CertLayout.h"
#include "hub/certs/inspect/FilePlace.h"
#include "hub/certs/inspect/HubTrust.h"
#include "hub/certs/inspect/Item.h"

// Tells what a file is, lists its fields and checks it against the hub's own certificates. The inspector only reads: it
// asks for no password and stores nothing, and whatever a file holds ends up as an item or a failed check.
namespace CertInspect {

// The text that --inspect prints. `failed` tells whether any check failed. `hub` gives the URI that devices are told
// to dial, which a certificate for the hub's key must name, and the options that the advice's commands name.
std::string InspectFileReport(std::string_view octets, const std::string& path, const CertLayout::HubCertPaths& paths,
                              bool& failed, const HubFacts& hub = {});

// What a file given where a CA's response zip goes is, and where it goes instead; an empty `what` for a response.
FilePlace WhereFileGoes(std::string_view octets, const CertLayout::HubCertPaths& paths);

// Whether installing a zip as the hub's certificate would succeed, and what it would do, as a check of its own.
using InstallCheck = std::function<Check(std::string_view zip)>;

// The JSON answer to a file uploaded to the web page's inspector. For a CARI response, and for any zip when
// `forInstall` is set, the install's own check joins the zip's checks and is given as "install" too.
std::string InspectUploadJson(std::string_view octets, const std::string& name, const CertLayout::HubCertPaths& paths,
                              const InstallCheck& installCheck = {}, bool forInstall = false, const HubFacts& hub = {});

// The JSON array of the items in one of the hub's own files. With `asHub` a certificate must serve as the hub's.
// `hubOptions` go into the commands that a missing file's advice names (ToolArguments).
std::string InspectInstalledFile(const std::string& path, const std::string& label, bool asHub,
                                 const CertLayout::HubCertPaths& paths, const std::string& hubOptions = {});

}  // namespace CertInspect
