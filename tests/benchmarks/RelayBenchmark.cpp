// What the hub program relays on loopback, measured from outside with BACnet/SC devices of our own.
//
// usage: relay_benchmark HUB_PROGRAM flood|busy [--devices N] [--threads N] [--seconds S] [--large]
//
// It starts HUB_PROGRAM (e.g. build/release/Vornholt-BACnet-SC-Hub) on free ports, with trial certificates that it
// makes in a temporary folder, joins its devices over TLS 1.3 WebSockets and ends the hub when done. Every frame
// carries its sender's sequence number, so that anything lost, doubled or out of order is counted.
//
//   flood  N devices (default 100) in pairs, each pair a ReadProperty and its answer every 20 to 100 ms. Their round
//          trips are measured for S seconds (default 5) idle, then for S seconds while one more device sends to
//          another as fast as the hub takes it. Fails when the flooded median round trip is more than twice the idle
//          one, or when anything is lost, disordered or closed.
//   busy   N devices (default 192) in pairs, spread over a few threads (default 6), every pair keeping 16 frames in
//          flight for S seconds (default 3). Fails when anything is lost, disordered or closed.
//
// --large sends 1400-octet AtomicReadFile answers in place of the small ReadProperty ones. The last line of output
// is one JSON object. Run it on a quiet machine, pinned apart from other work (taskset), and compare runs with runs.

#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <sys/epoll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>
#include <vector>

#include "benchmarks/RelayBenchDevice.h"
#include "hub/support/FreePort.h"

namespace RelayBenchmark {
namespace {

constexpr const char* kUsage =
    "usage: relay_benchmark HUB_PROGRAM flood|busy [--devices N] [--threads N] [--seconds S] [--large]\n"
    "  flood  N devices (default 100) in pairs, a request and its answer every 20-100 ms; their round trip\n"
    "         idle and while one more device floods another, S seconds each (default 5)\n"
    "  busy   N devices (default 192) over a few threads (default 6), every pair keeping 16 frames in flight\n"
    "         for S seconds (default 3)\n"
    "  --large  1400-octet frames in place of small ones\n"
    "It starts HUB_PROGRAM on free ports with trial certificates of its own, and ends it when done.\n";

using Clock = std::chrono::steady_clock;
using std::chrono::duration;
using namespace std::string_literals;

pid_t hubPid = 0;
std::filesystem::path temporaryFolder;

[[noreturn]] void Fail(const std::string& what) {
  if (hubPid > 0) kill(hubPid, SIGTERM), waitpid(hubPid, nullptr, 0);
  if (!temporaryFolder.empty()) std::filesystem::remove_all(temporaryFolder);
  std::fprintf(stderr, "relay_benchmark: %s\n", what.c_str());
  std::printf("{\"error\": \"%s\"}\n", what.c_str());
  std::exit(1);
}

// NPDU version 1; control 0x04 when an answer is expected (ASHRAE 135 6.2.2).
const std::string kNpduExpectingReply = "\x01\x04"s;
const std::string kNpdu = "\x01\x00"s;

// ReadProperty of Analog Input 1's Present_Value, and its Complex-ACK with the REAL 21.5 (clauses 15.5, 20.1).
std::string ReadPropertyRequest(uint8_t invokeId) {
  return kNpduExpectingReply + "\x00\x05"s + char(invokeId) + "\x0c\x0c\0\0\0\x01\x19\x55"s;
}
std::string ReadPropertyAck(uint8_t invokeId) {
  return kNpdu + "\x30"s + char(invokeId) + "\x0c\x0c\0\0\0\x01\x19\x55\x3e\x44\x41\xac\0\0\x3f"s;
}
// An AtomicReadFile-ACK of 1400 octets of stream data (clause 14.1).
std::string ReadFileAck(uint8_t invokeId) {
  return kNpdu + "\x30"s + char(invokeId) + "\x06\x10\x0e\x31\0\x65\xfe\x05\x78"s + std::string(1400, 'x') + "\x0f";
}

template <typename Item>
struct Freer {
  void operator()(Item* item) const;
};
template <>
void Freer<X509>::operator()(X509* item) const {
  X509_free(item);
}
template <>
void Freer<EVP_PKEY>::operator()(EVP_PKEY* item) const {
  EVP_PKEY_free(item);
}
template <>
void Freer<SSL_CTX>::operator()(SSL_CTX* item) const {
  SSL_CTX_free(item);
}
template <typename Item>
using Owned = std::unique_ptr<Item, Freer<Item>>;

/// A throwaway certificate authority, the hub's certificate folder, and one certificate that all devices share.
class TrialCertificates {
 public:
  explicit TrialCertificates(const std::filesystem::path& hubFolder)
      : authorityKey_(EVP_EC_gen("P-256")), deviceKey_(EVP_EC_gen("P-256")) {
    authority_ = Certify("Relay benchmark CA", authorityKey_.get(), nullptr);
    device_ = Certify("Relay benchmark device", deviceKey_.get(), authority_.get());
    Owned<EVP_PKEY> hubKey{EVP_EC_gen("P-256")};
    Owned<X509> hub = Certify("Relay benchmark hub", hubKey.get(), authority_.get());
    std::filesystem::create_directories(hubFolder);
    WritePem(hubFolder / "operational-certificate.pem", [&](FILE* file) { return PEM_write_X509(file, hub.get()); });
    WritePem(hubFolder / "issuer-certificate.pem", [&](FILE* file) { return PEM_write_X509(file, authority_.get()); });
    WritePem(hubFolder / "private-key.pem", [&](FILE* file) {
      return PEM_write_PrivateKey(file, hubKey.get(), nullptr, nullptr, 0, nullptr, nullptr);
    });
  }

