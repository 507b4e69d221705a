#include "hub/portal/status/HealthChecklist.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <string_view>
#include <tuple>

#include "common/ClockSense.h"
#include "common/Text.h"
#include "common/TimeText.h"
#include "hub/certs/FileAccessAdvice.h"
#include "hub/certs/HubKeyPassword.h"
#include "hub/certs/Messages.h"
#include "hub/certs/Pem.h"
#include "hub/certs/Validation.h"
#include "hub/certs/tools/HubRequest.h"
#include "platform/FileReading.h"
#include "platform/Files.h"

namespace {

constexpr int kExpiryWarningDays = 30;
constexpr std::chrono::hours kRevocationWarningTime{24};

std::string Capitalised(std::string text) {
  if (!text.empty()) text.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(text.front())));
  return text;
}

std::string WhenText(std::chrono::system_clock::time_point time) {
  return DateTimeText(std::chrono::system_clock::to_time_t(time), /*withSeconds=*/false);
}

struct Link {
  std::string target;
  std::string text;
};

Link RequestStep(const char* text) { return {"#certificate/request", text}; }
Link ImportStep() { return {"#certificate/import", "Install the CA's response"}; }
Link HubStep() { return {"#certificate/hub", "Check the hub's certificate"}; }

struct Finding {
  CheckState state;
  std::string detail;
  std::string fix = {};
  Link link = {};
  std::string followsFrom = {};
};

CheckItem MakeCheckItem(const char* id, const char* name, const Finding& finding) {
  return {id,
          name,
          finding.state,
          finding.detail,
          finding.fix,
          finding.link.target,
          finding.link.text,
          finding.followsFrom};
}

// The cause behind the first of the items named that failed, or empty when none did.
std::string FirstFailure(const std::vector<CheckItem>& items, std::initializer_list<std::string_view> ids) {
  for (const std::string_view id : ids) {
    const auto item = std::ranges::find(items, id, &CheckItem::id);
    if (item != items.end() && item->state == CheckState::fail) {
      return item->followsFrom.empty() ? item->id : item->followsFrom;
    }
  }
  return {};
}

Finding CheckInstalled(const CertLayout::HubCertPaths& paths, const std::string& hubOptions) {
  // An older layout names its files otherwise, and --generate-csr refuses it.
  const bool older = paths.kind != CertLayout::LayoutKind::cari;
  std::string missing;
  const auto require = [&](const std::string& path, const char* name) {
    if (FileHasContent(path)) return;
    missing.append(missing.empty() ? "" : ", ").append(name);
    if (older) missing.append(" (").append(CertLayout::DisplayPath(paths.folder, path)).append(")");
  };
  require(paths.opr, "the hub's certificate");
  require(paths.key, "its private key");
  // The hub trusts the CAs of both issuer files; either one alone is enough for it to serve.
  if (!HasIssuerFile(paths)) require(paths.issuer1, "the issuer (CA) certificate");

  // A file that is there but that the hub may not read is to be kept: its owner or mode is what is wrong.
  const std::string unreadIssuer = UnreadIssuer(paths);
  std::optional<Finding> unread;
  for (const auto& [path, what, secret] : {std::tuple{paths.opr, "The hub's certificate", false},
                                           {paths.key, "The hub's private key", true},
                                           {paths.issuer1, "The issuer (CA) certificate", false},
                                           {paths.issuer2, "The second issuer certificate", false}}) {
    const std::optional<FileAccessAdvice> denied = AdviseOnReadDenial(path, secret);
    if (!denied) continue;
    // The hub serves with the other issuer file, and trusts its CAs alone.
    if (path == unreadIssuer) {
      const std::string& other = path == paths.issuer1 ? paths.issuer2 : paths.issuer1;
      unread = Finding{CheckState::warn,
                       denied->Cause(what, path) + ", so the hub trusts the CAs in " + other +
                           " alone: a device whose CA only this file holds is refused.",
                       denied->fix + ", and restart the hub, which reads the issuer files again when it starts."};
      continue;
    }
    return {CheckState::fail, denied->Cause(what, path) + ", so the hub cannot set up BACnet/SC.",
            denied->fix + ". The hub tries again every 5 seconds."};
  }

  if (missing.empty() && unread) return *unread;
  if (missing.empty()) {
    return {CheckState::pass,
            "The hub's certificate, its private key and the issuer (CA) certificate are in " + paths.folder + "."};
  }
  if (older) {
    return {
        CheckState::fail, "Missing from " + paths.folder + ": " + missing + ".",
        std::string("The folder uses the ") + CertLayout::KindName(paths) +
            ": put the missing files in place under those names, and the hub takes them up (Vornholt-BACnet-SC-Hub " +
            ToolArguments(hubOptions, "--migrate-certs") +
            " then moves the files to the current names); or move them all away and make a new request with "
            "Vornholt-BACnet-SC-Hub " +
            ToolArguments(hubOptions, "--generate-csr") + ".",
        RequestStep("Get the hub's certificate signed")};
  }
  const std::string install = "install its response " + InstallResponseWays(hubOptions) + ".";
  return {CheckState::fail, "Missing from " + paths.folder + ": " + missing + ".",
          FileHasContent(paths.key)
              ? "Send the hub's request (hub-cari-request.zip) to your Certificate Authority and " + install
              : "Run Vornholt-BACnet-SC-Hub " + ToolArguments(hubOptions, "--generate-csr") +
                    ", have your Certificate Authority sign the request (hub-cari-request.zip) and " + install,
          RequestStep("Get the hub's certificate signed")};
}

// OpenSSL judges a certificate's dates only after its issuer and signature, so a chain refused for a date alone is
// otherwise sound. The dates are the expiry check's: one cause fails one check.
bool OnlyDatesFail(const CertificateCheck& certificates) {
  using enum CertStore::RefusalCause;
  const bool outOfDate = std::ranges::any_of(
      certificates.expiries, [](const CertificateExpiry& each) { return each.daysLeft < 0 || each.notYetValid; });
  return outOfDate &&
         (certificates.cause == expired || certificates.cause == notYetValid || certificates.cause == caOutOfDates);
}

