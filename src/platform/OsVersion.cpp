#include "platform/OsVersion.h"

#include <sys/utsname.h>

#include "platform/FileReading.h"

namespace {

// The value of a line KEY=value or KEY="value"; empty when there is none.
std::string ReleaseField(const std::string& release, const std::string& key) {
  const std::string opening = "\n" + key + "=";
  const std::string lines = "\n" + release;
  const size_t found = lines.find(opening);
  if (found == std::string::npos) return {};
  const size_t start = found + opening.size();
  std::string value = lines.substr(start, lines.find('\n', start) - start);
  std::erase(value, '"');
  return value;
}

}  // namespace

std::string OsVersionText() {
  utsname kernel{};
  if (uname(&kernel) != 0) return "Linux (version unknown)";

  const std::string release = ReadWholeFile("/etc/os-release");
  const std::string name = ReleaseField(release, "NAME");
  const std::string version = ReleaseField(release, "VERSION_ID");
  return (name.empty() ? kernel.sysname : name) + (version.empty() ? "" : " " + version) + ", " + kernel.sysname +
         " kernel " + kernel.release + " (" + kernel.machine + ")";
}

// Asked of the compiler, not of the kernel: a 64-bit kernel often runs a 32-bit system, which a 64-bit build of the
// hub would not run on.
std::string BuildArchitecture() {
#if defined(__x86_64__)
  return "x64";
#elif defined(__aarch64__)
  return "arm64";
#elif defined(__i386__)
  return "ia32";
#elif defined(__arm__)
  return "arm";
#else
  utsname kernel{};
  return uname(&kernel) == 0 ? kernel.machine : "unknown";
#endif
}
