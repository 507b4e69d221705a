#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "hub/portal/status/CertificateChecker.h"
#include "hub/portal/status/HubSnapshot.h"

enum class CheckState { pass, warn, fail };

// "pass", "warn" or "fail", for programs.
const char* CheckStateName(CheckState state);

// "Pass", "Warning" or "Fail", for people.
const char* CheckStateWord(CheckState state);

// One line of the health checklist: what was found, what to do about it, and where.
struct CheckItem {
  std::string id;
  std::string name;
  CheckState state = CheckState::pass;
  std::string detail;
  std::string fix;
  std::string fixLink;
  std::string fixLinkText;
  // The id of the failed item that this one fails or warns because of, empty when it has a cause of its own. A
  // headline counts such an item under that cause, not again.
  std::string followsFrom;
};

// Whether the item counts in a headline: it passed, or it stands for a cause of its own.
bool CountsOnItsOwn(const CheckItem& item);

inline constexpr char kNoRevocationList[] = "None (revocation not checked)";

// The revocation row, for a hub that has a revocation-list file.
CheckItem RevocationItem(const HubSnapshot& hub, const CertificateCheck& certificates);

// Whether the revocation-list file keeps out every device of some CA that the hub trusts: the hub still listens.
bool RevocationRefuses(const HubSnapshot& hub, const CertificateCheck& certificates);

// The failed check that says why no device can connect, so that the hub is not healthy; null while devices can, though
// some of them may be refused.
const CheckItem* LockoutCause(const std::vector<CheckItem>& items);

// Where the folder holds other files than those that the hub's TLS was set up from, as after files were replaced by
// hand: what the hub serves, and when it takes up the new files. Empty otherwise.
std::string ServedFilesText(const HubSnapshot& hub, const CertificateCheck& certificates);

// Judges whether the hub is set up and running as it should.
std::vector<CheckItem> HealthChecklist(const HubSnapshot& hub, const CertificateCheck& certificates);