std::string AbsolutePathWord(const std::string& path);

std::string Shown(const HubSnapshot& hub, const std::string& path) {
  return CertLayout::DisplayPath(hub.certPaths.folder, path);
}

// After the steps to a request with other names: the new key is the hub's, its request waits for signing, and the
// certificate in use is for the key before it, which the running hub keeps until the response is installed.
Finding NewKeyWaits(const HubSnapshot& hub) {
  const CertLayout::HubCertPaths& paths = hub.certPaths;
  const std::string files = Shown(hub, paths.csr) + " and " + CertTool::kRequestZipName;
  const bool canUndo = PathExists(paths.key + ".old");
  const std::string sign = "Have your CA sign " + std::string(CertTool::kRequestZipName) +
                           " and install its response (Hub certificate, steps 2 to 4)";
  if (hub.listening) {
    return {CheckState::warn,
            "A new key and its request wait for signing: " + files + " are for the new key in " +
                Shown(hub, paths.key) + ", and the certificate in " + Shown(hub, paths.opr) +
                " for the key before it. The running hub keeps using that certificate until the CA's response is "
                "installed.",
            sign +
                ". Do not restart the hub before then: a restart leaves BACnet/SC off, since the installed "
                "certificate is not for the new key" +
                (canUndo ? " (moving the two .old files back undoes this)." : "."),
            RequestStep("Get the new request signed")};
  }
  return {CheckState::fail,
          "The certificate in " + Shown(hub, paths.opr) + " is not for the hub's key in " + Shown(hub, paths.key) +
              ", a new key whose request waits for signing (" + files + "), so the hub cannot set up BACnet/SC.",
          sign + (canUndo ? ", or move the two .old files back and restart the hub to use the old certificate again."
                          : "."),
          RequestStep("Get the new request signed")};
}

Finding CheckChain(const HubSnapshot& hub, const CertificateCheck& certificates) {
  if (AnyHubFileDenied(hub.certPaths)) {
    return {CheckState::fail, "Not checked: the hub may not read its files (see above).", "", {}, "certificates"};
  }
  if (!FileHasContent(hub.certPaths.opr) || !HasIssuerFile(hub.certPaths)) {
    // The installed-files check tests these two files too, so it has failed already.
    return {CheckState::fail, "Not checked: the certificates are not installed.", "Install them first (see above).",
            ImportStep(), "certificates"};
  }
  if (hub.stagedChanges) {
    return {CheckState::warn, "A certificate change made over BACnet is staged; it is checked when it is activated.",
            "Send ReinitializeDevice ACTIVATE_CHANGES to apply it. The hub drops it after an hour without activity, "
            "or at a restart."};
  }
  if (!certificates.chainOk && !certificates.keyLocked.empty()) {
    return {CheckState::fail, Capitalised(certificates.keyLocked) + ", so the hub cannot use its certificate.",
            kLockedHubKeyFix};
  }
  if (!certificates.chainOk && OnlyDatesFail(certificates)) {
    return {CheckState::pass,
            "The hub's certificate matches its private key and is signed by the installed issuer; its dates are "
            "judged below."};
  }
  // The CA signed this hub's request: only the order of the file is wrong.
  if (!certificates.chainOk && certificates.hubCertificatePlace > 1) {
    const std::string file = Shown(hub, hub.certPaths.opr);
    return {CheckState::fail,
            Format("Problem: %s holds the hub's certificate as certificate %zu of the file, after %s, and TLS sends "
                   "the first one as the hub's, so the hub cannot set up BACnet/SC.",
                   file.c_str(), certificates.hubCertificatePlace, Quoted(certificates.firstInHubFile).c_str()),
            "Put the hub's certificate first in " + file +
                ", and the CA certificates after it; installing the CA's response again on the Hub certificate page "
                "puts them in that order. The hub's certificate itself can stay as it is.",
            HubStep()};
  }
  if (!certificates.chainOk && certificates.certificateForAnotherKey) {
    if (certificates.requestForKey) return NewKeyWaits(hub);
    return {CheckState::fail,
            "Problem: the certificate in " + Shown(hub, hub.certPaths.opr) + " is not for the hub's key in " +
                Shown(hub, hub.certPaths.key) + ".",
            "Install a certificate your CA issued for this hub's request (" + Shown(hub, hub.certPaths.csr) + ", in " +
                CertTool::kRequestZipName + "), with that CA's certificate.",
            HubStep()};
  }
  // An issuer file that holds no certificate is the file's fault, not the hub's certificate's: the CA is not needed.
  for (const auto& [file, path] :
       {std::pair{CertStore::kIssuer1File, hub.certPaths.issuer1}, {CertStore::kIssuer2File, hub.certPaths.issuer2}}) {
    if (certificates.chainOk || certificates.unusableIssuerFile != file) continue;
    const std::string signer = certificates.hubIssuer.empty() ? "" : " (" + Quoted(certificates.hubIssuer) + ")";
    return {CheckState::fail, "Problem: " + certificates.problem + ".",
            "Put the certificate of the CA that signed the hub's certificate" + signer + " in " + Shown(hub, path) +
                ", in PEM, as it came in the CA's response (cert1/issuer/iss-1.pem), or remove the file if the other "
                "issuer file holds it. The hub takes it up at its next start."};
  }
  // The hub's certificate is for its key, so the CA has done its part: the folder lacks the CA that signed it, as when
  // an issuing CA is neither after the hub's certificate nor an issuer.
  if (!certificates.chainOk && certificates.cause == CertStore::RefusalCause::notFromTrustedCa) {
    const std::string signer = certificates.hubIssuer.empty() ? "" : " (" + Quoted(certificates.hubIssuer) + ")";
    return {CheckState::fail, "Problem: " + certificates.problem + ".",
            "Put the certificate of the CA that signed the hub's certificate" + signer + " in " +
                Shown(hub, hub.certPaths.issuer1) + ", or, for an issuing CA below the root in " +
                Shown(hub, hub.certPaths.issuer1) + ", after the hub's certificate in " +
                Shown(hub, hub.certPaths.opr) +
                " (the manual, \"A CA with a root and an issuing CA\", in section 3); installing the CA's response "
                "again on the Hub certificate page does the same. The hub's certificate itself can stay as it is.",
            HubStep()};
  }
  // Here too the CA has done its part: a CA between the last one in the hub's file and the issuers is left out.
  if (!certificates.chainOk && certificates.cause == CertStore::RefusalCause::chainEndsUntrusted) {
    return {CheckState::fail, "Problem: " + certificates.problem + ".",
            "Put the certificate of the CA that signed the last CA certificate after the hub's (both named above) "
            "after that one in " +
                Shown(hub, hub.certPaths.opr) + ", or, where it is the root, in " + Shown(hub, hub.certPaths.issuer1) +
                " (the manual, \"A CA with a root and an issuing CA\", in section 3); installing the CA's response "
                "again on the Hub certificate page does the same. The certificates in the files can stay as they are.",
            HubStep()};
  }
  // The files are sound, but OpenSSL's security level holds a digest or a key of them too weak: what the CA must do is
  // in the problem.
  if (!certificates.chainOk && certificates.cause == CertStore::RefusalCause::tooWeak) {
    return {CheckState::fail, "Problem: " + certificates.problem + ".",
            "Then install the CA's new response on the Hub certificate page; until then TLS refuses these files.",
            HubStep()};
  }
  if (!certificates.chainOk) {
    return {CheckState::fail, "Problem: " + certificates.problem + ".",
            "Install a certificate your CA issued for this hub's request, with that CA's certificate.", HubStep()};
  }
  if (!certificates.unusableIssuer.empty()) {
    const CertLayout::HubCertPaths& paths = hub.certPaths;
    const std::string& bad = certificates.unusableIssuer;
    const std::string& good = bad == paths.issuer1 ? paths.issuer2 : paths.issuer1;
    return {CheckState::warn,
            "The hub's certificate matches its private key and is signed by the issuer in " + Shown(hub, good) + ". " +
                Shown(hub, bad) + " holds no certificate that the hub can use (" + certificates.unusableIssuerReason +
                "), so the hub trusts the CA in " + Shown(hub, good) + " alone.",
            "Put the CA's certificate in " + Shown(hub, bad) + " (with one CA, both files hold the same one: cp " +
                AbsolutePathWord(good) + " " + AbsolutePathWord(bad) +
                "), or remove the file. Until then the hub refuses a certificate change made over BACnet."};
  }
  return {CheckState::pass, "The hub's certificate matches its private key and is signed by the installed issuer."};
}