  /// A TLS 1.3 client context that presents the device certificate and trusts only the trial authority.
  Owned<SSL_CTX> DeviceContext() const {
    Owned<SSL_CTX> tls{SSL_CTX_new(TLS_client_method())};
    SSL_CTX_set_min_proto_version(tls.get(), TLS1_3_VERSION);
    SSL_CTX_set_mode(tls.get(), SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    SSL_CTX_set_read_ahead(tls.get(), 1);
    if (SSL_CTX_use_certificate(tls.get(), device_.get()) != 1 ||
        SSL_CTX_use_PrivateKey(tls.get(), deviceKey_.get()) != 1)
      Fail("cannot load the device certificate");
    X509_STORE_add_cert(SSL_CTX_get_cert_store(tls.get()), authority_.get());
    SSL_CTX_set_verify(tls.get(), SSL_VERIFY_PEER, nullptr);
    return tls;
  }

 private:
  // An authority when `issuer` is null, else a device certificate for both ends of TLS.
  Owned<X509> Certify(const char* commonName, EVP_PKEY* key, X509* issuer) {
    Owned<X509> certificate{X509_new()};
    X509* made = certificate.get();
    X509_set_version(made, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(made), ++serial_);
    X509_gmtime_adj(X509_getm_notBefore(made), -86400);
    X509_gmtime_adj(X509_getm_notAfter(made), 30 * 86400);
    X509_set_pubkey(made, key);
    X509_NAME_add_entry_by_txt(X509_get_subject_name(made), "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    X509_set_issuer_name(made, X509_get_subject_name(issuer ? issuer : made));
    const std::vector<std::pair<int, const char*>> authority{{NID_basic_constraints, "critical,CA:TRUE"},
                                                             {NID_key_usage, "critical,keyCertSign,cRLSign"}};
    const std::vector<std::pair<int, const char*>> node{{NID_basic_constraints, "critical,CA:FALSE"},
                                                        {NID_key_usage, "critical,digitalSignature"},
                                                        {NID_ext_key_usage, "serverAuth,clientAuth"}};
    std::vector<std::pair<int, const char*>> extensions = issuer ? node : authority;
    extensions.insert(extensions.end(),
                      {{NID_subject_key_identifier, "hash"}, {NID_authority_key_identifier, "keyid"}});
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer ? issuer : made, made, nullptr, nullptr, 0);
    for (const auto& [nid, value] : extensions) {
      X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
      if (!extension || !X509_add_ext(made, extension, -1)) Fail("cannot make a trial certificate");
      X509_EXTENSION_free(extension);
    }
    if (!X509_sign(made, issuer ? authorityKey_.get() : key, EVP_sha256())) Fail("cannot sign a trial certificate");
    return certificate;
  }

  template <typename Write>
  static void WritePem(const std::filesystem::path& path, Write write) {
    FILE* file = std::fopen(path.c_str(), "w");
    if (!file || !write(file) || std::fclose(file) != 0) Fail("cannot write " + path.string());
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  }

  long serial_ = Clock::now().time_since_epoch().count() & 0xffffff;
  Owned<EVP_PKEY> authorityKey_;
  Owned<EVP_PKEY> deviceKey_;
  Owned<X509> authority_;
  Owned<X509> device_;
};

uint16_t PortForTheHub() {
  const uint16_t port = FreePort();
  if (port == 0) Fail("no free port");
  return port;
}

void EndHubAndLeave(int signal) {
  if (hubPid > 0) kill(hubPid, SIGTERM);
  _exit(128 + signal);
}

/// The hub program, run in its own folder with its output in hub.log there, until `Stop`.
class HubProcess {
 public:
  HubProcess(const std::string& program, const std::filesystem::path& folder, unsigned devices)
      : log_(folder / "hub.log"), scPort_(PortForTheHub()) {
    const std::vector<std::string> arguments{program,
                                             "--sc-port",
                                             std::to_string(scPort_),
                                             "--http-port",
                                             std::to_string(PortForTheHub()),
                                             "--sc-cert-dir",
                                             (folder / "certs").string(),
                                             "--sc-max-hub-connections",
                                             std::to_string(devices + 8),
                                             "--sc-rate-limit",
                                             "0",
                                             "--sc-rate-limit-total",
                                             "0",
                                             "--no-update-check"};
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    hubPid = fork();
    if (hubPid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);  // Not left running when the benchmark dies.
      const int output = open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int input = open("/dev/null", O_RDONLY);
      if (chdir(folder.c_str()) != 0 || output < 0 || input < 0) _exit(127);
      dup2(input, 0), dup2(output, 1), dup2(output, 2);
      execv(program.c_str(), argv.data());
      dprintf(2, "cannot run %s: %s\n", program.c_str(), std::strerror(errno));
      _exit(127);
    }
    if (hubPid < 0) Fail("cannot start the hub");
    std::signal(SIGINT, EndHubAndLeave);
    std::signal(SIGTERM, EndHubAndLeave);
    WaitUntilListening();
  }

