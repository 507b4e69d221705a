#pragma once

#include <string>

/// The operating system's name and version, kernel and machine: "Debian GNU/Linux 12, Linux kernel 6.1.0 (x86_64)".
std::string OsVersionText();

/// The machine's architecture as the update service names its builds: "x64", "arm64", or the kernel's own name.
std::string MachineArchitecture();