Finding CheckExpiry(const std::vector<CertificateExpiry>& expiries, const std::string& missingCause,
                    std::chrono::system_clock::time_point now, bool clockLooksRight) {
  if (expiries.empty()) {
    return {CheckState::warn, "Not checked: no certificate is installed.", "Install the hub's certificate.",
            ImportStep(), missingCause};
  }
  if (const auto early = std::ranges::find_if(expiries, &CertificateExpiry::notYetValid); early != expiries.end()) {
    if (!clockLooksRight) {
      return {CheckState::fail,
              "The " + early->name + " is not valid yet. This computer's clock may be behind: it says it is " +
                  WhenText(now) + ".",
              "Check the date and time on this computer."};
    }
    // By a clock that looks right, the CA dated the certificate ahead.
    const bool hubs = early->name == kHubCertificateName;
    return {CheckState::fail,
            "The " + early->name + " is not valid until " + early->validFrom +
                ": its CA dated it ahead, and the hub uses it only from then on.",
            hubs ? "Wait until then, or have the CA sign the hub's request again, dated from today, and install its "
                   "response."
                 : "Wait until then, or have the CA make its own certificate again, dated from today, and install "
                   "the response that holds it.",
            hubs ? RequestStep("Get the hub's certificate signed again") : ImportStep()};
  }

  const CertificateExpiry& soonest = *std::ranges::min_element(expiries, {}, &CertificateExpiry::daysLeft);
  const char* name = soonest.name.c_str();
  const char* date = soonest.expiresOn.c_str();
  const int days = soonest.daysLeft;
  const Link renew = RequestStep("Renew the hub's certificate");
  // An issuer's certificate is the CA's own, which the CA renews; the hub then installs the renewed one.
  const bool issuer = soonest.name != kHubCertificateName;
  if (days < 0 && issuer) {
    return {CheckState::fail, Format("The %s expired on %s, so the hub refuses every device of that CA.", name, date),
            "Have the CA renew its own certificate (for the same key, with a later end date), and install its "
            "response with the renewed one.",
            ImportStep()};
  }
  if (days < 0) {
    return {CheckState::fail, Format("The %s expired on %s.", name, date),
            "Get a new certificate from your Certificate Authority.", renew};
  }
  if (days <= kExpiryWarningDays) {
    return {CheckState::warn, Format("The %s expires on %s (in %d %s).", name, date, days, days == 1 ? "day" : "days"),
            issuer ? "Have the CA renew its own certificate before then." : "Renew it before then.",
            issuer ? ImportStep() : renew};
  }
  return {CheckState::pass, Format("The first to expire is the %s, on %s (in %d days).", name, date, days)};
}

bool OutOfDates(const CertificateExpiry& expiry) { return expiry.daysLeft < 0 || expiry.notYetValid; }