  ~HubProcess() { Stop(); }

  uint16_t scPort() const { return scPort_; }

  void Stop() {
    if (hubPid <= 0) return;
    kill(hubPid, SIGTERM);
    for (int tries = 0; tries < 100 && waitpid(hubPid, nullptr, WNOHANG) == 0; ++tries)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (waitpid(hubPid, nullptr, WNOHANG) == 0) kill(hubPid, SIGKILL), waitpid(hubPid, nullptr, 0);
    hubPid = 0;
  }

 private:
  void WaitUntilListening() {
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < deadline) {
      if (waitpid(hubPid, nullptr, WNOHANG) == hubPid) hubPid = 0, FailWithLog("the hub ended at start-up");
      const int probe = socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in hub{};
      hub.sin_family = AF_INET;
      hub.sin_port = htons(scPort_);
      hub.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      const bool listening = connect(probe, reinterpret_cast<sockaddr*>(&hub), sizeof hub) == 0;
      close(probe);
      if (listening) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    FailWithLog("the hub does not listen");
  }

  [[noreturn]] void FailWithLog(const std::string& what) {
    std::ifstream log(log_);
    std::fprintf(stderr, "%s", std::string(std::istreambuf_iterator<char>(log), {}).c_str());
    Stop();
    Fail(what);
  }

  std::filesystem::path log_;
  uint16_t scPort_;
};

// The order matters: devices go on asking until `drain`, and flood during `loadSettle` and `loaded`.
enum class Phase { settle, idle, loadSettle, loaded, drain, stop };

enum class Role { asker, answerer, flooder, sink, echo };

/// Devices that one thread runs with one epoll loop, each in its role, until the phase is `stop`.
class DeviceLoop {
 public:
  DeviceLoop(const std::atomic<Phase>& phase, bool large) : phase_(phase), large_(large) {}

  void Add(RelayBenchDevice& device, Role role) { members_.push_back({&device, role}); }

  void Run() {
    const int poller = epoll_create1(0);
    for (size_t i = 0; i < members_.size(); ++i) {
      epoll_event event{EPOLLIN | EPOLLOUT | EPOLLET | EPOLLRDHUP, {.u64 = i}};
      epoll_ctl(poller, EPOLL_CTL_ADD, members_[i].device->fd(), &event);
    }
    Phase seen = Phase::settle;
    for (Phase now; (now = phase_.load()) != Phase::stop;) {
      if (now != seen && now == Phase::loaded) StartEchoes();
      seen = now;
      SendDue(now);
      for (Member& member : members_) member.device->Flush();
      epoll_event events[256];
      const int count = epoll_wait(poller, events, std::size(events), 1);
      for (int e = 0; e < count; ++e) {
        Member& member = members_[events[e].data.u64];
        member.device->Receive([&](const Relayed& frame) { Take(member, frame, seen); });
        member.device->Flush();
      }
    }
    close(poller);
  }

