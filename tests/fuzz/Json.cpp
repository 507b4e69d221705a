// Text from outside into the JSON reader, as the update service's answers reach it.

#include "FuzzInput.h"
#include "hub/update/JsonReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput::SilenceStandardOutput();
  ParseJsonObject(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
