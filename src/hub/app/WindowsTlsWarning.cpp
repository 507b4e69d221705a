/*
 * Decides from the Windows version alone whether programs that use Windows' own TLS can make TLS
 * 1.3 client connections here, and words the warning if they can't.
 */
#include "hub/app/WindowsTlsWarning.h"

#include "common/Text.h"

namespace {

constexpr unsigned long kWindows11Build = 22000;
constexpr unsigned long kServer2022Build = 20348;

}  // namespace

std::optional<std::string> WindowsTlsWarning(const WindowsVersion& version) {
  const unsigned long firstWithTls13 = version.isWorkstation ? kWindows11Build : kServer2022Build;
  // Windows 11 and Server 2022 also report major version 10, so the build decides: a workstation
  // at build 19045 gets the warning, one at 22000 does not. Other major versions get no warning.
  if (version.major != 10 || version.build >= firstWithTls13) return std::nullopt;

  return Format(
      "This computer runs %s (build %lu). The hub works, but BACnet/SC tools on this computer that use Windows' own "
      "TLS can't connect: BACnet/SC requires TLS 1.3, and this Windows version can't make TLS 1.3 client connections. "
      "Use Windows 11 / Server 2022 or later for those tools, or a client with its own TLS 1.3. See the manual, "
      "\"Supported platforms\".",
      version.isWorkstation ? "Windows 10" : "a Windows Server version older than 2022", version.build);
}