// The CAs of the issuer files whose devices the revocation-list file keeps out, as OpenSSL judges it.
std::vector<const CertStore::IssuerLists*> RefusedByLists(const HubSnapshot& hub,
                                                          const CertificateCheck& certificates) {
  std::vector<const CertStore::IssuerLists*> refused;
  if (!hub.revocation.present) return refused;
  for (const CertStore::IssuerLists& issuer : certificates.revocation.issuers) {
    if (issuer.KeepsOut(hub.now)) refused.push_back(&issuer);
  }
  return refused;
}

// Without issuer certificates to match the lists to, a list that ran out is all that can be told.
bool AnyListExpired(const HubSnapshot& hub) {
  const CertStore::RevocationListDates* soonest = hub.revocation.Soonest();
  return soonest && *soonest->nextUpdate <= hub.now;
}

// The devices that a row below this one says the hub refuses, or that refuse the hub, so that this one promises
// nothing that those rows refute.
std::string RefusedDevices(const HubSnapshot& hub, const CertificateCheck& certificates, bool unnamed) {
  std::vector<std::string> refused;
  const auto add = [&refused](std::string text) {
    if (std::ranges::find(refused, text) == refused.end()) refused.push_back(std::move(text));
  };
  for (const CertificateExpiry& expiry : certificates.expiries) {
    if (!OutOfDates(expiry)) continue;
    add(expiry.name == kHubCertificateName ? "those that check the dates of the hub's certificate"
                                           : "those of a CA whose certificate is out of its dates");
  }
  if (unnamed) add("those that check the hub's name, which its certificate does not hold");
  if (RevocationRefuses(hub, certificates)) add("those of a CA that the revocation list keeps out");
  if (hub.stats.openConnections >= hub.connectionsMax) add("new ones while all its connections are in use");
  if (refused.empty()) return {};
  std::string text = ", except ";
  for (size_t index = 0; index < refused.size(); ++index) {
    text += (index == 0 ? "" : index + 1 == refused.size() ? ", and " : ", ") + refused[index];
  }
  return text + " (see below)";
}

// A hub that listens may still admit no device: the failed check that says so, and why.
struct Lockout {
  std::string cause;  // the item's id, when one item holds the whole cause
  // The items that tell it, quoted: "Certificates not expiring soon"; empty while devices can connect.
  std::string names;
  std::string reason;
};

// Without issuer certificates to match the lists to, only a file whose every list ran out is known to keep all out.
bool EveryListExpired(const HubSnapshot& hub) {
  const std::vector<CertStore::RevocationListDates>& lists = hub.revocation.lists;
  return !lists.empty() && std::ranges::all_of(lists, [&hub](const CertStore::RevocationListDates& list) {
    return list.nextUpdate && *list.nextUpdate <= hub.now;
  });
}

// The revocation list of the CA whose certificate is in an issuer file, as OpenSSL matches them; null when it is not
// known.
const CertStore::IssuerLists* ListsOf(const CertificateCheck& certificates, const CertificateExpiry& issuer) {
  const std::vector<CertStore::IssuerLists>& known = certificates.revocation.issuers;
  const auto lists = std::ranges::find(known, issuer.subject, &CertStore::IssuerLists::issuer);
  return lists == known.end() ? nullptr : &*lists;
}

// Each CA that the hub trusts lets its devices in only while its certificate is in its dates and, with a
// revocation-list file, a current list of its own and of each CA above it is in it: one CA may be kept out by the
// one, another by the other.
Lockout EveryIssuerKeptOut(const HubSnapshot& hub, const CertificateCheck& certificates) {
  bool byDates = false;
  bool byLists = false;
  bool anyIssuer = false;
  for (const CertificateExpiry& expiry : certificates.expiries) {
    if (expiry.name == kHubCertificateName) continue;
    anyIssuer = true;
    // A CA's devices are kept out by its own list and by that of every CA above it up to the one that the hub trusts.
    const CertStore::IssuerLists* lists = hub.revocation.present ? ListsOf(certificates, expiry) : nullptr;
    const bool listed = lists && certificates.revocation.KeptOutBy(*lists, hub.now);
    if (!OutOfDates(expiry) && !listed) return {};
    (OutOfDates(expiry) ? byDates : byLists) = true;
  }
  if (!anyIssuer) return {};
  constexpr char kExpiry[] = "\"Certificates not expiring soon\"";
  constexpr char kRevocation[] = "\"Revocation lists current\"";
  if (!byLists) {
    return {"expiry", kExpiry,
            "the certificate of every CA that the hub trusts is out of its dates, so it refuses every device"};
  }
  if (!byDates) {
    return {"revocation", kRevocation, "the revocation list keeps out the devices of every CA that the hub trusts"};
  }
  // Neither row alone tells why no device gets in, so the listener row stands for its own cause.
  return {"", std::string(kExpiry) + " and " + kRevocation,
          "every CA that the hub trusts is kept out, one by its certificate's dates, another by the revocation list, "
          "so it refuses every device"};
}