  /// Round trips in microseconds, of the requests sent and answered while idle and while loaded.
  std::vector<double> idleTrips;
  std::vector<double> loadedTrips;

 private:
  struct Member {
    RelayBenchDevice* device;
    Role role;
    Clock::time_point due{};
    Clock::time_point askedAt{};
    Phase askedIn = Phase::settle;
    bool asking = false;
    uint8_t invokeId = 0;
  };

  std::string Answer(uint8_t invokeId) const { return large_ ? ReadFileAck(invokeId) : ReadPropertyAck(invokeId); }

  void StartEchoes() {
    for (Member& member : members_)
      for (int i = 0; member.role == Role::echo && i < 8; ++i) member.device->Send(member.device->partner(), Answer(0));
  }

  void SendDue(Phase phase) {
    const Clock::time_point now = Clock::now();
    for (Member& member : members_) {
      RelayBenchDevice& device = *member.device;
      if (member.role == Role::asker && phase < Phase::drain && !member.asking && now >= member.due) {
        device.Send(device.partner(), ReadPropertyRequest(++member.invokeId));
        member.asking = true, member.askedAt = now, member.askedIn = phase;
        member.due = now + std::chrono::microseconds(std::uniform_int_distribution(20000, 100000)(random_));
      }
      // Enough to keep the socket full until the next pass; the hub decides how fast it goes.
      const bool flooding = phase == Phase::loadSettle || phase == Phase::loaded;
      while (member.role == Role::flooder && flooding && device.Queued() < (256 << 10))
        device.Send(device.partner(), Answer(0));
    }
  }

  void Take(Member& member, const Relayed& frame, Phase phase) {
    RelayBenchDevice& device = *member.device;
    if (member.role == Role::answerer && frame.npdu.size() > 4) device.Send(frame.origin, Answer(frame.npdu[4]));
    if (member.role == Role::echo && phase == Phase::loaded) device.Send(frame.origin, frame.npdu);
    if (member.role != Role::asker || !member.asking) return;
    member.asking = false;
    const double trip = duration<double, std::micro>(Clock::now() - member.askedAt).count();
    if (member.askedIn == phase && phase == Phase::idle) idleTrips.push_back(trip);
    if (member.askedIn == phase && phase == Phase::loaded) loadedTrips.push_back(trip);
  }

  const std::atomic<Phase>& phase_;
  const bool large_;
  std::vector<Member> members_;
  std::minstd_rand random_{std::random_device{}()};
};

struct Options {
  std::string hub;
  std::string scenario;
  unsigned devices = 0;
  unsigned threads = 6;
  double seconds = 0;
  bool large = false;
};

/// The devices joined to the hub, the loops that run them, and the phase they all follow.
class Run {
 public:
  Run(const Options& options, const HubProcess& hub, SSL_CTX* tls, unsigned devices) {
    const auto start = Clock::now();
    for (unsigned i = 0; i < devices; ++i) {
      devices_.push_back(std::make_unique<RelayBenchDevice>(i, RelayBenchDevice::VmacOf(i ^ 1)));
      if (const std::string error = devices_.back()->Join(tls, hub.scPort()); !error.empty())
        Fail("device " + std::to_string(i) + ": " + error);
    }
    joinsPerSecond_ = devices / duration<double>(Clock::now() - start).count();
    std::printf("%u devices joined, %.0f a second\n", devices, joinsPerSecond_);
    for (unsigned i = 0; i < std::max(options.threads, 1u); ++i)
      loops_.push_back(std::make_unique<DeviceLoop>(phase_, options.large));
  }

  double JoinsPerSecond() const { return joinsPerSecond_; }
  RelayBenchDevice& device(unsigned i) { return *devices_[i]; }
  DeviceLoop& loop(unsigned i) { return *loops_[i]; }
  size_t loops() const { return loops_.size(); }

  void Start() {
    for (auto& loop : loops_) threads_.emplace_back([&loop] { loop->Run(); });
  }

  void Enter(Phase phase, double seconds = 0) {
    phase_ = phase;
    std::this_thread::sleep_for(duration<double>(seconds));
  }

