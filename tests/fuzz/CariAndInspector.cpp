// A file from outside into the CARI zip reader and the certificate inspector, as the web page's upload gives it. A
// zip that reads is written again, and the copy must read back to the same tree.

#include <string>

#include "FuzzInput.h"
#include "hub/certs/CertLayout.h"
#include "hub/certs/cari/CariZip.h"
#include "hub/certs/inspect/CertInspect.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput::SilenceStandardOutput();
  const std::string_view file(reinterpret_cast<const char*>(data), size);

  Cari::Tree tree;
  std::string error;
  if (Cari::ReadZip(file, tree, error)) {
    Cari::Tree copy;
    FuzzInput::Require(Cari::ReadZip(Cari::WriteZip(tree), copy, error) && copy == tree);
  }

  // The hub's own files are missing, as on a hub that has none yet.
  static const CertLayout::HubCertPaths paths = CertLayout::DefaultCariPaths("/nonexistent/hub-certificates", 1);
  CertInspect::InspectUploadJson(file, "upload.pem", paths);
  return 0;
}
