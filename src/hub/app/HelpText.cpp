/*
 * Prints the hub's three informational texts to standard output: its versions, the short list of
 * console keys and the full usage text. The usage text is a printf format whose gaps PrintUsage
 * fills from the same constants that the settings code uses, so those limits and defaults stay in
 * step by themselves. One gap takes a whole section on updates, chosen at run time by whether
 * UpdateServiceUrl finds an address. Nothing here changes any state, but numbers written out in
 * the text have to be kept in step with the code by hand.
 */
#include "hub/app/HelpText.h"

#include <cstdio>

#include "common/Product.h"
#include "hub/app/EffectiveSettings.h"
#include "hub/app/SettingLimits.h"
#include "hub/app/StackAdapter.h"

namespace {

// This is a printf format, not plain text: it holds nine conversions, and PrintUsage must pass its
// arguments in the same order and of matching types. A literal percent sign has to be written
// twice. Quotes, brackets and backslashes need no escaping in the raw string, which ends only at a
// closing bracket followed by help and a quote. Numbers spelled out here, such as ports 4443 and
// 8080, "./certs" and the 3600 seconds, repeat defaults and limits of EffectiveSettings and must
// change along with them. A new option also needs an entry in the table of CommandLine.cpp.
constexpr char kUsageFormat[] = R"help(
Usage: Vornholt-BACnet-SC-Hub [options]

The hub is reachable only over BACnet/SC (there is no BACnet/IP port).

Options:
  --help, -h, /?      Show this help and exit.
  --version           Show version information and exit.
  --deviceID <n>      BACnet device instance (0..4194302). Default 389022.

Device and logging:
  --device-name <name>
                      The Device's Object_Name - must be unique on the BACnet
                      internetwork; 1 to %u bytes of UTF-8. Default "%s".
  --sc-network-number <n>
                      Network_Number (1..65534) of Network Port 2 (BACnet/SC),
                      reported as configured. Default: not set.
  --log-messages      Print a line for every BACnet/SC message received and sent.
                      Slows the hub; use it to look into a problem.
  --log-file <path>   Also write all console output to this file, rotating it.
  --log-max-size-mb <n>
                      Rotate the log file at this size. Default 10.
  --log-max-files <n> Old log files kept (<path>.1 ... <path>.n). Default 5.

Network adapter:
  --ip-address <address or adapter name>
                      The network adapter the hub advertises: an IPv4 address of
                      this computer (192.168.1.20) or an adapter name (eth0).
                      Sets the hub URI --generate-csr asks for (the certificate's
                      subjectAltName) and the web page shows. The listeners
                      still accept on every adapter. Default: the first IPv4
                      adapter.

BACnet/SC options (NM-SCH-B hub function):
  --sc-port <n>       WebSocket/TLS port for the hub accept URI. Default 4443.
  --sc-cert-dir <dir> The certificate folder: a CARI tree (cert1/device-<n>/port-2/
                      opr-hub.pem, key-hub.pem, csr-hub.pem, cert1/issuer/iss-1.pem;
                      ANSI/ASHRAE 135-2024 Annex AA.2), or an older release's
                      names (operational-certificate.pem ..., hub.crt ...). See
                      --generate-csr below. Default "./certs".
  --sc-hub-uri <wss://host:port/path>
                      Also run the hub CONNECTOR role: dial out to another hub at
                      this URI. Off by default (the hub function above is all
                      a B-SCHUB hub needs).
  --sc-failover-uri <wss://host:port/path>
                      Optional failover hub URI, used only if --sc-hub-uri is
                      also given.
  --sc-max-hub-connections <n>
                      Max BACnet/SC devices connected to the hub at once, 1 to %u.
                      Default %u.
  --sc-rate-limit <n>
                      Max NEW BACnet/SC connection attempts/second from any one
                      source address. Excess attempts are refused before the TLS
                      handshake. 0 = no limit. Default %u.
  --sc-rate-limit-total <n>
                      Max NEW BACnet/SC connection attempts/second for the whole
                      listener, all addresses together. 0 = no limit. Default %u.
  --sc-accept-hub-without-hello [on|off]
                      Compatibility, off by default: let the hub connector
                      (--sc-hub-uri) accept a hub whose Connect-Accept omits
                      the Hello option the standard requires. Deviates from
                      ANSI/ASHRAE 135 - see the manual, "BACnet/SC compatibility".
  --sc-accept-device-without-hello [on|off]
                      Compatibility, off by default: accept a device whose
                      Connect-Request omits the Hello option.
                      Deviates from ANSI/ASHRAE 135 - see the manual as above.
  --sc-send-without-hello [on|off]
                      Compatibility, off by default: leave the Hello option out
                      of the Connect messages the hub sends. Devices that follow
                      ANSI/ASHRAE 135 may refuse to connect - see the manual.
  --sc-keylog-file <file>
                      DEBUGGING ONLY: append the TLS session secrets of every
                      BACnet/SC connection (hub function and hub connector) to
                      <file>, in the NSS key log format, so Wireshark can decrypt
                      a capture (Preferences > Protocols > TLS > (Pre)-Master-
                      Secret log filename).
                      Anyone with the file and a capture can read the traffic.
                      Command line only; no config-file key.

This hub's certificate (CARI files in --sc-cert-dir; each runs, then exits):
  The hub never signs certificates. Your Certificate Authority (CA) does: any CA
  that signs a certificate signing request. For one made with openssl, see the
  manual, "A CA of your own, made with openssl" (in section 3). Requests and
  responses are CARI zips (ANSI/ASHRAE 135-2024 Annex AA.2).
  --generate-csr      A new private key for this hub and a certificate request:
                      cert1/device-<deviceID>/port-2/{key,csr}-hub.pem, and
                      hub-cari-request.zip (the request only) to send to the CA.
                      With a key already there, writes the zip from its request.
  --import-cari <zip> Install the CA's CARI response: the hub's certificate and
                      the issuer certificate(s). Checked first: the certificate
                      must be for this hub's request and signed by an issuer in
                      the zip. Restart the hub afterwards. A response whose CA
                      replaces one the hub trusts is installed only after a
                      yes on a terminal, or with --replace-issuers.
  --replace-issuers   With --import-cari: install a response from another CA,
                      whose certificates replace the trusted issuers. Devices
                      with certificates from the old CA are then refused.
  --migrate-certs     Copy an older release's certificate folder (operational-
                      certificate.pem ..., or hub.crt ...) into the CARI layout. The
                      old files are left as they are.
  --inspect <file>    Say what a certificate, CSR, key, CARI zip or .pfx (with an
                      empty password: it asks for none) is, list every field, and
                      check it against this hub's certificates (the web page's
                      Inspect area). Exits 1 if a check fails.
  --cert-hub-uri <wss://host:port/>
                      The hub URI devices dial; --generate-csr asks for its host
                      in the certificate's subjectAltName. Default: this machine's
                      IPv4 address and --sc-port.
  --stage-timeout <seconds>
                      Drop a certificate change written over BACnet and not yet
                      activated when nothing has happened to it for this long,
                      1 to 3600. Default 3600. Command line only; no config-file
                      key.

