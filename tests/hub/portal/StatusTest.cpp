/*
 * Builds a health model from a plain hub snapshot and a certificate check, and holds its rows,
 * counts, page fragments and JSON answers to expected words. The fixture starts from a hub without
 * faults; a test changes fields or files and asks again, and a change stays until the test undoes
 * it, so the order of steps within a test matters. Item flattens one row into a single string,
 * which checks state, reason and advice together. Time comes from hub_.now and not from the
 * system, so dates and durations in the texts are fixed.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>

#include "hub/certs/Pem.h"
#include "hub/certs/tools/HubRequest.h"
#include "hub/portal/about/AboutData.h"
#include "hub/portal/page/StatusAreas.h"
#include "hub/portal/status/StatusAnswers.h"
#include "hub/support/TemporaryFolder.h"
#include "hub/support/TestPki.h"

namespace {

using namespace std::chrono_literals;
using testing::AllOf;
using testing::ElementsAre;
using testing::EndsWith;
using testing::Eq;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

// A hub on which every check passes; each test spoils something.
class StatusTest : public testing::Test {
 protected:
  // Sets what the default rows need in order to pass. The files hold a mere x: the certificates
  // row looks at whether they are there and not empty, while what they contain is told by
  // certificates_.
  StatusTest() {
    hub_.identity.version = "1.2.1";
    strptime("2026-12-01", "%F", &hub_.identity.buildDate);
    // Midnight, so that offsets are easy to read in expected texts: 61 s earlier is 23:58:59 of
    // the day before.
    hub_.now = std::chrono::sys_days(2026y / 12 / 24);
    hub_.certPaths.folder = "certs";
    hub_.certPaths.opr = folder_.Write("opr", "x");
    hub_.certPaths.key = folder_.Write("key", "x");
    hub_.certPaths.issuer1 = folder_.Write("issuer", "x");
    hub_.listening = true;
    // The wildcard address is what the hub binds; hub_.hubUri is what devices can dial, and the
    // rows that tell where to connect must quote that one.
    hub_.listenUri = "wss://0.0.0.0:4443/";
    hub_.hubUri = "wss://hub.local:4443/";
    hub_.connectionsMax = 4;
    hub_.dccPasswordSet = true;
  }

  // Builds the model anew from the current fields and files, so a test sees each change at its
  // next call and nothing is carried over.
  HealthModel Model() const { return BuildHealthModel(hub_, certificates_); }

  // Each call makes a new immutable list; a test changes the devices by putting another list in
  // place, not by editing one.
  static ScPeerList Devices(std::vector<ScPeerInfo> devices) {
    return std::make_shared<const std::vector<ScPeerInfo>>(std::move(devices));
  }

  // "state: detail | fix", or "absent".
  std::string Item(const std::string& id) const {
    // The loop refers to a member of the temporary model, which keeps the whole model alive until
    // the loop ends.
    for (const CheckItem& item : Model().checks) {
      if (item.id == id) return CheckStateName(item.state) + (": " + item.detail) + " | " + item.fix;
    }
    return "absent";
  }

  TemporaryFolder folder_;
  HubSnapshot hub_;
  // A sound chain and one certificate with 365 days left. The days are plain data, so a test that
  // wants an expired certificate sets a negative number and need not move the clock.
  CertificateCheck certificates_{true, "", {{"hub's certificate", 365, "2027-Dec-24", false}}};
};

TEST_F(StatusTest, NamesTheMissingFilesAndTheNextStep) {
  // The seven are certificates, chain, expiry, listening, connections, clock and dcc-password;
  // rows such as revocation or update are absent until there is something to say.
  EXPECT_EQ(Model().passCount, 7U);
  // The hub trusts the CAs of both issuer files, and serves with the one in slot 2 alone.
  hub_.certPaths.issuer2 = folder_.Write("issuer2", "x");
  // An empty file counts as missing. Slot 2 still holds an issuer, so no row changes until that
  // one is emptied too.
  folder_.Write("issuer", "");
  EXPECT_EQ(Model().passCount, 7U);
  folder_.Write("issuer2", "");
  EXPECT_EQ(Item("certificates"),
            "fail: Missing from certs: the issuer (CA) certificate. | Send the hub's request (hub-cari-request.zip) to "
            "your Certificate Authority and install its response on the hub's web page (Hub certificate, step 4), "
            "which needs no restart, or with Vornholt-BACnet-SC-Hub --import-cari <response.zip> and then restart the "
            "hub.");
  folder_.Write("issuer", "x");
  // The options that the hub was started with go into each quoted command, so that it acts on the
  // same folder as the hub.
  hub_.hubOptions = "--config /h/hub.conf --sc-cert-dir /h/certs";
  // Both ways to install, and which of them needs a restart.
  const std::string install =
      " and install its response on the hub's web page (Hub certificate, step 4), which needs no restart, or with "
      "Vornholt-BACnet-SC-Hub --config /h/hub.conf --sc-cert-dir /h/certs --import-cari <response.zip> and then "
      "restart the hub.";
  folder_.Write("opr", "");
  EXPECT_EQ(Item("certificates"),
            "fail: Missing from certs: the hub's certificate. | Send the hub's request (hub-cari-request.zip) to your "
            "Certificate Authority" +
                install);
  EXPECT_THAT(Item("chain"), StartsWith("fail: Not checked"));
  // The key goes last: without it the advice has to start one step earlier, at making a key and
  // request, while the steps after signing stay the same.
  folder_.Write("key", "");
  EXPECT_EQ(Item("certificates"),
            "fail: Missing from certs: the hub's certificate, its private key. | Run Vornholt-BACnet-SC-Hub --config "
            "/h/hub.conf --sc-cert-dir /h/certs --generate-csr, have your Certificate Authority sign the request "
            "(hub-cari-request.zip)" +
                install);

  // --generate-csr refuses a folder of an older layout, whose files have names of their own.
  hub_.certPaths.kind = CertLayout::LayoutKind::legacy;
  EXPECT_THAT(Item("certificates"),
              AllOf(HasSubstr("the hub's certificate (" + hub_.certPaths.opr + "), its private key ("),
                    HasSubstr("| The folder uses the older names (hub.crt, hub.key, ca.crt): put the missing files in "
                              "place under those names, and the hub takes them up (Vornholt-BACnet-SC-Hub --config "
                              "/h/hub.conf --sc-cert-dir /h/certs --migrate-certs then moves"),
                    Not(HasSubstr("have your Certificate Authority sign"))));
}

TEST_F(StatusTest, WarnsWhenTheCertificateDoesNotNameTheAddressThatDevicesDial) {
  hub_.hubUri = "wss://192.0.2.7:4443/";
  EXPECT_EQ(Item("dialled-address"), "absent");  // without a readable certificate the checks above say so
  // The octets c0 00 02 07 are the dialled address in binary form. Their length is passed because
  // the second one is zero and would end a C string.
  certificates_.hubNames = CertificateNames{.hasSubjectAltName = true, .ipAddresses = {{"\xc0\x00\x02\x07", 4}}};
  EXPECT_EQ(Item("dialled-address"), "absent");

  // The certificate now names a host only, so dialling by address finds no match although it may
  // be the same computer.
  certificates_.hubNames = CertificateNames{.hasSubjectAltName = true, .dnsNames = {"hub.example.com"}};
  hub_.certPaths.csr = folder_.Write("csr", "x");
  hub_.hubOptions = "--sc-cert-dir /h";
  const std::string& key = hub_.certPaths.key;
  const std::string& csr = hub_.certPaths.csr;
  // The steps to a request that names the address, as commands that work from any folder.
  EXPECT_EQ(Item("dialled-address"),
            "warn: Devices are told to dial wss://192.0.2.7:4443/, but the hub's certificate does not name 192.0.2.7, "
            "so a device that checks the hub's name refuses the connection. The certificate names "
            "\"hub.example.com\". | Have devices dial a name that the certificate holds, or get a certificate that "
            "names 192.0.2.7. That needs a new key and request, since Vornholt-BACnet-SC-Hub --sc-cert-dir /h "
            "--generate-csr keeps the ones "
            "that are there. Move those aside (mv " +
                key + " " + key + ".old; mv " + csr + " " + csr +
                ".old), run Vornholt-BACnet-SC-Hub --sc-cert-dir /h --generate-csr --cert-hub-uri "
                "wss://192.0.2.7:4443/, have your CA sign the new request and install its response (Hub certificate, "
                "steps 2 to 4). Until then the hub goes on with its current certificate, but a restart would leave "
                "BACnet/SC off: that certificate is not for the new key (moving the two .old files back undoes "
                "this).");
  EXPECT_EQ(Model().warnCount, 1U);
  // A hub that does not listen goes on with nothing.
  hub_.listening = false;
  EXPECT_THAT(Item("dialled-address"),
              EndsWith("Until then the hub cannot listen with its current certificate, which is not for the new key "
                       "(moving the two .old files back undoes this)."));
  hub_.listening = true;
  // Once they are taken, the request names the address, and moving the files again would put the key of the
  // certificate in use out of reach: what is left is the signing.
  std::string error;
  // A real key and request are needed from here on, as the row reads the names out of the request;
  // the earlier x holds none.
  const TestPki::Identity newKey = TestPki::NewKey();
  // The subject alternative name asks for the dialled address, which moves the advice from making
  // a request to having this one signed.
  folder_.Write("csr", CertStore::RequestPem(CertTool::MakeCsr(newKey.key.get(), "Hub", "IP:192.0.2.7", error).get()));
  EXPECT_THAT(Item("dialled-address"),
              AllOf(HasSubstr("names 192.0.2.7: have your CA sign it with the names it asks "
                              "for, and install its response (Hub certificate, steps 2 to 4)."),
                    Not(HasSubstr("mv "))));
  // The row above does not promise what this one refutes.
  hub_.listening = true;
  EXPECT_EQ(Item("listening"),
            "pass: Devices can connect to wss://192.0.2.7:4443/, except those that check the hub's name, which its "
            "certificate does not hold (see below). | ");
  // A certificate that names another of this computer's addresses needs only the setting that names that one.
  certificates_.hubNames->ipAddresses = {{"\x0a\x00\x00\x05", 4}, {"\x7f\x00\x00\x01", 4}};
  // Of the two addresses in the certificate, one is loopback and one belongs to eth1. The advice
  // must pick the second, as no other machine reaches this one over loopback.
  hub_.adapters = {{"lo", "", {127, 0, 0, 1}, {}, true}, {"eth1", "", {10, 0, 0, 5}, {}, true}};
  EXPECT_THAT(
      Item("dialled-address"),
      EndsWith("| The certificate names 10.0.0.5, an address of this computer: set ip-address = 10.0.0.5 in the "
               "hub's config file (or --ip-address 10.0.0.5) and restart the hub, and devices are told to dial "
               "wss://10.0.0.5:4443/. Or have devices dial another name that the certificate holds."));
  hub_.adapters.pop_back();
  EXPECT_THAT(Item("dialled-address"), HasSubstr("have your CA sign it")) << "127.0.0.1 reaches no device";
  // Host names compare without regard to case, so this one matches the lower-case name in the
  // certificate.
  hub_.hubUri = "wss://HUB.example.com:4443/";
  EXPECT_EQ(Item("dialled-address"), "absent");
}

// A new key whose request waits for signing is the hub's next step while the running hub serves, and what keeps it
// from setting up BACnet/SC once it has restarted. Either way the rows name the files the integrator holds.
TEST_F(StatusTest, ANewKeyWhoseRequestWaitsIsAWarningUntilARestart) {
  // The chain fails because the certificate belongs to another key. What changes the row below is
  // the request for the new key, then a kept old key, then the listener going down.
  hub_.certPaths.csr = folder_.Write("csr", "x");
  certificates_.chainOk = false;
  certificates_.problem =
      "the operational certificate does not match this hub's private key (sign the Certificate "
      "Signing Request File instead)";
  certificates_.certificateForAnotherKey = true;
  // The word File comes from the term in the problem text, so its absence shows that the row uses
  // words of its own.
  EXPECT_THAT(Item("chain"), AllOf(StartsWith("fail: Problem: the certificate in "), Not(HasSubstr("File"))));
  // The request fits the new key, so this is a step under way and drops from failure to warning
  // while the hub still serves.
  certificates_.requestForKey = true;
  EXPECT_THAT(Item("chain"), AllOf(StartsWith("warn: A new key and its request wait for signing: "),
                                   HasSubstr("a restart leaves BACnet/SC off"), Not(HasSubstr(".old"))));
  // The way back is offered only once an old key lies in the folder; before that, the row must not
  // mention .old files.
  folder_.Write("key.old", "x");
  EXPECT_THAT(Item("chain"), HasSubstr("(moving the two .old files back undoes this)."));
  // The files are the same, but with no listener there is no old certificate still in service, so
  // the warning becomes a failure.
  hub_.listening = false;
  EXPECT_THAT(Item("chain"),
              AllOf(StartsWith("fail: The certificate in "), HasSubstr("so the hub cannot set up BACnet/SC"),
                    EndsWith("use the old certificate again.")));
}

// Files replaced by hand are read only at a restart: until then the hub serves those it read, and the rows that judge
// the files now speak of what a restart would bring, not of what devices meet.
TEST_F(StatusTest, FilesReplacedByHandAreWhatARestartTakesNotWhatTheHubServes) {
  // The row compares two digests: that of the files on disk and that of the files the hub took up.
  // Equal digests mean there is nothing to tell.
  certificates_.filesDigest = hub_.servedFilesDigest = "read";
  EXPECT_EQ(Item("served"), "absent");
  certificates_.filesDigest = "replaced";
  hub_.servedFilesDigest = "";
  EXPECT_EQ(Item("served"), "absent") << "before the hub set up its TLS, it serves nothing";

  hub_.servedSince = std::chrono::sys_days(2026y / 12 / 20);
  hub_.servedFilesDigest = "read";
  EXPECT_THAT(Item("served"), AllOf(StartsWith("warn: The hub's certificate files in certs changed after BACnet/SC set "
                                               "up its TLS from them (2026-Dec-20 00:00 UTC): it still serves"),
                                    HasSubstr("restart the hub to use the new files")));
  // Comes first, since it tells how to read the rows after it: they judge the files on disk, not
  // those in service.
  EXPECT_EQ(Model().checks.front().id, "served");
  EXPECT_THAT(Item("listening"), StartsWith("pass: "));

  // Replaced by files that no device could use, they keep no device out of the running hub.
  certificates_.chainOk = false;
  certificates_.problem = "unable to get local issuer certificate";
  EXPECT_THAT(Item("listening"), AllOf(StartsWith("warn: The hub function listens on wss://0.0.0.0:4443/ with the "
                                                  "certificate files that it read at 2026-Dec-20 00:00 UTC. With the "
                                                  "files as they are now, no device could connect after a restart: "),
                                       HasSubstr("put back the files that the hub read, before it restarts")));
  // Set to the opposite of what is expected, so the later check proves that HealthJson wrote it.
  bool healthy = false;
  // The status stays ok although the files are bad, as devices still meet the certificate that the
  // hub read before. The problem field tells of the files all the same.
  EXPECT_THAT(HealthJson(hub_, certificates_, healthy),
              AllOf(StartsWith(R"({"status":"ok",)"), HasSubstr(R"("problem":"Certificate files in use: )")));
  EXPECT_TRUE(healthy);
  EXPECT_TRUE(Model().healthy);
  EXPECT_TRUE(Model().hubCertificateOk) << "Add a device would say that devices can't connect";

  // A new key that waits for its certificate says itself what a restart would do.
  certificates_.certificateForAnotherKey = certificates_.requestForKey = true;
  // The chain's row already tells of the restart, and two rows would give the same advice twice.
  EXPECT_EQ(Item("served"), "absent");
}

// The listener row promises a connection only to the devices that no row below says are refused, or refuse.
TEST_F(StatusTest, TheListenerRowExceptsTheDevicesThatOtherRowsSayAreRefused) {
  const std::string uri = "pass: Devices can connect to wss://hub.local:4443/";
  EXPECT_EQ(Item("listening"), uri + ". | ");
  // Only slot 2 is past its end: 0 days left is still in date, as is 9. So the exception speaks of
  // one CA and not of the hub's certificate.
  certificates_.expiries = {{"hub's certificate", 0, "D"},
                            {"issuer certificate in slot 1", 9, "D"},
                            {"issuer certificate in slot 2", -5, "D"}};
  // Equals connectionsMax, which is 4, so a new device finds no place.
  hub_.stats.openConnections = 4;
  EXPECT_EQ(Item("listening"), uri +
                                   ", except those of a CA whose certificate is out of its dates, and new ones "
                                   "while all its connections are in use (see below). | ");
}

TEST_F(StatusTest, AnExpiredCertificateFailsOneCheckNotTwo) {
  certificates_.chainOk = false;
  certificates_.problem =
      "the operational certificate does not verify as a server certificate against the issuer certificates "
      "(certificate has expired)";
  // The cause and the listed dates must agree before the chain's row leaves the failure to the
  // expiry row: here a date of -1 explains it, and one failure is counted.
  certificates_.cause = CertStore::RefusalCause::expired;
  certificates_.expiries = {{"hub's certificate", -1, "D"}};
  EXPECT_THAT(Item("chain"), StartsWith("pass: The hub's certificate matches its private key"));
  EXPECT_THAT(Item("expiry"), StartsWith("fail: The hub's certificate expired on D."));
  EXPECT_EQ(Model().failCount, 1U);

  certificates_.expiries = {{"hub's certificate", 100, "D"}};  // The dates cannot be what failed.
  // Were the chain's row to pass here too, no row would show that the verification failed.
  EXPECT_THAT(Item("chain"), StartsWith("fail: Problem: "));
}

// Each row that fails or warns only because another failed names that row, and the headline counts the cause once.
TEST_F(StatusTest, ARowThatFollowsFromAnotherCountsUnderItsCause) {
  const ScListenFailure kCertificates{ScListenFailure::Cause::certificates, 0, "certificate files are missing"};
  // Marked as expired in both places, cause and expiries, so the expiry row can stand as the cause
  // for the listener's.
  const CertificateCheck expired{.chainOk = false,
                                 .problem = "it does not verify (certificate has expired)",
                                 .expiries = {{"hub's certificate", -1, "D"}},
                                 .cause = CertStore::RefusalCause::expired};
  // Each case gives the files to empty, the certificate verdict and the reason the listener is
  // down, then the links expected between rows and the counts that remain. With all three files
  // missing, three rows follow from one, so the count is 1 and not 4.
  const struct {
    std::string what;
    std::vector<std::string> files;  // emptied
    CertificateCheck certificates;
    ScListenFailure failure;
    bool revocationFileWithoutList;
    std::string follows;  // id=followsFrom of each item that has one
    uint32_t fail, warn;
  } cases[] = {
      {"no certificate",
       {"opr", "key", "issuer"},
       {false, "", {}},
       kCertificates,
       false,
       "chain=certificates expiry=certificates listening=certificates",
       1,
       0},
      {"a key only",
       {"opr", "issuer"},
       {false, "", {}},
       {},
       false,
       "chain=certificates expiry=certificates listening=certificates",
       1,
       0},
      {"an unreadable certificate",
       {},
       {false, "no certificate in opr", {}},
       kCertificates,
       false,
       "expiry=chain listening=chain",
       1,
       0},
      {"an expired certificate", {}, expired, kCertificates, false, "listening=expiry", 1, 0},
      // Sound files that TLS holds too weak fail the chain's row, which the listener's row names as its cause.
      {"a digest that TLS refuses",
       {},
       {.chainOk = false,
        .problem = "TLS refuses the certificate \"CN=Hub\" at OpenSSL's security level 2 (CA signature digest "
                   "algorithm too weak)",
        .expiries = {},
        .cause = CertStore::RefusalCause::tooWeak},
       kCertificates,
       false,
       "expiry=chain listening=chain",
       1,
       0},
      {"a revocation file without a list", {}, certificates_, kCertificates, true, "listening=revocation", 1, 0},
      {"the port taken as well",
       {"opr", "key", "issuer"},
       {false, "", {}},
       {ScListenFailure::Cause::port, EADDRINUSE, "port 4443 is already in use"},
       false,
       "chain=certificates expiry=certificates",
       2,
       0},
  };
  // No case listens, so the listening row has something to report in each; what varies is whether
  // it has a cause of its own, as with a taken port, or borrows one.
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    // Refills the three files before emptying this case's, or the losses of the case before would
    // stay.
    for (const char* name : {"opr", "key", "issuer"}) folder_.Write(name, "x");
    for (const std::string& name : test.files) folder_.Write(name, "");
    // Overwrites the fixture's value. The case that uses it took a copy when the table was built,
    // so it still gets the sound one.
    certificates_ = test.certificates;
    hub_.listening = false;
    hub_.listenFailure = test.failure;
    hub_.revocation = {test.revocationFileWithoutList, {}};

    const HealthModel model = Model();
    std::string follows;
    for (const CheckItem& item : model.checks) {
      // Joins the links in row order, as in chain=certificates expiry=certificates, so one
      // comparison covers which rows follow and from what.
      if (!item.followsFrom.empty()) follows += (follows.empty() ? "" : " ") + item.id + "=" + item.followsFrom;
    }
    EXPECT_EQ(follows, test.follows);
    // A row that follows from another is left out of both counts, whatever its own state.
    EXPECT_EQ(std::pair(model.failCount, model.warnCount), std::pair(test.fail, test.warn));
  }

  // The rows keep their words and say where they come from; the summary counts the cause, and says how many rows
  // follow from it.
  const HealthModel model = Model();
  // Still the last case, the taken port: certificates and listening fail, chain and expiry follow,
  // and the other three rows pass, which makes 3 + 2 + 2 = 7.
  EXPECT_THAT(StatusJson(model), AllOf(HasSubstr(R"("summary":{"pass":3,"warn":0,"fail":2,"following":2})"),
                                       HasSubstr(R"("status":"warn","word":"Warning","detail":"Not checked: no )"
                                                 R"(certificate is installed.",)"),
                                       HasSubstr(R"(#certificate/import","fixLinkText":"Install the CA's response",)"
                                                 R"("followsFrom":"certificates"})")));
  // A following row has the state warning but is not counted as one, so the headline must not
  // speak of warnings.
  EXPECT_THAT(PageAreaFragments(model).at("status"),
              AllOf(HasSubstr(R"(<span class="vq-kv__check-cause">Follows from &quot;Certificates installed&quot;.)"),
                    HasSubstr("<span>2 failed</span></span><span class=\"muted\">2 more rows follow from "
                              "&quot;Certificates installed&quot;</span>"),
                    Not(HasSubstr(" warning<"))));
}

// While a change is staged, the files may not fit each other yet. The same mismatch then only
// warns, and hubCertificateOk is true.
TEST_F(StatusTest, AStagedChangeHidesTheChainsVerdict) {
  certificates_.chainOk = false;
  certificates_.problem = "no match";
  EXPECT_THAT(Item("chain"), StartsWith("fail: Problem: no match."));
  EXPECT_FALSE(Model().hubCertificateOk);
  hub_.stagedChanges = true;
  EXPECT_THAT(Item("chain"), StartsWith("warn: A certificate change made over BACnet is staged"));
  EXPECT_TRUE(Model().hubCertificateOk);
}

TEST_F(StatusTest, ALockedKeyAsksForItsPasswordNotForAnotherCertificate) {
  certificates_.chainOk = false;
  // keyLocked holds the reason itself and not a mere flag. The row turns it into a sentence and
  // offers the password as the remedy, since no new certificate would open the key.
  certificates_.problem = certificates_.keyLocked =
      "the hub's private key \"k\" is encrypted, and no password was given";
  EXPECT_EQ(Item("chain"),
            "fail: The hub's private key \"k\" is encrypted, and no password was given, so the hub cannot use its "
            "certificate. | Set sc-key-password in the hub's config file to the key's password, and restart the hub.");
}

// A password typed at the start unlocked the key: this run serves, the next start would not.
TEST_F(StatusTest, AWrongKeyPasswordSettingOvercomeAtThePromptIsAWarning) {
  EXPECT_EQ(Item("key-password"), "absent");
  // Affects only the next start: the key is already open in this run, so the listening row keeps
  // its pass.
  hub_.keyPasswordSettingWrong = true;
  EXPECT_THAT(Item("key-password"),
              AllOf(StartsWith("warn: sc-key-password in the hub's config file does not unlock its private key ("),
                    HasSubstr("at its next start, and as a service, which has no terminal to ask on, BACnet/SC would "
                              "not start. | Correct sc-key-password")));
  EXPECT_THAT(Item("listening"), StartsWith("pass"));
}

TEST_F(StatusTest, JudgesTheCertificateThatEndsFirst) {
  // The limit lies between 31 days, which passes, and 30, which warns; 0 is the last day in date
  // and -1 has expired. On a tie the first in the list is named. A certificate that is not valid
  // yet goes before one that has expired, as the pair of -1 and 400 shows.
  const std::pair<std::vector<CertificateExpiry>, std::string> cases[] = {
      {{}, "warn: Not checked"},
      {{{"a", 40, "D"}, {"b", 31, "E"}}, "pass: The first to expire is the b, on E (in 31 days)."},
      {{{"a", 30, "D"}, {"b", 30, "E"}}, "warn: The a expires on D (in 30 days)."},
      {{{"a", 1, "D"}}, "warn: The a expires on D (in 1 day)."},
      {{{"a", 0, "D"}}, "warn: The a expires on D (in 0 days)."},
      {{{"hub's certificate", -1, "D"}}, "fail: The hub's certificate expired on D. | Get a new certificate"},
      // Only the CA can renew its own certificate.
      {{{"hub's certificate", 99, "D"}, {"issuer certificate in slot 1", -1, "E"}},
       "fail: The issuer certificate in slot 1 expired on E, so the hub refuses every device of that CA. | Have the "
       "CA renew its own certificate (for the same key, with a later end date), and install its response with the "
       "renewed one."},
      // By a clock that looks right, the CA dated it ahead.
      {{{"a", -1, "D"}, {"b", 400, "E", true, "", "F"}},
       "fail: The b is not valid until F: its CA dated it ahead, and the hub uses it only from then on. | Wait until "
       "then, or have the CA make its own certificate again, dated from today"},
      {{{"hub's certificate", 400, "E", true, "", "F"}},
       "fail: The hub's certificate is not valid until F: its CA dated it ahead, and the hub uses it only from then "
       "on. | Wait until then, or have the CA sign the hub's request again, dated from today, and install its "
       "response."},
  };
  for (const auto& [expiries, expected] : cases) {
    certificates_.expiries = expiries;
    EXPECT_THAT(Item("expiry"), StartsWith(expected));
  }
}

TEST_F(StatusTest, DistrustsAClockBeforeTheBuildOrFarAhead) {
  // One day before the build still passes and three days before fails, so a clock slightly behind
  // the build is let through. At the far end the last day of 2100 passes and the next one warns.
  const std::pair<std::chrono::year_month_day, std::string> cases[] = {
      {2026y / 11 / 28,
       "fail: This computer says it is 2026-Nov-28 00:00 UTC, before this software was built (2026-Dec-01)"},
      {2026y / 11 / 30, "pass"},
      {2100y / 12 / 31, "pass"},
      {2101y / 1 / 1, "warn"},
  };
  // A certificate not valid yet is put down to the clock only where the clock does not look right.
  certificates_.expiries = {{"hub's certificate", 400, "E", true, "", "F"}};
  for (const auto& [date, expected] : cases) {
    hub_.now = std::chrono::sys_days(date);
    EXPECT_THAT(Item("clock"), StartsWith(expected));
    // The same not-yet-valid certificate gets two explanations: where the clock passes, the CA
    // dated it ahead; otherwise the clock is the suspect.
    EXPECT_THAT(Item("expiry"), HasSubstr(expected == "pass" ? "its CA dated it ahead" : "clock may be behind"));
  }
}

TEST_F(StatusTest, ANotListeningHubNamesTheRealCause) {
  hub_.listening = false;
  using enum ScListenFailure::Cause;
  // The cause picks the kind of advice, and for a port the error number picks further: a port in
  // use is freed, one without permission is exchanged for another. With certificates, the row
  // leaves the reason to the rows above and does not repeat it.
  const std::pair<ScListenFailure, std::string> cases[] = {
      {{port, EADDRINUSE, "port 4443 is already in use by another program"},
       "fail: The hub function is not listening: port 4443 is already in use by another program, so no device can "
       "connect and the hub is unreachable over BACnet. | Stop the program that uses the port"},
      {{port, EACCES, "this program has no permission to listen on port 443"},
       "fail: The hub function is not listening: this program has no permission to listen on port 443, so no device "
       "can connect and the hub is unreachable over BACnet. | Set another sc-port"},
      {{certificates, 0, "certificate files are missing"},
       "fail: The hub function is not listening, so no device "
       "can connect and the hub is unreachable over BACnet. | Fix "
       "the certificate checks above"},
      // The password is found at the start alone: no retry mends it, and no certificate is at fault.
      {{keyPassword, 0,
        "the hub's private key \"k\" is encrypted, and sc-key-password in the config file is not its "
        "password"},
       "fail: The hub function is not listening, so no device can connect and the hub is unreachable over BACnet. | "
       "Set sc-key-password in the hub's config file to the key's password, and restart the hub. Retrying cannot "
       "unlock the key, and no certificate needs to change."},
  };
  for (const auto& [failure, expected] : cases) {
    hub_.listenFailure = failure;
    EXPECT_THAT(Item("listening"), StartsWith(expected));
  }
  // A port below 1024 names the capability and how to give it, as the listener found it.
  hub_.listenFailure = {port, EACCES, "this program has no permission to listen on port 443", "Run it as root"};
  // The fourth field, the listener's own remedy, replaces the general advice to set another port.
  EXPECT_THAT(Item("listening"), EndsWith("| Run it as root. The hub retries every 5 seconds."));
  // A revocation-list file that holds no list is no matter of the hub's certificate.
  hub_.listenFailure = {revocationList, 0, "the revocation-list file certs/issuer-crl.pem can't be used"};
  hub_.certPaths.issuerCrl = "certs/issuer-crl.pem";
  hub_.revocation = {true, {}, "it is empty"};
  EXPECT_THAT(Item("listening"), HasSubstr("| Fix the revocation-list file in the certificate folder (see"));
  // Looked up by position, so a row added ahead of it would shift this check to another row. The
  // link must be empty, since no certificate is at fault.
  EXPECT_EQ(Model().checks[3].fixLink, "");
}

// An issuer file that holds no certificate, beside one that serves: the hub trusts the CA of the other alone.
TEST_F(StatusTest, AnIssuerFileWithoutACertificateIsNamedAndNotSentToTheCa) {
  // Slot 2 serves and slot 1 is the unusable one, so the chain stands and the row only warns.
  hub_.certPaths.issuer2 = folder_.Write("issuer2", "x");
  certificates_.unusableIssuer = hub_.certPaths.issuer1;
  certificates_.unusableIssuerReason = "has text outside a PEM block";
  EXPECT_THAT(Item("chain"),
              AllOf(StartsWith("warn: The hub's certificate matches its private key and is signed by the issuer in "),
                    HasSubstr("issuer holds no certificate that the hub can use (has text outside a PEM block)"),
                    HasSubstr("| Put the CA's certificate in ")));
  EXPECT_TRUE(Model().healthy);
  // With no other issuer the chain fails, and the fix is the file's, not the CA's.
  certificates_ = {false, "File 3 (issuer certificate): has text outside a PEM block", {}};
  // Now the file is told by its number and not by a path, and the advice takes the name of the CA
  // it wants from hubIssuer.
  certificates_.unusableIssuerFile = CertStore::kIssuer1File;
  certificates_.hubIssuer = "CN=Site CA";
  EXPECT_THAT(Item("chain"), HasSubstr("| Put the certificate of the CA that signed the hub's certificate (\"CN=Site "
                                       "CA\") in "));
}

// The CA signed this hub's request: the file is only in the wrong order, or lacks a CA, which needs no new certificate.
TEST_F(StatusTest, AHubCertificateAfterACasInItsFileOrBelowACaLeftOutIsMendedNotSignedAgain) {
  // Assigning the whole struct clears what is not listed, so besides the problem text the row has
  // only the fields set next to go by.
  certificates_ = {false, "the operational certificate is a CA certificate", {}};
  // Counts from 1: the hub's certificate is second in its file, behind the CA in firstInHubFile.
  certificates_.hubCertificatePlace = 2;
  certificates_.firstInHubFile = "CN=Site Issuing CA";
  certificates_.requestForKey = true;
  EXPECT_THAT(Item("chain"),
              AllOf(HasSubstr("holds the hub's certificate as certificate 2 of the file, after \"CN=Site Issuing CA\""),
                    HasSubstr("| Put the hub's certificate first in "), Not(HasSubstr("sign"))));

  // A CA of three levels whose middle one is in neither file.
  certificates_ = {false,
                   "the operational certificate does not verify as a TLS server certificate against the issuer "
                   "certificates (unable to get local issuer certificate: the last CA certificate after it, \"CN=Site "
                   "Issuing CA\", was issued by \"CN=Site Policy CA\", and the issuer certificates are \"CN=Site Root "
                   "CA\")",
                   {}};
  certificates_.hubIssuer = "CN=Site Issuing CA";
  certificates_.cause = CertStore::RefusalCause::chainEndsUntrusted;
  EXPECT_THAT(Item("chain"),
              AllOf(HasSubstr("| Put the certificate of the CA that signed the last CA certificate after the hub's "
                              "(both named above) after that one in "),
                    Not(HasSubstr("your CA issued"))));

  // The advice follows the cause, not the words of the problem, which may be put otherwise.
  const struct {
    CertStore::RefusalCause cause;
    std::string fix;
  } causes[] = {
      {CertStore::RefusalCause::notFromTrustedCa,
       "| Put the certificate of the CA that signed the hub's certificate (\"CN=Site Issuing CA\") in "},
      {CertStore::RefusalCause::chainEndsUntrusted, "| Put the certificate of the CA that signed the last CA "},
      {CertStore::RefusalCause::tooWeak, "| Then install the CA's new response on the Hub certificate page"},
      {CertStore::RefusalCause::other, "| Install a certificate your CA issued for this hub's request"},
  };
  // hubIssuer is still set from above, which lets the first case quote a name. The problem text is
  // the same for all, so only the cause can make the advice differ.
  for (const auto& [cause, fix] : causes) {
    certificates_.problem = "worded anew";
    certificates_.cause = cause;
    EXPECT_THAT(Item("chain"), AllOf(StartsWith("fail: Problem: worded anew."), HasSubstr(fix)));
  }
}

TEST_F(StatusTest, ARevocationListThatRunsOutIsWarnedOfAndThenMakesTheHubUnhealthy) {
  hub_.certPaths.issuerCrl = "certs/issuer-crl.pem";
  using Dates = CertStore::RevocationListDates;
  // Gives a time relative to hub_.now, worked out when the table is built; negative offsets are
  // times gone by.
  const auto in = [this](auto time) { return std::optional(hub_.now + time); };
  // A list without a next-update date does not run out, so alone it passes, and it is skipped when
  // the first to run out is sought.
  const Dates never{"CN=B", std::nullopt};
  // The soonest date decides: of 30 h and 2 h, the 2 h list is the one named. The warning starts
  // below 24 h: exactly 24 h passes, one second less warns, and at 0 s the list has already run
  // out.
  const struct {
    std::vector<Dates> lists;
    std::string item;
  } cases[] = {
      {{}, "fail: certs/issuer-crl.pem holds no CRL (PEM or DER), so the hub function does not listen. | Copy"},
      {{never}, "pass: 1 revocation list is in use, with no next-update date. | "},
      {{never, {"CN=A", in(std::chrono::hours(25))}},
       "pass: 2 revocation lists are in use; the one that runs out first is due for its next update on 2026-Dec-25 "
       "01:00 "
       "UTC. | "},
      {{{"CN=A", in(std::chrono::hours(30))}, {"CN=Soon", in(std::chrono::hours(2))}},
       "warn: The revocation list from \"CN=Soon\" is due for its next update on 2026-Dec-24 02:00 UTC, within a "
       "day: from then on the hub refuses every device of that CA that connects. | Copy your Certificate "
       "Authority's next list over certs/issuer-crl.pem before then."},
      // OpenSSL takes a list as run out from the second of its next update on.
      {{{"CN=A", in(24h)}}, "pass: 1 revocation list is in use; it is due for its next update on 2026-Dec-25"},
      {{{"CN=A", in(24h - 1s)}}, "warn: The revocation list from \"CN=A\" is due for its next update"},
      {{{"CN=A", in(0s)}}, "fail: The revocation list from \"CN=A\" was due for its next update on 2026-Dec-24 00:00"},
      {{{"CN=A", in(-1s)}},
       "fail: The revocation list from \"CN=A\" was due for its next update on 2026-Dec-23 23:59 UTC: the hub "
       "refuses every device of that CA that connects. Devices already connected stay connected until they "
       "reconnect. | Copy your Certificate Authority's current list over certs/issuer-crl.pem, or remove the file"},
  };
  EXPECT_EQ(Item("revocation"), "absent");
  for (const auto& [lists, item] : cases) {
    hub_.revocation = {true, lists};
    EXPECT_THAT(Item("revocation"), StartsWith(item));
  }

  // The one list that has run out keeps every device out, though the hub listens; the answer says why.
  bool healthy = false;
  // Carries on from the last case, a list that ran out one second ago. It is the only list in the
  // file, so no device gets in even though the listener is up.
  EXPECT_THAT(HealthJson(hub_, certificates_, healthy),
              AllOf(StartsWith(R"({"status":"degraded",)"), HasSubstr(R"("sc_hub_function_listening":true,)"),
                    HasSubstr(R"("revocation_list":"The revocation list from \"CN=A\")")));
  EXPECT_FALSE(healthy);
  EXPECT_FALSE(Model().healthy);
  EXPECT_EQ(Model().system.front().value, "Degraded");
  EXPECT_THAT(Item("listening"), StartsWith("fail: The hub function listens on wss://0.0.0.0:4443/, but no device can "
                                            "connect: every revocation list in the file has run out"));
  // Another CA's list still lets its devices in.
  hub_.revocation.lists.push_back({"CN=B", in(24h * 30)});
  // One CA's devices now get in, so the hub counts as healthy again and the listening row names
  // the rest as an exception.
  EXPECT_THAT(Item("listening"), HasSubstr(", except those of a CA that the revocation list keeps out (see below)."));
  EXPECT_TRUE(Model().healthy);

  hub_.revocation.lists = {{"CN=A", in(std::chrono::hours(2))}};
  EXPECT_THAT(HealthJson(hub_, certificates_, healthy), StartsWith(R"({"status":"ok",)"));
  EXPECT_TRUE(healthy);
  hub_.revocation = {};
  EXPECT_THAT(HealthJson(hub_, certificates_, healthy),
              HasSubstr(R"x("revocation_list":"None (revocation not checked)",)x"));

  // The third field says what the file holds instead of a list, and goes into the sentence between
  // the failure and its effect.
  hub_.revocation = {true, {}, "it holds the certificate of the CA \"CN=A\", not its revocation list"};
  EXPECT_THAT(Item("revocation"), StartsWith("fail: certs/issuer-crl.pem holds no CRL (PEM or DER): it holds the "
                                             "certificate of the CA \"CN=A\", not its revocation list, so"));

  // A list saved under another name is not read: with no file of lists, a revoked device still joins.
  hub_.revocation = {};
  // No list is in use here, so the stray file is a failure, and the advice is to move it. Below, a
  // list is in use as well, and the same stray file only warns, since it may or may not be the
  // newer one.
  hub_.unreadRevocationLists = {{"certs/ca-crl.pem", "", {"CN=A"}, 1}};
  EXPECT_THAT(Item("revocation"),
              AllOf(StartsWith("fail: certs/ca-crl.pem holds a revocation list from \"CN=A\" (1 certificate revoked), "
                               "but the hub reads revocation lists only from certs/issuer-crl.pem. So the hub does not "
                               "check revocation: a revoked device still joins. | Move it there: mv "),
                    HasSubstr("/certs/issuer-crl.pem. The hub takes it up within 5 seconds.")));
  hub_.revocation = {true, {never}};
  EXPECT_THAT(Item("revocation"), AllOf(StartsWith("warn: 1 revocation list is in use"),
                                        HasSubstr("| If it is the newer list, copy it over that file: cp ")));
}

// Each state of the files and the clock in which no device can connect fails its own row and the listener's, and makes
// the hub unhealthy, whatever the listener does.
TEST_F(StatusTest, AHubThatAdmitsNoDeviceFailsTheRowOfTheCauseAndIsUnhealthy) {
  hub_.certPaths.issuerCrl = "certs/issuer-crl.pem";
  using Lists = CertStore::IssuerLists;
  // This helper and the next count from hub_.now, so a list is current, late or early only against
  // the fixture's clock.
  const auto at = [this](auto offset) { return std::optional(hub_.now + offset); };
  const auto list = [&](auto last, auto next, bool isSigned = true) {
    return CertStore::ListDates{at(last), at(next), isSigned};
  };
  // Issued a day ago, due in 30 days and signed by its CA: it serves where a case is not about the
  // lists.
  const Lists current{"CN=Site CA", {list(-24h, 24h * 30)}};
  const CertificateExpiry hub{"hub's certificate", 300, "D"};
  // The last field is the CA's name, which matches the name in Lists, so that the dates and the
  // lists of one CA can be judged together.
  const CertificateExpiry issuer{"issuer certificate in slot 1", 3000, "D", false, "CN=Site CA"};
  const CertificateExpiry second{"issuer certificate in slot 2", 3000, "D", false, "CN=Two"};
  // The dates in the row texts follow from the offsets: a list issued 365 days after hub_.now is
  // dated one year on, and one due 335 days before it falls in January of the same year. In the
  // issuers, an empty set of dates means that the file has no list from that CA, and the name
  // after the dates is that of the CA above it.
  const struct {
    std::string what;
    std::vector<Lists> issuers;
    std::vector<CertificateExpiry> expiries;
    std::string row;  // "id: state: detail | fix" of the row that says why
    std::string reason = {};
  } cases[] = {
      {"another CA's list",
       {{"CN=Site CA", {}}},
       {hub, issuer},
       "revocation: fail: There is no revocation list from \"CN=Site CA\" in issuer-crl.pem, a CA that the hub "
       "trusts, so the hub refuses every device of that CA or of a CA below it (\"unable to get certificate CRL\"); "
       "the file's other lists are from \"CN=Other CA\", of which the hub holds no CA certificate. | Add the current "
       "revocation list of \"CN=Site CA\" to "
       "certs/issuer-crl.pem (the file may hold the lists of several CAs), or remove the file"},
      {"a delta list alone of the CA",
       {{"CN=Site CA", {}, "", "", true, true}},
       {hub, issuer},
       "revocation: fail: There is no revocation list from \"CN=Site CA\" in issuer-crl.pem, a CA that the hub "
       "trusts (only a delta list, which the hub does not read), so the hub refuses every device of that CA or of a "
       "CA below it (\"unable to get certificate CRL\"); the file's other lists are from \"CN=Other CA\", of which "
       "the hub holds no CA certificate. | Add the full, current revocation list of \"CN=Site CA\" to "
       "certs/issuer-crl.pem"},
      {"a clock a year behind the list",
       {{"CN=Site CA", {list(24h * 365, 24h * 395)}}},
       {hub, issuer},
       "revocation: fail: The revocation list from \"CN=Site CA\" was issued on 2027-Dec-24 00:00 UTC, later than "
       "this computer's clock, which says it is 2026-Dec-24 00:00 UTC: the hub refuses every device of that CA or of a "
       "CA below it (\"CRL "
       "is not yet valid\"). The clock is most likely behind. | Set this computer's date and time"},
      {"a clock a year ahead of the list",
       {{"CN=Site CA", {list(-24h * 365, -24h * 335)}}},
       {hub, issuer},
       "revocation: fail: The revocation list from \"CN=Site CA\" was due for its next update on 2026-Jan-23 00:00 "
       "UTC: the hub refuses every device that connects, of that CA or of a CA below it (\"CRL has expired\"). That is "
       "long ago by this "
       "computer's clock, which says it is 2026-Dec-24 00:00 UTC: if the clock is ahead, the list may still be "
       "current. | Copy your Certificate Authority's current list over certs/issuer-crl.pem, or remove the file to "
       "stop checking revocation. The hub takes it up within 5 seconds. If this computer's clock is wrong, set it "
       "first"},
      {"a list signed with another key",
       {{"CN=Site CA", {list(-24h, 24h, false)}}},
       {hub, issuer},
       "revocation: fail: The revocation list from \"CN=Site CA\" does not carry the signature of that CA's key"},
      {"a hub certificate that has expired",
       {current},
       {{"hub's certificate", -1, "D"}, issuer},
       "expiry: fail: The hub's certificate expired on D."},
      {"a hub certificate not valid yet",
       {current},
       {{"hub's certificate", 300, "D", true, "", "2027-Jan-03 09:00 UTC"}, issuer},
       "expiry: fail: The hub's certificate is not valid until 2027-Jan-03 09:00 UTC: its CA dated it ahead"},
      {"the one CA's certificate expired",
       {current},
       {hub, {"issuer certificate in slot 1", -3, "D", false, "CN=Site CA"}},
       "expiry: fail: The issuer certificate in slot 1 expired on D, so the hub refuses every device of that CA."},
      {"the hub's CA expired, the other CA current",
       {current, {"CN=Two", {list(-24h, 24h * 30)}}},
       {hub, {"issuer certificate in slot 1", -3, "D", false, "CN=Site CA"}, second},
       "expiry: fail: The issuer certificate in slot 1 expired on D, so the hub refuses every device of that CA.",
       "devices refuse the hub's certificate, since the certificate of the CA that signed it (the issuer certificate "
       "in slot 1) is out of its dates"},
      // The lists of the CAs below it are no help: each link of a device's chain needs its issuer's.
      {"the trusted root without a list, above the issuing CA that has one",
       {{"CN=Root", {}}, {"CN=Site CA", {list(-24h, 24h * 30)}, "CN=Root"}},
       {hub,
        {"certificate of the issuing CA after the hub's (opr-hub.pem)", 3000, "D", false, "CN=Site CA"},
        {"issuer certificate in slot 1", 3000, "D", false, "CN=Root"}},
       "revocation: fail: There is no revocation list from \"CN=Root\" in issuer-crl.pem, a CA that the hub trusts, "
       "so the hub refuses every device of that CA or of a CA below it (\"unable to get certificate CRL\")",
       "the revocation list keeps out the devices of every CA that the hub trusts"},
      {"one CA's list missing, the other CA's certificate expired",
       {{"CN=Site CA", {}}, {"CN=Two", {list(-24h, 24h * 30)}}},
       {hub, issuer, {"issuer certificate in slot 2", -3, "D", false, "CN=Two"}},
       "expiry: fail: The issuer certificate in slot 2 expired on D, so the hub refuses every device of that CA.",
       "every CA that the hub trusts is kept out, one by its certificate's dates, another by the revocation list"},
  };
  // With the hub's certificate signed by this CA, the end of that CA's certificate hurts twice:
  // its own devices are refused, and the devices of the other CA refuse the hub. That is why a
  // second, current CA does not save the case in which the first has expired.
  certificates_.hubIssuer = "CN=Site CA";
  for (const auto& [what, issuers, expiries, row, reason] : cases) {
    SCOPED_TRACE(what);
    // The file holds the list of a CA unknown to the hub throughout, so no case fails merely
    // because the file is empty.
    hub_.revocation = {true, {{"CN=Other CA", at(24h * 30)}}};
    certificates_.revocation = {issuers, {"CN=Other CA"}};
    certificates_.expiries = expiries;
    // The text up to the first colon is the row's id, so one string tells both which row to look
    // up and what it must say.
    const std::string id = row.substr(0, row.find(':'));
    EXPECT_THAT(id + ": " + Item(id), StartsWith(row));
    const HealthModel model = Model();
    const auto listening = std::ranges::find(model.checks, "listening", &CheckItem::id);
    // Where two rows share the cause, neither stands for it alone.
    EXPECT_EQ(std::tuple(listening->state, listening->followsFrom),
              std::tuple(CheckState::fail, reason.starts_with("every CA") ? "" : id));
    // Where a case gives no reason, the empty string matches whatever follows the colon; only the
    // fixed words are checked then.
    EXPECT_THAT(listening->detail, StartsWith("The hub function listens on wss://0.0.0.0:4443/, but no device can "
                                              "connect: " +
                                              reason));
    bool healthy = true;
    EXPECT_THAT(HealthJson(hub_, certificates_, healthy),
                AllOf(StartsWith(R"({"status":"degraded",)"), HasSubstr(R"("sc_hub_function_listening":true,)")));
    EXPECT_FALSE(healthy);
    EXPECT_FALSE(model.healthy);
    EXPECT_EQ(model.statusArea.text, "Listening, but devices can't connect");
  }

  // With a second CA whose devices still get in, the hub is healthy, and the listener row says who is refused.
  const struct {
    // What sets these apart is that one trusted CA still has both a current certificate and a
    // current list. For the chain of two, devices of the root itself get in while those of the
    // issuing CA do not, be it for want of a list or because the root revoked that CA.
    std::string what;
    std::vector<Lists> issuers;
    std::vector<CertificateExpiry> expiries;
    std::string except;
  } partial[] = {
      {"one of two CAs without a list",
       {current, {"CN=Two", {}}},
       {hub, issuer, second},
       "except those of a CA that the revocation list keeps out"},
      {"the issuing CA below the root without a list",
       {{"CN=Root", {list(-24h, 24h * 30)}}, {"CN=Site CA", {}, "CN=Root"}},
       {hub,
        {"certificate of the issuing CA after the hub's (opr-hub.pem)", 3000, "D", false, "CN=Site CA"},
        {"issuer certificate in slot 1", 3000, "D", false, "CN=Root"}},
       "except those of a CA that the revocation list keeps out"},
      {"the issuing CA below the root revoked by it",
       {{"CN=Root", {list(-24h, 24h * 30)}}, {"CN=Site CA", {list(-24h, 24h * 30)}, "CN=Root", "CN=Root"}},
       {hub,
        {"certificate of the issuing CA after the hub's (opr-hub.pem)", 3000, "D", false, "CN=Site CA"},
        {"issuer certificate in slot 1", 3000, "D", false, "CN=Root"}},
       "except those of a CA that the revocation list keeps out"},
      {"one of two CAs expired",
       {current, {"CN=Two", {list(-24h, 24h * 30)}}},
       {hub, issuer, {"issuer certificate in slot 2", -3, "D", false, "CN=Two"}},
       "except those of a CA whose certificate is out of its dates"},
  };
  for (const auto& [what, issuers, expiries, except] : partial) {
    SCOPED_TRACE(what);
    // hub_.revocation keeps the value of the loop above; only what is known of each CA changes
    // here.
    certificates_.revocation = {issuers, {}};
    certificates_.expiries = expiries;
    EXPECT_THAT(Item("listening"), AllOf(StartsWith("pass: Devices can connect"), HasSubstr(except)));
    bool healthy = false;
    EXPECT_THAT(HealthJson(hub_, certificates_, healthy),
                AllOf(StartsWith(R"({"status":"ok",)"), EndsWith(R"("problem":""})")));
    EXPECT_TRUE(healthy);
    EXPECT_EQ(Model().system.front().value, "OK");
  }
  certificates_.expiries = {hub, issuer};
  // A list of a CA that the hub holds no certificate of is judged by no date: it counts only where a device brings that
  // CA.
  certificates_.revocation = {{current}, {"CN=Old CA"}};
  // The list of the unknown CA ran out a day ago, yet the row gives no advice and the hub stays
  // healthy.
  hub_.revocation = {true, {{"CN=Old CA", at(-24h)}, {"CN=Site CA", at(24h * 30)}}};
  EXPECT_THAT(Item("revocation"),
              EndsWith("The file also holds lists from \"CN=Old CA\", of which the hub holds no CA certificate: they "
                       "count only for a device that sends that CA in its chain, below a CA that the hub trusts. | "));
  EXPECT_TRUE(Model().healthy);
}

TEST_F(StatusTest, ListsTheUpdateOnlyWhenTheCheckHasAResult) {
  // Set for all the cases, which shows that a known version stays out of the rows while the state
  // is off, checking or failed.
  hub_.update.latestVersion = "1.3.0";
  const std::pair<UpdateState, std::string> cases[] = {
      {UpdateState::off, "absent"},
      {UpdateState::checking, "absent"},
      {UpdateState::failed, "absent"},
      {UpdateState::upToDate, "pass: Version 1.2.1 is the latest"},
      {UpdateState::available, "warn: Version 1.3.0 is available; this hub runs 1.2.1."},
  };
  for (const auto& [state, expected] : cases) {
    hub_.update.state = state;
    EXPECT_THAT(Item("update"), StartsWith(expected));
  }
}

TEST_F(StatusTest, ADeviceBeforeItsConnectRequestTakesAPlaceButIsNotConnected) {
  hub_.connectionsMax = 2;
  // Counts both connections, so all the places are taken, while the device count below is 1: only
  // the first has been accepted.
  hub_.stats.openConnections = 2;
  // The first connected 61 s ago, which gives 1m 1s. The second has a start 5 s ahead of now, and
  // its duration must come out as 0m 0s and not as a negative time.
  hub_.devices = Devices({{"", "10.0.0.1:1", "CN=a", "a", "CN=CA", "01:02", "u", true, hub_.now - 61s},
                          {"", "10.0.0.2:2", "", "", "", "", "", false, hub_.now + 5s}});
  const HealthModel model = Model();
  EXPECT_THAT(Item("connections"), StartsWith("warn: 2 of 2 BACnet/SC connections in use"));
  // Never the listening address 0.0.0.0, which no device can dial.
  EXPECT_EQ(model.statusArea.text, "Devices dial wss://hub.local:4443/ · 1 of 2 devices");
  EXPECT_THAT(Item("listening"), StartsWith("pass: Devices can connect to wss://hub.local:4443/, except new ones"));
  EXPECT_EQ(model.devicesArea.text, "1 connected · at most 2");
  EXPECT_THAT(StatusJson(model),
              AllOf(HasSubstr(R"({"address":"10.0.0.1:1","subject":"CN=a","vmac":"01:02","uuid":"u","accepted":true,)"
                              R"("since":"2026-Dec-23 23:58:59 UTC","duration":"1m 1s"})"),
                    HasSubstr(R"("duration":"0m 0s"}])")));
  EXPECT_THAT(PageAreaFragments(model).at("status"),
              HasSubstr(R"(<span>TLS only</span></span></td><td class="mono">10.0.0.2:2</td><td class="mono">-</td>)"
                        R"(<td class="mono">waiting for its Connect-Request</td>)"));
  EXPECT_THAT(VersionReportText(model), AllOf(HasSubstr("\nConnections: 2 of 2\n"),
                                              EndsWith(" connections=warn clock=pass dcc-password=pass\n")));
}

// A device that reads more slowly than it is sent loses what the hub has no room for, and its row says how much.
TEST_F(StatusTest, ADeviceThatReadsSlowlyShowsWhatItWasLeftOut) {
  ScPeerInfo slow{"", "10.0.0.1:1", "CN=a", "a", "CN=CA", "01:02", "u", true, hub_.now - 61s};
  slow.broadcastsDropped = 1200;
  slow.unicastsDropped = 1;
  // A copy with the unicast count at zero: that count must then vanish from the row and not appear
  // as 0. The single unicast of the first device checks the singular.
  ScPeerInfo broadcastsOnly = slow;
  broadcastsOnly.address = "10.0.0.2:2";
  broadcastsOnly.unicastsDropped = 0;
  hub_.devices = Devices({slow, broadcastsOnly, {"", "10.0.0.3:3", "CN=b", "b", "CN=CA", "03", "v", true, hub_.now}});
  const HealthModel model = Model();
  EXPECT_THAT(
      PageAreaFragments(model).at("status"),
      AllOf(HasSubstr(R"(<span>Connected</span></span><br><span class="muted">left out: 1200 broadcasts, 1 )"
                      R"(unicast</span></td><td class="mono">10.0.0.1:1</td>)"),
            HasSubstr(R"(<br><span class="muted">left out: 1200 broadcasts</span></td><td class="mono">10.0.0.2:2)"),
            HasSubstr(R"(<span>Connected</span></span></td><td class="mono">10.0.0.3:3</td>)")));
  // The third device lost nothing, so its duration follows directly on its start with no counter
  // between.
  EXPECT_THAT(StatusJson(model), AllOf(HasSubstr(R"("since":"2026-Dec-23 23:58:59 UTC","broadcastsDropped":1200,)"
                                                 R"("unicastsDropped":1,"duration")"),
                                       HasSubstr(R"("broadcastsDropped":1200,"duration")"),
                                       HasSubstr(R"("uuid":"v","accepted":true,"since":"2026-Dec-24 00:00:00 UTC",)"
                                                 R"("duration")")));
}

// What was written of each device is kept from one answer to the next: the answers must read as though written anew.
TEST_F(StatusTest, AnswersFromKeptDeviceTextsAreTheAnswersWrittenAnew) {
  // These two keep their texts from one call of the lambda to the next, so a stale text would show
  // as a difference from the answers that are written from nothing.
  DeviceJsonTexts json;
  DeviceRowTexts rows;
  const auto same = [&] {
    const HealthModel model = Model();
    DeviceJsonTexts anew;
    EXPECT_EQ(StatusJson(model, json), StatusJson(model));
    EXPECT_EQ(PageAreaFragments(model, rows), PageAreaFragments(model));
    EXPECT_EQ(ConnectedDevicesJson(model.hub.devices, json), ConnectedDevicesJson(model.hub.devices, anew));
  };
  // Each device has an id of its own, c1 and c2. Below, c1 is accepted under the same id, so its
  // kept text must be replaced and not shown again.
  const ScPeerInfo waiting{"c1", "10.0.0.1:1", "CN=a", "a", "CN=CA", "", "", false, hub_.now - 61s};
  const ScPeerInfo other{"c2", "10.0.0.2:2", "CN=b", "b", "CN=CA", "02:02", "v", true, hub_.now - 5s};
  hub_.devices = Devices({waiting, other});
  same();
  hub_.now += 1h;  // the same devices, an hour on
  same();
  // 61 s and one hour make 1h 1m 1s: the duration has to grow although the device itself has not
  // changed.
  EXPECT_THAT(StatusJson(Model(), json), HasSubstr(R"("duration":"1h 1m 1s"})"));
  ScPeerInfo accepted = waiting;
  accepted.vmac = "01:02";
  accepted.uuid = "u";
  accepted.accepted = true;
  hub_.devices = Devices({accepted});
  same();
  EXPECT_THAT(ConnectedDevicesJson(hub_.devices, json),
              Eq(R"([{"address":"10.0.0.1:1","subject":"CN=a","vmac":"01:02","uuid":"u","accepted":true}])"));
  // An empty list must leave nothing of the devices that were there.
  hub_.devices = Devices({});
  same();
}

TEST(DeviceTexts, WritesADeviceAgainOnlyWhenItComesOrChanges) {
  int written = 0;
  // Counts how often a text is made, which is how the test tells a kept text from a new one with
  // the same words.
  DeviceTexts<std::string> texts([&written](const ScPeerInfo& device) {
    ++written;
    return device.name + " " + device.vmac + (device.accepted ? " accepted" : "");
  });
  const auto of = [&texts](std::vector<ScPeerInfo> devices) {
    std::vector<std::string> shown;
    // The texts are copied out at once, so the comparison does not depend on how long the pointers
    // from Of remain good.
    for (const std::string* text : texts.Of(std::make_shared<const std::vector<ScPeerInfo>>(std::move(devices))))
      shown.push_back(*text);
    return shown;
  };
  ScPeerInfo a, b;
  a.name = "a";
  b.name = "b";
  ScPeerInfo bAccepted = b;
  bAccepted.vmac = "02";
  bAccepted.accepted = true;

  EXPECT_THAT(of({a, b}), ElementsAre("a ", "b "));
  EXPECT_THAT(of({a, b}), ElementsAre("a ", "b "));
  // Two devices, two calls, two texts made: the second call reused both.
  EXPECT_EQ(written, 2);
  // b has changed and the order is reversed: only b is made again, and each text must follow its
  // device and not its place.
  EXPECT_THAT(of({bAccepted, a}), ElementsAre("b 02 accepted", "a "));
  EXPECT_EQ(written, 3);
  EXPECT_THAT(of({bAccepted}), ElementsAre("b 02 accepted"));
  EXPECT_THAT(of({a, bAccepted}), ElementsAre("a ", "b 02 accepted"));  // one that left is written anew
  EXPECT_EQ(written, 4);
  ScPeerInfo aLater = a;  // whatever of a device changes, it is written again
  // The text does not show this field, so only the count can reveal that it was made again.
  aLater.connectedAt += std::chrono::seconds(1);
  EXPECT_THAT(of({aLater, bAccepted}), ElementsAre("a ", "b 02 accepted"));
  EXPECT_EQ(written, 5);
  // Only a list made by hand names two devices alike.
  ScPeerInfo twin = a;
  twin.vmac = "03";
  EXPECT_THAT(of({a, twin}), ElementsAre("a ", "a 03"));
}

TEST_F(StatusTest, AHubConnectionThatCannotBeDialledIsNotSaidToBeDialling) {
  const auto connector = [this] {
    for (const StatusRow& row : Model().system) {
      if (row.key == "connector") return row.value;
    }
    return std::string("absent");
  };
  EXPECT_EQ(connector(), "Off");
  hub_.connectorUri = "wss://primary:4443/";
  EXPECT_EQ(connector(), "Dialing wss://primary:4443/");
  hub_.connectorRefusal = "certificate file(s) missing/unreadable";
  EXPECT_EQ(connector(), "Can't dial wss://primary:4443/: certificate file(s) missing/unreadable");
}

TEST_F(StatusTest, MetricsCarryEachCounterUnderItsOwnName) {
  hub_.uptimeSeconds = 61;
  // Each counter has a value of its own, so two fields swapped in the answer would show. The
  // number 4 is not used, as connectionsMax already has it.
  hub_.stats = {.connects = 1,
                .disconnects = 2,
                .rateLimited = 3,
                .framesReceived = 5,
                .octetsReceived = 6,
                .framesSent = 7,
                .octetsSent = 8,
                .transmitQueueOverflows = 9,
                .broadcastsDropped = 11,
                .unicastsDropped = 12,
                .openConnections = 10};
  EXPECT_EQ(MetricsJson(hub_),
            R"({"uptime_seconds":61,"uptime":"1m 1s","sc_hub_connections_current":10,"sc_hub_connections_max":4,)"
            R"("sc_total_connects":1,"sc_total_disconnects":2,"sc_rate_limit_rejections":3,"sc_rx_messages":5,)"
            R"("sc_rx_bytes":6,"sc_tx_messages":7,"sc_tx_bytes":8,"sc_tx_queue_overflows":9,)"
            R"("sc_tx_broadcasts_dropped":11,"sc_tx_unicasts_dropped":12})");
  EXPECT_THAT(PageAreaFragments(Model()).at("status"), HasSubstr(R"(vq-stattile--warning" data-tile="ratelimit")"));
}

TEST_F(StatusTest, TheBannerAndTheCertificateAlertShowOnlyWhenDue) {
  EXPECT_EQ(PageAreaFragments(Model()).at("banner"), "");
  // The alert is in the page even when it is not due and is hidden by a class, whereas the banner
  // is left out altogether.
  EXPECT_THAT(PageAreaFragments(Model()).at("devices"), HasSubstr(R"(hub-alert hide" role="status" id="certfirst")"));
  EXPECT_EQ(Item("keylog"), "absent");

  hub_.keyLogOn = true;
  certificates_.chainOk = false;
  EXPECT_THAT(PageAreaFragments(Model()).at("banner"), HasSubstr(R"(id="keylog-on")"));
  EXPECT_THAT(PageAreaFragments(Model()).at("devices"), HasSubstr(R"(hub-alert" role="status" id="certfirst")"));
  // A chain that lacks a CA of the folder needs no new certificate.
  EXPECT_THAT(PageAreaFragments(Model()).at("devices"), HasSubstr("where one is installed, to see in step 1 what"));
  EXPECT_THAT(Item("keylog"), StartsWith("warn"));
}

TEST_F(StatusTest, NoTextFromOutsideBecomesMarkup) {
  // Closes a quoted attribute and its tag and then opens an element, so it would break out of text
  // and attributes alike if left unescaped.
  const std::string markup = "\"><x>";
  // Puts the text into seven fields of a device; the lines below do the same for names, paths,
  // addresses, the update and the certificate problem.
  hub_.devices = Devices({{markup, markup, markup, markup, markup, markup, markup, true, hub_.now}});
  hub_.identity.deviceName = hub_.certDir = hub_.certPaths.folder = hub_.keyLogPath = markup;
  hub_.listenUri = hub_.hubUri = hub_.connectorUri = markup;
  hub_.update.latestVersion = hub_.update.downloadUrl = markup;
  hub_.update.state = UpdateState::available;
  hub_.keyLogOn = true;
  certificates_ = {false, markup, {}};

  std::string html;
  for (const auto& [area, fragment] : PageAreaFragments(Model())) html += fragment;
  // The escaped text must be present as well: without that, a page that dropped the text would
  // pass.
  EXPECT_THAT(html, AllOf(Not(HasSubstr("<x>")), HasSubstr("<td>&quot;&gt;&lt;x&gt;</td>")));
}

}  // namespace