Lockout LockoutOf(const HubSnapshot& hub, const CertificateCheck& certificates, const std::vector<CheckItem>& items,
                  const std::optional<CheckItem>& revocation) {
  const auto failed = [&items](const char* id) {
    const auto item = std::ranges::find(items, id, &CheckItem::id);
    return item != items.end() && item->state == CheckState::fail && item->followsFrom.empty();
  };
  if (failed("chain")) {
    return {"chain", "\"Certificate chain valid\"",
            "the certificate chain does not verify, so devices refuse the hub's certificate or the hub refuses "
            "theirs"};
  }
  const bool hubOutOfDates = std::ranges::any_of(certificates.expiries, [](const CertificateExpiry& each) {
    return each.name == kHubCertificateName && OutOfDates(each);
  });
  if (failed("expiry") && hubOutOfDates) {
    return {"expiry", "\"Certificates not expiring soon\"",
            "devices refuse the hub's certificate, which is out of its dates"};
  }
  // A device checks the dates of every certificate up to the CA it trusts, so the CA that signed the hub's
  // certificate keeps every device away while its own is out of its dates, whichever CA signed the device's.
  const auto hubCa = std::ranges::find_if(certificates.expiries, [&certificates](const CertificateExpiry& each) {
    return each.name != kHubCertificateName && !certificates.hubIssuer.empty() &&
           each.subject == certificates.hubIssuer;
  });
  if (failed("expiry") && hubCa != certificates.expiries.end() && OutOfDates(*hubCa)) {
    return {"expiry", "\"Certificates not expiring soon\"",
            "devices refuse the hub's certificate, since the certificate of the CA that signed it (the " + hubCa->name +
                ") is out of its dates"};
  }
  if (Lockout lockout = EveryIssuerKeptOut(hub, certificates); !lockout.names.empty()) return lockout;
  if (revocation && revocation->state == CheckState::fail && certificates.revocation.issuers.empty() &&
      EveryListExpired(hub)) {
    return {"revocation", "\"Revocation lists current\"", "every revocation list in the file has run out"};
  }
  return {};
}

constexpr char kServedFilesName[] = "Certificate files in use";

// The files that TLS was set up from are the folder's no longer: they were replaced by hand, which the hub takes up
// only at its next start or when the revocation list changes. A new key that waits for signing says so itself.
bool ServesOtherFiles(const HubSnapshot& hub, const CertificateCheck& certificates) {
  return hub.listening && !hub.servedFilesDigest.empty() && certificates.filesDigest != hub.servedFilesDigest &&
         !(certificates.certificateForAnotherKey && certificates.requestForKey);
}

std::string ServedFilesDetail(const HubSnapshot& hub) {
  return "The hub's certificate files in " + hub.certPaths.folder +
         " changed after BACnet/SC set up its TLS from them (" + WhenText(hub.servedSince) +
         "): it still serves the certificate and key and trusts the issuers that it read then, and reads the new "
         "files at its next start, or when the revocation list changes.";
}

Finding CheckServedFiles(const HubSnapshot& hub) {
  return {CheckState::warn, ServedFilesDetail(hub) + " The other checks judge the files as they are now.",
          "Where the other checks pass, restart the hub to use the new files; where they do not, mend what they "
          "find, or put back the files that were there, before the hub restarts. A response installed on the Hub "
          "certificate page is used at once, without a restart."};
}

}  // namespace

std::string ServedFilesText(const HubSnapshot& hub, const CertificateCheck& certificates) {
  return ServesOtherFiles(hub, certificates) ? ServedFilesDetail(hub) : std::string();
}