HTTP status page, health/metrics and certificate upload:
  --http-port <n>     TCP port for GET / (status page), the read-only GET /health,
                      GET /metrics and
                      POST /certs/<slot> HTTP endpoints. Default 8080.
                      GET /health and GET /metrics need no authentication.
                      POST /certs/<slot> (slot: operational, csr, issuer1, issuer2)
                      requires "Authorization: Bearer <http-upload-token>" and
                      is DISABLED ENTIRELY if http-upload-token is not set - see
                      the manual, "Uploading a certificate".
  --http-bind <addr>  Interface the HTTP endpoints above bind to. Default
                      127.0.0.1 (loopback only). Binding anywhere else (e.g.
                      0.0.0.0, or a LAN address) is a real security tradeoff -
                      GET /, /health and /metrics have NO authentication, and
                      without --http-tls it is plain HTTP - see the manual,
                      "Security" before setting this to anything else.
  --http-tls [on|off] Serve the HTTP endpoints over HTTPS (TLS 1.2/1.3). Uses the
                      hub's operational certificate and private key
                      unless --http-tls-cert/--http-tls-key say otherwise.
  --http-tls-cert <file>, --http-tls-key <file>
                      Certificate (PEM, may include its chain) and key for --http-tls.
  --http-rate-limit <n>
                      Max NEW web connections/second from any one source address
                      (a page opens one for each of its files). Excess ones are
                      closed before the TLS handshake or the request. 0 = no
                      limit. Default %u.
  --http-rate-limit-total <n>
                      Max NEW web connections/second, all addresses together.
                      0 = no limit. Default %u.

Running as a service (systemd; run these as root):
  --install-service   Install and enable the "BACnetSCHub" unit. It runs the hub
                      as the system user "bacnet-sc-hub" (created if missing),
                      in a sandbox where it may write only to its certificate
                      folder and its log file's folder, which it then owns. Only
                      --config is kept: put every other setting in that file.
  --uninstall-service Stop and remove the unit. The user, the configuration and
                      the certificates stay.
  --service           How the unit starts the hub; not for use from a shell.
                      SIGTERM and SIGINT stop the hub cleanly, and so does SIGHUP
                      (a closed terminal) when it runs from a shell; under the
                      unit SIGHUP is ignored. SIGUSR1 and SIGUSR2 always are.

