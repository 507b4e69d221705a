#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hub/portal/status/HealthChecklist.h"
#include "hub/portal/status/HubSnapshot.h"

// A labelled value on the status page: a row of a list, or a tile.
struct StatusRow {
  std::string key;
  std::string label;
  std::string value;
  bool mono = false;      // in a fixed-width font
  std::string pill = {};  // the name of a check state, to show the value in its colour
  std::string note = {};  // a row's muted remark; a tile's icon
};

// The one line that sums up an area of the page.
struct AreaState {
  std::string tone;
  std::string text;
};

// What the status page shows, whether the server writes it as HTML or the page's script fetches it as JSON.
struct HealthModel {
  HubSnapshot hub;
  bool healthy = true;
  bool hubCertificateOk = true;

  std::vector<CheckItem> checks;
  uint32_t passCount = 0;
  uint32_t warnCount = 0;
  uint32_t failCount = 0;
  uint32_t followingCount = 0;             // items that fail or warn only because a counted one failed
  std::vector<std::string> followedNames;  // the names of the counted items they follow from

  std::vector<StatusRow> system;
  std::vector<StatusRow> traffic;
  std::vector<StatusRow> tiles;
  std::string trafficNote;

  AreaState statusArea;
  AreaState devicesArea;
};

HealthModel BuildHealthModel(HubSnapshot snapshot, const CertificateCheck& certificates);
