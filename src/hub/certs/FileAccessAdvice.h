#pragma once

#include <optional>
#include <string>

#include "hub/certs/CertLayout.h"

// Why the hub may not read one of its own files, and the commands that let it, keeping the file as it is: a file
// restored or copied as root is most often readable to root alone, and a new key in its place would need a new
// certificate.
struct FileAccessAdvice {
  // "the hub runs as hubtester, and the file belongs to root:root with mode 000 (permission denied)"
  std::string reason;
  std::string fix;  // a sentence or two, with the commands for this file

  // "<what> "<path>" can't be read: <reason>"
  std::string Cause(const std::string& what, const std::string& path) const;
};

// None when the hub may read the file, or it is not there. A `secret` file, the key, is made readable to the hub's
// user alone.
std::optional<FileAccessAdvice> AdviseOnReadDenial(const std::string& path, bool secret);

// The issuer file that the hub may not read while it reads the other, which holds something: the hub's trust bundle
// leaves it out, as it does an empty one, and the hub serves with the other one alone. Empty when there is none.
std::string UnreadIssuer(const CertLayout::HubCertPaths& paths);