namespace {

// `certificateCause` is the failed certificate item that keeps TLS from being set up, if there is one. `unnamed`: the
// certificate does not name the address devices are told to dial. `servesOther`: TLS runs on files that are no longer
// the folder's, which the checks of the certificates cannot see.
Finding CheckListening(const HubSnapshot& hub, const CertificateCheck& certificates,
                       const std::string& certificateCause, const Lockout& lockout, bool unnamed, bool servesOther) {
  if (hub.listening && !lockout.names.empty() && servesOther) {
    return {CheckState::warn,
            "The hub function listens on " + hub.listenUri + " with the certificate files that it read at " +
                WhenText(hub.servedSince) + ". With the files as they are now, no device could connect after a " +
                "restart: " + lockout.reason + " (see " + lockout.names + ").",
            "Mend that check, or put back the files that the hub read, before it restarts (see \"" +
                std::string(kServedFilesName) + "\").",
            {},
            lockout.cause.empty() ? std::string("served") : lockout.cause};
  }
  if (hub.listening && !lockout.names.empty()) {
    return {CheckState::fail,
            "The hub function listens on " + hub.listenUri + ", but no device can connect: " + lockout.reason +
                " (see " + lockout.names + ").",
            "Fix that check; devices can connect once it passes.",
            {},
            lockout.cause};
  }
  if (hub.listening) {
    return {CheckState::pass,
            "Devices can connect to " + hub.hubUri + RefusedDevices(hub, certificates, unnamed) + "."};
  }
  if (const ScListenFailure& failure = hub.listenFailure; failure.cause == ScListenFailure::Cause::port) {
    return {CheckState::fail,
            "The hub function is not listening: " + failure.text +
                ", so no device can connect and the hub is unreachable over BACnet.",
            failure.socketError == EADDRINUSE
                ? "Stop the program that uses the port, or set another sc-port in the hub's config file (or "
                  "--sc-port) and restart the hub. The hub retries every 5 seconds."
            : failure.fix.empty()
                ? "Set another sc-port in the hub's config file (or --sc-port) and restart the hub. The hub retries "
                  "every 5 seconds."
                : failure.fix + ". The hub retries every 5 seconds."};
  }
  if (const ScListenFailure& failure = hub.listenFailure; failure.cause == ScListenFailure::Cause::unfinishedChange) {
    return {CheckState::fail,
            "The hub function is not listening: " + failure.text +
                ". Until that change is finished no device can connect and the hub is unreachable over BACnet.",
            "Make sure the hub can write to its certificate folder (disk space, permissions, a file held open by "
            "another program). The hub tries again every 5 seconds."};
  }
  constexpr char kNotListening[] =
      "The hub function is not listening, so no device can connect and the hub is unreachable over BACnet.";
  // The password is found once, at the start: the retries cannot unlock the key, and no certificate needs to change.
  if (hub.listenFailure.cause == ScListenFailure::Cause::keyPassword) {
    return {CheckState::fail,
            kNotListening,
            std::string(kLockedHubKeyFix) + " Retrying cannot unlock the key, and no certificate needs to change.",
            {},
            certificateCause};
  }
  // Neither cause is the hub's certificate, which the Hub certificate steps would have the integrator replace.
  if (certificateCause == "revocation") {
    return {CheckState::fail,
            kNotListening,
            "Fix the revocation-list file in the certificate folder (see \"Revocation lists current\" below); the hub "
            "retries every 5 seconds.",
            {},
            certificateCause};
  }
  if (AnyHubFileDenied(hub.certPaths)) {
    return {CheckState::fail,
            kNotListening,
            "Let the hub read its files (see \"Certificates installed\" above); the hub retries every 5 seconds.",
            {},
            certificateCause};
  }
  return {CheckState::fail, kNotListening,
          "Fix the certificate checks above; the hub retries every 5 seconds. The console log says why.", HubStep(),
          certificateCause};
}

// A path as a word of a shell command that works from any folder.
std::string AbsolutePathWord(const std::string& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  return ShellWord(error ? path : absolute.lexically_normal().string());
}

// --generate-csr keeps a key and a request that are there, so a request with other names needs a new key. Moving the
// old pair aside does not disturb a hub that listens, which keeps the certificate it loaded until the new one is in.
std::string NewRequestSteps(const HubSnapshot& hub) {
  const std::string key = AbsolutePathWord(hub.certPaths.key);
  const std::string request = AbsolutePathWord(hub.certPaths.csr);
  return "That needs a new key and request, since Vornholt-BACnet-SC-Hub " +
         ToolArguments(hub.hubOptions, "--generate-csr") + " keeps the ones that are there. Move those aside (mv " +
         key + " " + AbsolutePathWord(hub.certPaths.key + ".old") + "; mv " + request + " " +
         AbsolutePathWord(hub.certPaths.csr + ".old") + "), run Vornholt-BACnet-SC-Hub " +
         ToolArguments(hub.hubOptions, "--generate-csr") + " --cert-hub-uri " + ShellWord(hub.hubUri) +
         ", have your CA sign the new request and install its response (Hub certificate, steps 2 to 4). " +
         (hub.listening ? "Until then the hub goes on with its current certificate, but a restart would leave "
                          "BACnet/SC off: that certificate is not for the new key (moving the two .old files back "
                          "undoes this)."
                        // A hub that does not listen now has no connections to keep, and the moved key keeps it from
                        // listening with the current certificate once the cause above is mended.
                        : "Until then the hub cannot listen with its current certificate, which is not for the new "
                          "key (moving the two .old files back undoes this).");
}

// Once the steps above are taken, the request names the address: taking them again would move the key of the
// certificate in use out of reach.
bool RequestNames(const std::string& requestPath, const std::string& host) {
  const OpenSsl::RequestPtr request = CertStore::ParseRequest(ReadWholeFile(requestPath));
  if (!request) return false;
  const CertificateNames names = NamesOf(request.get());
  return names.hasSubjectAltName && names.Name(host);
}

// A device that checks the hub's name, as it should, fails TLS on an address that the certificate does not name.
std::optional<Finding> CheckDialledAddress(const HubSnapshot& hub, const CertificateNames& names) {
  const std::string host = UnnamedDialledHost(hub.hubUri, names);
  if (host.empty()) return std::nullopt;
  // A certificate that names another address of this computer needs no change: the hub names that one.
  if (const std::string named = AdapterAddressNamed(names, hub.adapters); !named.empty()) {
    std::string namedUri = hub.hubUri;
    namedUri.replace(namedUri.find(host), host.size(), named);
    return Finding{CheckState::warn, UnnamedDialledHostText(hub.hubUri, names, "the hub's certificate"),
                   "The certificate names " + named + ", an address of this computer: set ip-address = " + named +
                       " in the hub's config file (or --ip-address " + named +
                       ") and restart the hub, and devices are told to dial " + namedUri +
                       ". Or have devices dial another name that the certificate holds."};
  }
  const std::string toDo =
      RequestNames(hub.certPaths.csr, host)
          ? "The hub's request (" + CertLayout::DisplayPath(hub.certPaths.folder, hub.certPaths.csr) + ") names " +
                host + ": have your CA sign it with the names it asks for, and install its response " +
                "(Hub certificate, steps 2 to 4)."
          : NewRequestSteps(hub);
  return Finding{
      CheckState::warn, UnnamedDialledHostText(hub.hubUri, names, "the hub's certificate"),
      "Have devices dial a name that the certificate holds, or get a certificate that names " + host + ". " + toDo,
      HubStep()};
}

Finding RefusedCas(const HubSnapshot& hub, const CertificateCheck& certificates,
                   const std::vector<const CertStore::IssuerLists*>& refused) {
  std::string detail;
  std::string fix;
  for (const CertStore::IssuerLists* issuer : refused) {
    detail += (detail.empty() ? "" : " ") +
              Capitalised(CertStore::ListRefusalText(*issuer, hub.now, certificates.revocation.otherIssuers)) + ".";
    const std::string next = CertStore::ListRefusalFix(*issuer, hub.now, hub.certPaths.issuerCrl);
    if (fix.find(next) == std::string::npos) fix += (fix.empty() ? "" : " ") + next;
  }
  return {CheckState::fail, detail, fix};
}

// Past a list's next update OpenSSL refuses every certificate of its CA, so the hub admits none of those devices.
Finding CheckRevocation(const HubSnapshot& hub, const CertificateCheck& certificates) {
  const CertStore::RevocationFile& file = hub.revocation;
  const std::string& path = hub.certPaths.issuerCrl;
  if (const std::optional<FileAccessAdvice> denied = AdviseOnReadDenial(path, /*secret=*/false);
      file.lists.empty() && denied) {
    return {CheckState::fail,
            Capitalised(denied->Cause("the revocation-list file", path)) + ", so the hub function does not listen.",
            denied->fix + ". The hub takes it up within 5 seconds."};
  }
  if (file.lists.empty()) {
    return {CheckState::fail,
            path + " holds no CRL (PEM or DER)" + (file.instead.empty() ? "" : ": " + file.instead) +
                ", so the hub function does not listen.",
            "Copy your Certificate Authority's revocation list there, in PEM or DER form, or remove the file."};
  }
  if (const auto refused = RefusedByLists(hub, certificates); !refused.empty()) {
    return RefusedCas(hub, certificates, refused);
  }

  // The lists that the hub checks against: those of the CAs it trusts, once they are known.
  const CertStore::IssuerRevocation& trusted = certificates.revocation;
  const size_t used = trusted.issuers.empty() ? file.lists.size() : trusted.issuers.size();
  std::optional<CertStore::RevocationListDates> soonest;
  if (trusted.issuers.empty()) {
    if (const CertStore::RevocationListDates* first = file.Soonest()) soonest = *first;
  }
  for (const CertStore::IssuerLists& issuer : trusted.issuers) {
    const CertStore::ListDates* list = issuer.Judged(hub.now);
    if (list->nextUpdate && (!soonest || *list->nextUpdate < *soonest->nextUpdate)) {
      soonest = CertStore::RevocationListDates{issuer.issuer, list->nextUpdate};
    }
  }
  const std::string unused =
      trusted.otherIssuers.empty()
          ? std::string()
          : " The file also holds lists from " + CertStore::QuotedNameList(trusted.otherIssuers) +
                ", of which the hub holds no CA certificate: they count only for a device that sends that CA in its "
                "chain, below a CA that the hub trusts.";

  const std::string count =
      std::to_string(used) + (used == 1 ? " revocation list is in use" : " revocation lists are in use");
  if (!soonest) return {CheckState::pass, count + ", with no next-update date." + unused};

  const std::string list = "The revocation list from \"" + soonest->issuer + "\"";
  const std::string when = WhenText(*soonest->nextUpdate);
  if (*soonest->nextUpdate <= hub.now) {
    return {CheckState::fail,
            list + " was due for its next update on " + when +
                ": the hub refuses every device of that CA that connects. Devices already connected stay connected "
                "until they reconnect.",
            "Copy your Certificate Authority's current list over " + path +
                ", or remove the file to stop checking revocation. The hub takes it up within 5 seconds."};
  }
  if (*soonest->nextUpdate - hub.now < kRevocationWarningTime) {
    return {CheckState::warn,
            list + " is due for its next update on " + when +
                ", within a day: from then on the hub refuses every device of that CA that connects." + unused,
            "Copy your Certificate Authority's next list over " + path +
                " before then. The hub takes it up within 5 seconds."};
  }
  const char* which = used == 1 ? "; it is due" : "; the one that runs out first is due";
  return {CheckState::pass, count + which + " for its next update on " + when + "." + unused};
}

Finding CheckConnections(const HubSnapshot& hub) {
  const std::string inUse = std::to_string(hub.stats.openConnections) + " of " + std::to_string(hub.connectionsMax) +
                            " BACnet/SC connections in use";
  if (hub.stats.openConnections < hub.connectionsMax) return {CheckState::pass, inUse + "."};
  return {CheckState::warn, inUse + ": the hub refuses another device.",
          "Raise sc-max-hub-connections, or disconnect a device."};
}

Finding CheckClock(const HubSnapshot& hub) {
  const std::time_t now = std::chrono::system_clock::to_time_t(hub.now);
  const std::string reading = "This computer says it is " + DateTimeText(now, /*withSeconds=*/false);
  switch (ReadClock(now, hub.identity.buildDate)) {
    case ClockReading::beforeBuild:
      return {CheckState::fail,
              reading + ", before this software was built (" + DateText(hub.identity.buildDate) +
                  "). Certificates are checked against this clock.",
              "Set the date and time (and keep it synchronised, e.g. with NTP)."};
    case ClockReading::farAhead:
      return {CheckState::warn, reading + ".", "Check the date and time."};
    case ClockReading::plausible:
      break;
  }
  return {CheckState::pass, reading + "."};
}

Finding KeyLogWarning(const std::string& path) {
  return {CheckState::warn,
          "Session secrets of every BACnet/SC connection are being written to " + path +
              ": anyone with that file and a packet capture can read the traffic.",
          "Restart the hub without --sc-keylog-file when you have finished debugging, and delete the file."};
}

// The prompt got this run going; the next start, and a service, which has no terminal, go by the setting alone.
Finding KeyPasswordSettingWarning(const HubSnapshot& hub) {
  return {CheckState::warn,
          "sc-key-password in the hub's config file does not unlock its private key (" +
              CertLayout::DisplayPath(hub.certPaths.folder, hub.certPaths.key) +
              "): this run goes on with the password typed when the hub started, but at its next start, and as a "
              "service, which has no terminal to ask on, BACnet/SC would not start.",
          "Correct sc-key-password in the hub's config file to the key's password before the hub next starts."};
}

Finding CheckDccPassword(const HubSnapshot& hub) {
  if (hub.dccPasswordSet) {
    return {CheckState::pass,
            "dcc-password is set: DeviceCommunicationControl and ReinitializeDevice (which activates certificate "
            "changes made over BACnet) need it."};
  }
  return {CheckState::warn,
          "No dcc-password: any device connected to the hub can change the hub's certificates and trusted issuers "
          "over BACnet (for example make it trust a CA of its own), and stop the hub's own device from starting "
          "messages with DeviceCommunicationControl.",
          "Set dcc-password in the hub's config file and restart the hub. See the manual (manual.pdf, installed with "
          "the hub), section 9 \"Security\", \"The BACnet password\"."};
}

Finding CheckUpdate(const UpdateStatus& update, const std::string& currentVersion) {
  if (update.state == UpdateState::upToDate) {
    return {CheckState::pass, "Version " + currentVersion + " is the latest (checked " + update.checkedAt + ")."};
  }
  return {CheckState::warn, "Version " + update.latestVersion + " is available; this hub runs " + currentVersion + ".",
          "Download and install it when it suits you. The hub never updates itself.",
          Link{update.downloadUrl, "Download " + update.latestVersion}};
}

}  // namespace

