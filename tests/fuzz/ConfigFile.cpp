// A configuration file from outside, read as the hub reads it at start, and resolved into the settings it runs with.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzInput.h"
#include "hub/app/CommandLine.h"
#include "hub/app/EffectiveSettings.h"
#include "hub/app/HubSettings.h"

namespace {

// A file of this process's own, written again for each input and removed at the end.
const std::string& ConfigPath() {
  static const std::string path = [] {
    std::string name = "/tmp/hub-config-fuzz-XXXXXX";
    const int descriptor = mkstemp(name.data());
    if (descriptor < 0) std::abort();
    close(descriptor);
    std::atexit([] { std::remove(ConfigPath().c_str()); });
    return name;
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput::SilenceStandardOutput();
  std::FILE* const file = std::fopen(ConfigPath().c_str(), "wb");
  if (!file || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) std::abort();

  HubSettings settings;
  if (!LoadConfigFile(ConfigPath(), settings)) return 0;
  const CommandLine options({});
  EffectiveSettings effective;
  if (ResolveIdentitySettings(options, settings, effective)) ResolveServingSettings(options, settings, effective);
  return 0;
}
