#pragma once

#include <string>
#include <vector>

#include "hub/certs/Stage.h"

namespace CertStore {

// What a new key and its request are made from, taken from the stage so that they can be made away from it.
struct KeyRequestOrder {
  FileMap map;
  std::string keyPassword;  // the hub key's, which locks the new one too; empty for none
};

struct KeyRequestResult {
  bool made = false;
  std::string message;             // why not, when not made
  std::vector<std::string> notes;  // what was put right on the way, for the log
};

// The checks that need the stage: false, with the reason, when no request can be made now.
bool OrderKeyRequest(const Stage& stage, KeyRequestOrder& order, std::string& message);

// Makes a new key and a certificate signing request for it, under the subject of the present certificate. The key
// waits in the pending-key file until a certificate for it is activated; the hub goes on with the one it has. It
// touches no stage and logs nothing, so any thread may run it.
KeyRequestResult MakeKeyRequest(const KeyRequestOrder& order);

}  // namespace CertStore