const char* CheckStateName(CheckState state) {
  if (state == CheckState::pass) return "pass";
  return state == CheckState::warn ? "warn" : "fail";
}

const char* CheckStateWord(CheckState state) {
  if (state == CheckState::pass) return "Pass";
  return state == CheckState::warn ? "Warning" : "Fail";
}

// Lists saved beside the file, under the name that the CA gave them: the hub reads none of them.
Finding WithUnreadLists(const HubSnapshot& hub, Finding finding) {
  const std::vector<CertStore::UnreadRevocationList>& unread = hub.unreadRevocationLists;
  if (unread.empty()) return finding;
  const std::string& path = hub.certPaths.issuerCrl;
  std::string detail;
  std::string fix;
  for (const CertStore::UnreadRevocationList& list : unread) {
    detail += (detail.empty() ? "" : " ") + list.Text(path) + ".";
    fix += (fix.empty() ? "" : " ") + list.Fix(path, hub.revocation.present);
  }
  if (!hub.revocation.present) {
    return {CheckState::fail, detail + " So the hub does not check revocation: a revoked device still joins.", fix};
  }
  finding.detail += " " + detail;
  finding.fix += (finding.fix.empty() ? "" : " ") + fix;
  if (finding.state == CheckState::pass) finding.state = CheckState::warn;
  return finding;
}

