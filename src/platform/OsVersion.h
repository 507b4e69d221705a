#pragma once

#include <string>

/// The operating system's name and version, kernel and machine: "Debian GNU/Linux 12 build 6.1.0 (x86_64)".
std::string OsVersionText();