  /// Lets what is on its way arrive: until every frame sent was received and nothing has moved for a while, or 10 s.
  void DrainAndStop() {
    phase_ = Phase::drain;
    uint64_t last = ~0ull;
    for (const auto deadline = Clock::now() + std::chrono::seconds(10); Clock::now() < deadline;) {
      const uint64_t sent = Total(&RelayBenchDevice::sent), received = Total(&RelayBenchDevice::received);
      if (sent == received && received == last) break;
      last = received;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    phase_ = Phase::stop;
    for (std::thread& thread : threads_) thread.join();
  }

  uint64_t Total(std::atomic<uint64_t> RelayBenchDevice::*counter) const {
    uint64_t sum = 0;
    for (const auto& device : devices_) sum += ((*device).*counter).load();
    return sum;
  }
  size_t Closed() const {
    return std::count_if(devices_.begin(), devices_.end(), [](const auto& device) { return device->Closed(); });
  }
  uint64_t Lost() const { return Total(&RelayBenchDevice::sent) - Total(&RelayBenchDevice::received); }
  uint64_t Disordered() const { return Total(&RelayBenchDevice::disordered); }

 private:
  std::atomic<Phase> phase_{Phase::settle};
  double joinsPerSecond_ = 0;
  std::vector<std::unique_ptr<RelayBenchDevice>> devices_;
  std::vector<std::unique_ptr<DeviceLoop>> loops_;
  std::vector<std::thread> threads_;
};

double Quantile(std::vector<double> values, double q) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[size_t(q * (values.size() - 1))];
}

// The pairs in one loop, the flooder and its receiver in one each, so that the flood does not slow our own side.
int Flood(const Options& options, const HubProcess& hub, SSL_CTX* tls) {
  const unsigned ordinary = options.devices & ~1u;
  Run run(options, hub, tls, ordinary + 2);
  for (unsigned i = 0; i < ordinary; ++i) run.loop(0).Add(run.device(i), i % 2 ? Role::answerer : Role::asker);
  run.loop(1).Add(run.device(ordinary), Role::flooder);
  run.loop(2).Add(run.device(ordinary + 1), Role::sink);
  run.Start();
  run.Enter(Phase::settle, 1);
  std::printf("%.0f s idle, then %.0f s while one more device floods another\n", options.seconds, options.seconds);
  run.Enter(Phase::idle, options.seconds);
  run.Enter(Phase::loadSettle, 1);
  const uint64_t floodedBefore = run.device(ordinary + 1).received;
  const auto floodStart = Clock::now();
  run.Enter(Phase::loaded, options.seconds);
  const double floodRate =
      (run.device(ordinary + 1).received - floodedBefore) / duration<double>(Clock::now() - floodStart).count();
  run.DrainAndStop();

  std::vector<double> idle, loaded;
  for (unsigned i = 0; i < 3; ++i) {
    idle.insert(idle.end(), run.loop(i).idleTrips.begin(), run.loop(i).idleTrips.end());
    loaded.insert(loaded.end(), run.loop(i).loadedTrips.begin(), run.loop(i).loadedTrips.end());
  }
  const double idleMedian = Quantile(idle, 0.5), loadedMedian = Quantile(loaded, 0.5);
  const double ratio = idleMedian > 0 ? loadedMedian / idleMedian : 0;
  const bool whole = run.Lost() == 0 && run.Disordered() == 0 && run.Closed() == 0;
  const bool passed = whole && ratio > 0 && ratio <= 2;
  std::printf("round trip idle:    median %.0f us, 99%% %.0f us (%zu)\n", idleMedian, Quantile(idle, 0.99),
              idle.size());
  std::printf("round trip flooded: median %.0f us, 99%% %.0f us (%zu)\n", loadedMedian, Quantile(loaded, 0.99),
              loaded.size());
  std::printf("flooded / idle: %.2f (at most 2); flood %.0f frames/s\n", ratio, floodRate);
  std::printf("lost %llu, disordered %llu, closed %zu: %s\n", (unsigned long long)run.Lost(),
              (unsigned long long)run.Disordered(), run.Closed(), passed ? "passed" : "FAILED");
  std::printf(
      "{\"scenario\": \"flood\", \"devices\": %u, \"large\": %s, \"idle_rtt_us\": %.0f, \"idle_rtt_p99_us\": %.0f, "
      "\"flooded_rtt_us\": %.0f, \"flooded_rtt_p99_us\": %.0f, \"ratio\": %.3f, \"flood_frames_per_s\": %.0f, "
      "\"joins_per_s\": %.0f, \"lost\": %llu, \"disordered\": %llu, \"closed\": %zu, \"passed\": %s}\n",
      ordinary, options.large ? "true" : "false", idleMedian, Quantile(idle, 0.99), loadedMedian,
      Quantile(loaded, 0.99), ratio, floodRate, run.JoinsPerSecond(), (unsigned long long)run.Lost(),
      (unsigned long long)run.Disordered(), run.Closed(), passed ? "true" : "false");
  return passed ? 0 : 1;
}

// Pair p in loop p modulo the number of loops; each device starts with 8 frames out and answers every frame.
int Busy(const Options& options, const HubProcess& hub, SSL_CTX* tls) {
  const unsigned count = options.devices & ~1u;
  Run run(options, hub, tls, count);
  for (unsigned i = 0; i < count; ++i) run.loop(i / 2 % run.loops()).Add(run.device(i), Role::echo);
  run.Start();
  run.Enter(Phase::settle, 0.5);
  std::printf("%zu threads; every pair keeps 16 %s frames in flight for %.0f s\n", run.loops(),
              options.large ? "1400-octet" : "small", options.seconds);
  const uint64_t before = run.Total(&RelayBenchDevice::received);
  const auto start = Clock::now();
  run.Enter(Phase::loaded, options.seconds);
  const double rate =
      (run.Total(&RelayBenchDevice::received) - before) / duration<double>(Clock::now() - start).count();
  run.DrainAndStop();

  const bool passed = run.Lost() == 0 && run.Disordered() == 0 && run.Closed() == 0;
  std::printf("%.0f frames/s relayed\n", rate);
  std::printf("lost %llu, disordered %llu, closed %zu: %s\n", (unsigned long long)run.Lost(),
              (unsigned long long)run.Disordered(), run.Closed(), passed ? "passed" : "FAILED");
  std::printf(
      "{\"scenario\": \"busy\", \"devices\": %u, \"threads\": %zu, \"large\": %s, \"frames_per_s\": %.0f, "
      "\"joins_per_s\": %.0f, \"lost\": %llu, \"disordered\": %llu, \"closed\": %zu, \"passed\": %s}\n",
      count, run.loops(), options.large ? "true" : "false", rate, run.JoinsPerSecond(), (unsigned long long)run.Lost(),
      (unsigned long long)run.Disordered(), run.Closed(), passed ? "true" : "false");
  return passed ? 0 : 1;
}

[[noreturn]] void Usage(int code) {
  std::fputs(kUsage, code ? stderr : stdout);
  std::exit(code);
}

Options Parse(int argc, char** argv) {
  Options options;
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    const bool hasValue = argument == "--devices" || argument == "--threads" || argument == "--seconds";
    if (argument == "--help" || argument == "-h") Usage(0);
    if (hasValue && i + 1 == argc) Usage(2);
    if (argument == "--devices")
      options.devices = std::atoi(argv[++i]);
    else if (argument == "--threads")
      options.threads = std::atoi(argv[++i]);
    else if (argument == "--seconds")
      options.seconds = std::atof(argv[++i]);
    else if (argument == "--large")
      options.large = true;
    else if (argument.starts_with("--"))
      Usage(2);
    else
      words.push_back(argument);
  }
  if (words.size() != 2 || (words[1] != "flood" && words[1] != "busy")) Usage(2);
  options.hub = words[0], options.scenario = words[1];
  const bool flood = options.scenario == "flood";
  if (options.devices == 0) options.devices = flood ? 100 : 192;
  if (options.seconds <= 0) options.seconds = flood ? 5 : 3;
  if (options.devices < 2) Usage(2);
  if (flood) options.threads = 3;
  return options;
}

}  // namespace
}  // namespace RelayBenchmark

int main(int argc, char** argv) {
  using namespace RelayBenchmark;
  const Options options = Parse(argc, argv);
  std::signal(SIGPIPE, SIG_IGN);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // Each line as it happens, also into a file.
  char pattern[] = "/tmp/relay-benchmark-XXXXXX";
  if (!mkdtemp(pattern)) Fail("cannot make a temporary folder");
  const std::filesystem::path folder = temporaryFolder = pattern;
  int code;
  {
    const TrialCertificates certificates(folder / "certs");
    HubProcess hub(std::filesystem::absolute(options.hub).string(), folder, options.devices + 2);
    const Owned<SSL_CTX> tls = certificates.DeviceContext();
    code = options.scenario == "flood" ? Flood(options, hub, tls.get()) : Busy(options, hub, tls.get());
  }
  std::filesystem::remove_all(folder);
  return code;
}
