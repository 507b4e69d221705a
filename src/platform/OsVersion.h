#pragma once

#include <string>

/// The operating system's name and version, kernel and machine: "Debian GNU/Linux 12, Linux kernel 6.1.0 (x86_64)".
std::string OsVersionText();

/// The architecture this program was built for, as the update service names its builds: "x64", "arm64", "ia32",
/// "arm", or else the kernel's own name for the machine.
std::string BuildArchitecture();