CheckItem RevocationItem(const HubSnapshot& hub, const CertificateCheck& certificates) {
  const Finding finding = hub.revocation.present ? CheckRevocation(hub, certificates) : Finding{CheckState::pass, ""};
  return MakeCheckItem("revocation", "Revocation lists current", WithUnreadLists(hub, finding));
}

bool CountsOnItsOwn(const CheckItem& item) { return item.state == CheckState::pass || item.followsFrom.empty(); }

bool RevocationRefuses(const HubSnapshot& hub, const CertificateCheck& certificates) {
  if (!hub.revocation.present) return false;
  if (certificates.revocation.issuers.empty()) return AnyListExpired(hub);
  return !RefusedByLists(hub, certificates).empty();
}

// The listener row fails whenever no device can connect, and names the row of the cause where another row has it.
const CheckItem* LockoutCause(const std::vector<CheckItem>& items) {
  const auto listening = std::ranges::find(items, "listening", &CheckItem::id);
  if (listening == items.end() || listening->state != CheckState::fail) return nullptr;
  const auto cause = std::ranges::find(items, listening->followsFrom, &CheckItem::id);
  return listening->followsFrom.empty() || cause == items.end() ? &*listening : &*cause;
}

std::vector<CheckItem> HealthChecklist(const HubSnapshot& hub, const CertificateCheck& certificates) {
  std::vector<CheckItem> items;
  // First, as it tells how to read the checks of the files that follow it.
  if (ServesOtherFiles(hub, certificates)) {
    items.push_back(MakeCheckItem("served", kServedFilesName, CheckServedFiles(hub)));
  }
  items.insert(items.end(),
               {MakeCheckItem("certificates", "Certificates installed", CheckInstalled(hub.certPaths, hub.hubOptions)),
                MakeCheckItem("chain", "Certificate chain valid", CheckChain(hub, certificates))});
  // A certificate file that holds no certificate is missing, or is what the chain check could not read.
  items.push_back(MakeCheckItem("expiry", "Certificates not expiring soon",
                                CheckExpiry(certificates.expiries, FirstFailure(items, {"certificates", "chain"}),
                                            hub.now, CheckClock(hub).state == CheckState::pass)));

  // A file without a revocation list keeps TLS from being set up as a missing certificate does; a list that ran out
  // does not stop the listener.
  const std::optional<CheckItem> revocation = hub.revocation.present || !hub.unreadRevocationLists.empty()
                                                  ? std::optional(RevocationItem(hub, certificates))
                                                  : std::nullopt;
  std::string certificateCause = FirstFailure(items, {"certificates", "chain", "expiry"});
  if (certificateCause.empty() && revocation && revocation->state == CheckState::fail && hub.revocation.present &&
      hub.revocation.lists.empty()) {
    certificateCause = revocation->id;
  }
  const auto unnamed = certificates.hubNames ? CheckDialledAddress(hub, *certificates.hubNames) : std::nullopt;
  const Lockout lockout = LockoutOf(hub, certificates, items, revocation);
  const bool servesOther = ServesOtherFiles(hub, certificates);
  items.push_back(
      MakeCheckItem("listening", "BACnet/SC hub listening",
                    CheckListening(hub, certificates, certificateCause, lockout, unnamed.has_value(), servesOther)));
  if (unnamed) {
    items.push_back(MakeCheckItem("dialled-address", "Certificate names the address devices dial", *unnamed));
  }
  if (revocation) items.push_back(*revocation);
  items.insert(items.end(), {
                                MakeCheckItem("connections", "Connections under the limit", CheckConnections(hub)),
                                MakeCheckItem("clock", "Clock looks right", CheckClock(hub)),
                            });
  if (hub.keyLogOn) items.push_back(MakeCheckItem("keylog", "TLS key log off", KeyLogWarning(hub.keyLogPath)));
  if (hub.keyPasswordSettingWrong) {
    items.push_back(MakeCheckItem("key-password", "sc-key-password unlocks the key", KeyPasswordSettingWarning(hub)));
  }
  items.push_back(MakeCheckItem("dcc-password", "BACnet password set", CheckDccPassword(hub)));
  if (hub.update.state == UpdateState::upToDate || hub.update.state == UpdateState::available) {
    items.push_back(MakeCheckItem("update", "Software up to date", CheckUpdate(hub.update, hub.identity.version)));
  }
  return items;
}