Config file:
  --config <path>     Read settings from a "key = value" file. The settings
                      above have keys of the same name without "--" (--deviceID
                      is device-id; example.conf lists them all). An option on the
                      command line still wins over the file. dcc-password,
                      sc-key-password and http-upload-token can ONLY be set in
                      the file, so they never show in process listings - see
                      the manual, "Configuration file". An encrypted private
                      key's password is otherwise asked for once at start-up.

Updates and feedback:
%s
Console:
  Log lines are coloured by level on a terminal (NO_COLOR=1 turns that off).
  Started from a console, the hub opens its status page in your web browser.
  Keys: h help, m health/metrics snapshot, q quit, up/down change Analog Input 1.
)help";

// Goes into the %s under "Updates and feedback:" when there is an address to ask. It is an
// argument and not a format, so a percent sign in it would be printed as it stands. The text
// begins right after the opening bracket, because a line break there would put an empty line below
// the heading. Its own final line break, followed by the one after %s in the format, makes the
// empty line before "Console:".
constexpr char kUpdateServiceHelp[] =
    R"help(  --no-update-check   Don't ask Vornholt's update service for a newer version. By
                      default the hub asks at start-up and every 24 hours (an
                      HTTPS GET of a version file; nothing about this hub or site
                      is sent) and shows a newer version on the console and the
                      status page. It never downloads or installs anything.
                      Config file: check-for-updates = false.
  The About page (/about) shows the versions, checks for updates on request and
  sends feedback to Vornholt.
)help";

// The counterpart for when UpdateServiceUrl returns an empty string. That depends on the
// environment as well as on the build: with VORNHOLT_UPDATE_BASE_URL set to an address, a build
// without one of its own shows the other text. The switch is still described here because
// CheckKnownOptions accepts it either way, so a command line that has it works with both kinds of
// build. This text must begin and end like the one above, since both fill the same gap.
constexpr char kNoUpdateServiceHelp[] =
    R"help(  --no-update-check   Don't ask for a newer version. This build was made without
                      the address of an update service, so the hub never asks
                      and sends no feedback, with this option or without it.
                      Config file: check-for-updates = false.
  The About page (/about) shows the versions.
)help";

}  // namespace

// Writes one line for each part that has a version of its own: the program, the BACnet stack and
// the common helper code. PrintHelp uses it as its heading, so a line added here appears there
// too.
void PrintVersion() {
  std::printf("%s v%s\n", kProgramDisplayName, kProgramVersion);
  // The stack is asked for its version at run time, whereas the other two are constants of this
  // build. The temporary string lives until the end of the statement, so c_str() stays valid for
  // the whole call.
  std::printf("QVR BACnet Stack version: %s\n", StackAdapter::VersionText().c_str());
  std::printf("Common helper (common/) version: %s\n", kCommonHelperVersion);
}

// The short help about keys, as opposed to PrintUsage, which explains the command-line options.
// Keys are also listed in the "Console:" section of kUsageFormat, so a change to a key has to be
// made in both texts.
void PrintHelp() {
  PrintVersion();
  // fputs neither interprets percent signs nor adds a line break, so the text carries its own at
  // the end of each line. The step of 1.1 is written out here and has to follow the code that
  // handles the keys.
  std::fputs(
      "Commands:\n"
      "  h     - show this help (version + commands)\n"
      "  q     - quit\n"
      "  up    - increase Analog Input 1 by 1.1\n"
      "  down  - decrease Analog Input 1 by 1.1\n",
      stdout);
}

// Fills the gaps of kUsageFormat in the order in which they stand in the text: the name length and
// default name, the highest and the default number of connections, the two BACnet/SC rate limits,
// the two web rate limits, and last the update section. The numbers shown are the built-in
// defaults, not what a configuration file or the command line has set.
void PrintUsage() {
  // UINT16_MAX is the upper bound that OptionNonZeroUInt16 applies to --sc-max-hub-connections, so
  // the text reads "1 to 65535". The numeric gaps are %u, which does not fit a 64-bit constant:
  // kMaxStageTimeoutSeconds, for one, would need PRIu64 as in ResolveStageTimeout. Inserting a gap
  // in the middle of the text means inserting its argument at the same position here; otherwise a
  // number could land on a %s, which is undefined behaviour.
  std::printf(kUsageFormat, kMaxDeviceNameLength, kProgramDisplayName, UINT16_MAX, kDefaultMaxHubConnections,
              kDefaultRateLimit, kDefaultRateLimitTotal, kDefaultHttpRateLimit, kDefaultHttpRateLimitTotal,
              UpdateServiceUrl().empty() ? kNoUpdateServiceHelp : kUpdateServiceHelp);
}
