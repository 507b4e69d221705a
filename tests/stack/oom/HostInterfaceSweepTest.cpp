// The host interface's C functions, which act on the one stack of the process. A trial cannot make that stack afresh,
// so each runs in a process of its own, forked before the stack is touched: one process counts a call's allocations
// and records the functions on their stacks, and one more for each allocation fails it in turn. Each tells the test
// what the sweep judged: no exception out of the call, a refusal reported as false that leaves the call to be made
// again, and the first line that the failure wrote its owner's.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "allocator/FailingAllocator.h"
#include "stack/api/BACnetStackApi.h"
#include "stack/database/BACnetDBDevice.h"
#include "stack/database/BACnetDatabase.h"
#include "stack/log/LogTrace.h"
#include "stack/oom/Fixture.h"
#include "stack/oom/HostInSweep.h"
#include "stack/oom/NotedLines.h"
#include "stack/oom/Sweep.h"
#include "support/FakeScHost.h"
#include "support/Hex.h"
#include "support/LogCapture.h"

namespace QVRBACnetStack::OutOfMemorySweep {
namespace {

// In hexadecimal this is 05EF9E, the last three octets of the object identifier in the
// ReadProperty request below, so the two must change together.
constexpr uint32_t kDevice = 389022;
constexpr uint32_t kIpPort = 1;
constexpr uint32_t kScPort = 2;
// This is 2^22 - 1, the largest value that the 22 bits of a BACnet instance number can hold.
constexpr uint32_t kAllPorts = 4194303;
constexpr std::string_view kPrimary = "wss://primary.example.com:4443";
constexpr std::string_view kFailover = "wss://failover.example.com:4443";
// At 40 characters this is longer than the in-place buffer of the common std::string
// implementations, so a std::string made of it has to allocate, which gives the sweep something to
// fail.
constexpr std::string_view kAcceptUri = "wss://hub.example.com:4443/a-longer-path";
const std::vector<uint8_t> kUuid = Hex("53 43 48 55 42 2D 44 45 4D 4F 2D 33 38 39 30 32");
// The sender that Receive reports for each frame. Receive compares its six octets with the room
// that the stack offers.
const std::vector<uint8_t> kPeer = Hex("C0 A8 01 14 BA C0");

// The host's side: a wire of frames waiting to be received, and a clock. They run outside the failing allocator.
std::deque<std::vector<uint8_t>> waiting;
size_t sentCount = 0;

// Hands over one waiting frame a call, oldest first, and answers its length. An answer of 0 means
// that there is nothing to receive.
uint16_t Receive(uint8_t* message, uint16_t capacity, uint8_t* source, uint8_t* sourceLength, uint8_t*,
                 uint8_t* localEndpointLength, uint8_t stringCapacity, uint32_t* networkPort) {
  // This callback is registered through the C interface and not wrapped by RunInHost, so it has to
  // pause the failing allocator itself.
  const FailingAllocator::Pause pause;
  // Where the source address does not fit, the frame stays in the queue, as nothing has been taken
  // yet.
  if (waiting.empty() || stringCapacity < kPeer.size()) return 0;
  const std::vector<uint8_t> frame = std::move(waiting.front());
  waiting.pop_front();
  // The copy is cut to the stack's buffer. The frame has left the queue by now, so what exceeds
  // the capacity is dropped and does not come with the next call.
  const size_t length = std::min<size_t>(frame.size(), capacity);
  std::memcpy(message, frame.data(), length);
  std::memcpy(source, kPeer.data(), kPeer.size());
  *sourceLength = static_cast<uint8_t>(kPeer.size());
  *localEndpointLength = 0;
  *networkPort = kIpPort;
  return static_cast<uint16_t>(length);
}

// Reports the whole length as sent, so the stack sees a wire that takes everything. It allocates
// nothing, so it needs no pause.
uint16_t Send(const uint8_t*, uint16_t length, const uint8_t*, uint8_t, uint32_t, bool) {
  ++sentCount;
  return length;
}

// The clock stands still. Each forked process sees the same time, which helps an allocation
// counted in one process to have the same number in the next.
uint64_t Now() { return 1'714'564'800; }
// Serves both for opening a websocket and for starting to listen, which share a signature. It
// makes no connection: where an entry needs one to come up, it reports the status itself.
bool Opens(const char*, uint8_t) { return true; }
void Closes(const char*, uint8_t) {}
// Answers for a host that has no value, and leaves the output parameters untouched. The UInt and
// Enum callbacks have the same signature, so both are registered with it.
bool NoValue(uint32_t, uint16_t, uint32_t, uint32_t, uint32_t*, bool, uint32_t, uint32_t*) { return false; }
bool NoBool(uint32_t, uint16_t, uint32_t, uint32_t, bool*, bool, uint32_t, uint32_t*) { return false; }
bool NoReal(uint32_t, uint16_t, uint32_t, uint32_t, float*, bool, uint32_t, uint32_t*) { return false; }
bool NoText(uint32_t, uint16_t, uint32_t, uint32_t, char*, uint32_t*, uint32_t, uint8_t*, bool, uint32_t, uint32_t*) {
  return false;
}
bool NoDate(uint32_t, uint16_t, uint32_t, uint32_t, uint8_t*, uint8_t*, uint8_t*, uint8_t*, bool, uint32_t, uint32_t*) {
  return false;
}
// This and the refusing functions after it are there to be registered: they give the Registering
// entries a pointer of the right type, and refuse without writing an error code.
bool Refuses(uint32_t, uint16_t, uint32_t, uint32_t, uint32_t, bool, uint32_t, uint8_t, uint32_t*) { return false; }
bool RefusesControl(uint32_t, uint8_t, const char*, uint8_t, bool, uint16_t, uint32_t*) { return false; }
bool RefusesReinitialize(uint32_t, uint32_t, const char*, uint32_t, uint32_t*) { return false; }
bool RefusesRead(uint32_t, uint32_t, int32_t, uint32_t, uint8_t*, uint32_t*, uint32_t, bool*, uint32_t*) {
  return false;
}
bool RefusesWrite(uint32_t, uint32_t, int32_t, const uint8_t*, uint32_t, int32_t*, uint32_t*) { return false; }
bool RefusesCommand(uint32_t, uint32_t, uint32_t, uint32_t*) { return false; }
void StateChanged(uint32_t, uint32_t, uint8_t, uint8_t, uint8_t, const char*, uint8_t) {}

// The steps of setting a stack up, in the order in which a host takes them.
void Wire() {
  // These calls reach the one stack of the process, so a set-up step belongs in the child that
  // InChild forks. Run in the test's own process, it would leave a used stack for all later
  // children to inherit.
  BACnetStack_RegisterCallbackReceiveMessageForPort(&Receive);
  BACnetStack_RegisterCallbackSendMessageForPort(&Send);
  BACnetStack_RegisterCallbackGetSystemTime(&Now);
  BACnetStack_RegisterCallbackInitiateWebsocket(&Opens);
  BACnetStack_RegisterCallbackSCStartListening(&Opens);
  BACnetStack_RegisterCallbackDisconnectWebsocket(&Closes);
  BACnetStack_RegisterCallbackSCStopListening(&Closes);
}
void WithDevice() {
  // The set-up steps nest: WithFiles calls WithScPort, which calls WithDevice, which calls Wire.
  // An entry therefore names just the last step that it needs.
  Wire();
  BACnetStack_AddDevice(kDevice);
  // Service 12 is enabled here so that the entry that disables it has something to change, and 35
  // is left out so that the entry that enables it does too.
  for (const uint32_t service : {12u, 14u, 15u, 34u}) BACnetStack_SetServiceEnabled(kDevice, service, true);
}
void WithIpPort() {
  WithDevice();
  BACnetStack_AddNetworkPortObject(kDevice, kIpPort, 5, 2, 0, 0, kAllPorts);
}
void WithScPort() {
  WithDevice();
  BACnetStack_SetBACnetSCUuid(kUuid.data(), static_cast<uint8_t>(kUuid.size()));
  BACnetStack_AddNetworkPortObject(kDevice, kScPort, 11, 2, 0, 0, kAllPorts);
}
void WithFiles() {
  WithScPort();
  // SetFiles names files 1 and 2 directly and 3 and 4 through kIssuers, so these four objects have
  // to be there before it runs.
  for (const uint32_t file : {1u, 2u, 3u, 4u}) BACnetStack_AddFileObject(kDevice, file, true, true, 1);
}
constexpr uint32_t kIssuers[] = {3, 4};
bool SetFiles() {
  // The last argument is the number of elements in kIssuers and must follow that array when it
  // changes.
  return BACnetStack_SetBACnetSCCertificateFileObjects(kDevice, kScPort, true, 1, true, 2, kIssuers, 2);
}
bool SetHubConnector() {
  return BACnetStack_SetBACnetSCHubConnector(kDevice, kScPort, nullptr, 0, kPrimary.data(),
                                             static_cast<uint16_t>(kPrimary.size()), kFailover.data(),
                                             static_cast<uint16_t>(kFailover.size()));
}
bool AddAcceptUri() {
  return BACnetStack_AddBACnetSCAcceptUri(kDevice, kScPort, 0, kAcceptUri.data(),
                                          static_cast<uint32_t>(kAcceptUri.size()));
}

// A BACnet/IP frame with a confirmed request of the peer.
std::vector<uint8_t> IpFrameOf(std::string_view apdu) {
  // The header of six octets has a length field in its third and fourth octets, which is filled in
  // once the APDU is appended.
  std::vector<uint8_t> frame = Hex("81 0A 00 00 01 04");
  const std::vector<uint8_t> octets = Hex(apdu);
  frame.insert(frame.end(), octets.begin(), octets.end());
  // Only the low octet of the length is written, so the whole frame must stay below 256 octets.
  // The ReadProperty request has 11 octets after the 6 of the header, which gives 17, or 00 11.
  frame[3] = static_cast<uint8_t>(frame.size());
  return frame;
}

// One call of a C function. `before` sets the stack up, with every allocation succeeding. A call that answers false
// must leave the stack so that, with memory to spare, the same call succeeds, where it succeeds when nothing fails.
struct HostFunction {
  // Besides labelling the faults, the name selects the operation in FailIn, as in
  // "BACnetStack_AddDevice@3", and goes into the seed in PointsOf.
  std::string name;
  // Runs while the trial is being made, so its allocations are neither counted nor failed.
  std::function<void()> before;
  // Answers what the C function answered. It may be called a second time in one process: by
  // CountIn after a success, and by Judge after a refusal.
  std::function<bool()> call;
  // CountIn alone reads this. Judge does not need it, because there the first call was refused and
  // the second is to be the first success.
  bool isRepeatable = true;  // whether the same call, made again after a success, succeeds again
};

// Registration keeps a pointer in the callback table; with the stack made, it needs no memory.
template <class Callback>
HostFunction Registering(std::string name, void (*registers)(Callback), Callback callback) {
  // Registration returns nothing, so the answer is a constant true. For these entries a trial can
  // show an exception or a wrong log line, but no refusal.
  return {std::move(name), Wire, [=] {
            registers(callback);
            return true;
          }};
}

// The table is built on the first call, which the test makes before it forks. The children inherit
// it finished, so building it adds nothing to the counts.
const std::vector<HostFunction>& HostFunctions() {
  static const std::vector<HostFunction> functions = {
      {"BACnetStack_AddDevice", Wire, [] { return BACnetStack_AddDevice(kDevice); }, false},
      {"BACnetStack_SetServiceEnabled", WithDevice, [] { return BACnetStack_SetServiceEnabled(kDevice, 35, true); }},
      {"BACnetStack_SetServiceEnabled that disables", WithDevice,
       [] { return BACnetStack_SetServiceEnabled(kDevice, 12, false); }},
      {"BACnetStack_AddObject", WithDevice, [] { return BACnetStack_AddObject(kDevice, 2, 7); }},
      {"BACnetStack_AddObject of a Schedule", WithDevice, [] { return BACnetStack_AddObject(kDevice, 17, 7); }},
      {"BACnetStack_AddNetworkPortObject of BACnet/IP", WithDevice,
       [] { return BACnetStack_AddNetworkPortObject(kDevice, kIpPort, 5, 2, 9, 3, kAllPorts); }},
      {"BACnetStack_AddNetworkPortObject of BACnet/SC", WithDevice,
       [] { return BACnetStack_AddNetworkPortObject(kDevice, kScPort, 11, 2, 0, 0, kAllPorts); }},
      {"BACnetStack_AddFileObject", WithDevice, [] { return BACnetStack_AddFileObject(kDevice, 9, true, false, 1); }},
      {"BACnetStack_SetPropertyEnabled", WithDevice,
       [] { return BACnetStack_SetPropertyEnabled(kDevice, 8, kDevice, 28, true); }},
      {"BACnetStack_SetBACnetSCUuid", WithDevice,
       [] { return BACnetStack_SetBACnetSCUuid(kUuid.data(), static_cast<uint8_t>(kUuid.size())); }, false},
      {"BACnetStack_SetBACnetSCUuid before the device", Wire,
       [] { return BACnetStack_SetBACnetSCUuid(kUuid.data(), static_cast<uint8_t>(kUuid.size())); }, false},
      {"BACnetStack_AddBACnetSCAcceptUri", WithScPort, AddAcceptUri, false},
      {"BACnetStack_SetBACnetSCHubFunctionConfig",
       [] {
         // The accept URI is added first, so the configuration is applied to a port that already
         // has one.
         WithScPort();
         AddAcceptUri();
       },
       [] { return BACnetStack_SetBACnetSCHubFunctionConfig(kDevice, kScPort, true, 8); }},
      {"BACnetStack_SetBACnetSCCompatibilityFlags", WithScPort,
       [] { return BACnetStack_SetBACnetSCCompatibilityFlags(5); }},
      {"BACnetStack_SetBACnetSCCertificateFileObjects", WithFiles, SetFiles},
      {"BACnetStack_ActivateNetworkPortPendingChanges",
       [] {
         // The certificate files are set first, so that the activation follows a change to the
         // port.
         WithFiles();
         SetFiles();
       },
       [] { return BACnetStack_ActivateNetworkPortPendingChanges(kDevice, kScPort); }},
      {"BACnetStack_SetNetworkPortCommandInProgress", WithScPort,
       [] { return BACnetStack_SetNetworkPortCommandInProgress(kDevice, kScPort, 5); }},
      {"BACnetStack_SetBACnetSCHubConnector", WithScPort, SetHubConnector},
      {"BACnetStack_SetBACnetSCWebSocketStatus",
       [] {
         // The Tick between the two gives the stack its turn to act on the hub connector before
         // the host reports the state of a websocket to the primary hub.
         WithScPort();
         SetHubConnector();
         BACnetStack_Tick();
       },
       [] {
         // The status names its connection by URI, so this must be the same text that
         // SetHubConnector gave as the primary.
         return BACnetStack_SetBACnetSCWebSocketStatus(kPrimary.data(), static_cast<uint16_t>(kPrimary.size()), 2, 0);
       },
       false},
      {"BACnetStack_Tick with a ReadProperty of the device's name",
       [] {
         // The first Tick runs with an empty queue, so the work of starting up is done before the
         // frame is queued and is not part of the counted call.
         WithIpPort();
         BACnetStack_Tick();
         // The octets 02 05 EF 9E are object type 8 in the upper 10 bits and instance 389022 in
         // the lower 22. Receive takes the frame off the queue in the first counted Tick, so a
         // second one would find nothing, hence an entry that is not repeatable.
         waiting.push_back(IpFrameOf("00 05 01 0C 0C 02 05 EF 9E 19 4D"));
       },
       [] { return BACnetStack_Tick(); }, false},
      {"BACnetStack_Tick with a Who-Is",
       [] {
         WithIpPort();
         BACnetStack_Tick();
         // Written out whole, because IpFrameOf puts a unicast header before its APDU and this is
         // a broadcast. Its length field, 00 08, counts all eight octets.
         std::vector<uint8_t> whoIs = Hex("81 0B 00 08 01 00 10 08");
         waiting.push_back(whoIs);
       },
       [] { return BACnetStack_Tick(); }, false},
      Registering("BACnetStack_RegisterCallbackGetPropertyUInt", &BACnetStack_RegisterCallbackGetPropertyUInt,
                  &NoValue),
      {"BACnetStack_RegisterCallbackGetPropertyUInt with a BACnet/IP port", WithIpPort,
       [] {
         // Here the stack already holds a device and a port when the pointer arrives, whereas a
         // Registering entry starts from Wire alone.
         BACnetStack_RegisterCallbackGetPropertyUInt(&NoValue);
         return true;
       }},
      Registering("BACnetStack_RegisterCallbackGetPropertyEnum", &BACnetStack_RegisterCallbackGetPropertyEnum,
                  &NoValue),
      Registering("BACnetStack_RegisterCallbackGetPropertyBool", &BACnetStack_RegisterCallbackGetPropertyBool, &NoBool),
      Registering("BACnetStack_RegisterCallbackGetPropertyReal", &BACnetStack_RegisterCallbackGetPropertyReal, &NoReal),
      Registering("BACnetStack_RegisterCallbackGetPropertyCharString",
                  &BACnetStack_RegisterCallbackGetPropertyCharString, &NoText),
      Registering("BACnetStack_RegisterCallbackGetPropertyDate", &BACnetStack_RegisterCallbackGetPropertyDate, &NoDate),
      Registering("BACnetStack_RegisterCallbackGetPropertyTime", &BACnetStack_RegisterCallbackGetPropertyTime, &NoDate),
      Registering("BACnetStack_RegisterCallbackSetPropertyUInt", &BACnetStack_RegisterCallbackSetPropertyUInt,
                  &Refuses),
      Registering("BACnetStack_RegisterCallbackDeviceCommunicationControl",
                  &BACnetStack_RegisterCallbackDeviceCommunicationControl, &RefusesControl),
      Registering("BACnetStack_RegisterCallbackReinitializeDevice", &BACnetStack_RegisterCallbackReinitializeDevice,
                  &RefusesReinitialize),
      Registering("BACnetStack_RegisterCallbackReadFile", &BACnetStack_RegisterCallbackReadFile, &RefusesRead),
      Registering("BACnetStack_RegisterCallbackWriteFile", &BACnetStack_RegisterCallbackWriteFile, &RefusesWrite),
      Registering("BACnetStack_RegisterCallbackNetworkPortCommand", &BACnetStack_RegisterCallbackNetworkPortCommand,
                  &RefusesCommand),
      Registering("BACnetStack_RegisterCallbackBACnetSCStateChange", &BACnetStack_RegisterCallbackBACnetSCStateChange,
                  &StateChanged),
      Registering("BACnetStack_RegisterCallbackInitiateWebsocket", &BACnetStack_RegisterCallbackInitiateWebsocket,
                  &Opens),
      Registering("BACnetStack_RegisterCallbackDisconnectWebsocket", &BACnetStack_RegisterCallbackDisconnectWebsocket,
                  &Closes),
      Registering("BACnetStack_RegisterCallbackSCStartListening", &BACnetStack_RegisterCallbackSCStartListening,
                  &Opens),
      Registering("BACnetStack_RegisterCallbackSCStopListening", &BACnetStack_RegisterCallbackSCStopListening, &Closes),
      Registering("BACnetStack_RegisterCallbackReceiveMessageForPort",
                  &BACnetStack_RegisterCallbackReceiveMessageForPort, &Receive),
      Registering("BACnetStack_RegisterCallbackSendMessageForPort", &BACnetStack_RegisterCallbackSendMessageForPort,
                  &Send),
      Registering("BACnetStack_RegisterCallbackGetSystemTime", &BACnetStack_RegisterCallbackGetSystemTime, &Now),
  };
  return functions;
}

// Runs `body` in a child process and answers what it wrote, or why the process did not end well.
std::string InChild(const std::function<std::string()>& body) {
  int pipeEnds[2];
  // A failure is told as a line after a newline. In the answer of CountIn that reads as a count of
  // 0 followed by a fault, so the test reports it and makes no failing runs.
  if (pipe(pipeEnds) != 0) return "\nno pipe to a child process";
  // Text still buffered at the fork would exist in both processes, and the child's own flush would
  // print it a second time.
  std::fflush(stdout);
  const pid_t child = fork();
  if (child < 0) return "\nno child process";
  if (child == 0) {
    close(pipeEnds[0]);
    // The body runs to its end before anything is written. If it crashes, the pipe stays empty and
    // the parent has just the exit status to report.
    const std::string told = body();
    // A write to a pipe may take fewer octets than it is offered, so the loop goes on from where
    // the last one stopped.
    for (size_t at = 0; at < told.size();) {
      const ssize_t written = write(pipeEnds[1], told.data() + at, told.size() - at);
      if (written <= 0) break;
      at += static_cast<size_t>(written);
    }
    close(pipeEnds[1]);
    std::fflush(stdout);
    // Unlike exit, this skips the atexit handlers and static destructors, which the child has
    // inherited from the test's process and must not run.
    _exit(0);
  }
  // The parent has to give up its own copy of the writing end. While one is open, the read below
  // would wait for more and not see the end of the data.
  close(pipeEnds[1]);
  std::string told;
  char buffer[4096];
  // The pipe is drained before the wait. A child with more to tell than the pipe holds would block
  // in write, and a parent already waiting for its exit would then wait forever.
  for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
    told.append(buffer, static_cast<size_t>(got));
  close(pipeEnds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  // A child killed by a signal or leaving with another code becomes a fault of its own. The number
  // is the raw wait status: on Linux an exit code of 1 shows as 256.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    told += "\nthe trial's process ended with status " + std::to_string(status);
  }
  return told;
}

// What the call left, with every allocation succeeding: a refusal leaves the call to be made again.
std::string Judge(const HostFunction& function, bool answer) {
  // A success is taken at its word here. After a refusal the same call is made once more, and a
  // second refusal means that the first did not leave the stack as the call needs it.
  if (answer) return {};
  return function.call() ? "" : "refused, and refused again with memory to spare";
}

// A process that counts the call's allocations and records the functions on their stacks: no allocation fails. It
// tells the count, the lines that the call wrote, a line each after a tab, and its faults.
std::string CountIn(const HostFunction& function) {
  return InChild([&] {
    // The variable is set in the child, so the environment of the test and of the other children
    // stays as it was.
    setenv("STACK_OOM_SWEEP_ONLY", "@0", 1);  // no operation has this name: the whole run alone
    Sweeper sweeper;
    LogCapture log;
    // The hook goes in after LogCapture is made and is put back before LogCapture is destroyed, so
    // the two nest. The hook that was there is kept in passedOn.
    NotedLines::passedOn = SetLogTraceHook(&NotedLines::Note);
    // The action and the check of the trial outlive the function that returns them, so they share
    // the answer through a pointer.
    auto answer = std::make_shared<bool>(false);
    const std::vector<std::string> faults =
        sweeper.Run({function.name, [&] {
                       // The set-up comes before the Trial is returned and so outside the action
                       // whose allocations are counted.
                       function.before();
                       return Trial{[&, answer] {
                                      // Noting is switched on around the call alone, so the lines
                                      // of the set-up do not get into the list that FailIn
                                      // compares with.
                                      NotedLines::isNoting = true;
                                      *answer = function.call();
                                      NotedLines::isNoting = false;
                                    },
                                    [&, answer]() -> std::string {
                                      // A refusal with nothing failing points to the entry itself,
                                      // for example a `before` that leaves out a step the call
                                      // needs. Without this check the failing runs would prove
                                      // nothing.
                                      if (!*answer) return "refused with every allocation succeeding";
                                      if (function.isRepeatable && !function.call()) return "refused when made again";
                                      return {};
                                    }};
                     }});
    SetLogTraceHook(NotedLines::passedOn);
    // The answer is the count, then a line with a leading tab for each noted line, then the faults
    // without a tab. With one of each it reads "12", "\tfile\ttext", "fault".
    std::string told = std::to_string(sweeper.GetTotals().allocations);
    for (const std::string& line : NotedLines::lines) told += "\n\t" + line;
    for (const std::string& fault : faults) told += "\n" + fault;
    return told;
  });
}

// A process whose stack is set up, and whose call fails at its nth allocation.
std::string FailIn(const HostFunction& function, const std::vector<std::string>& whole, size_t nth) {
  return InChild([&] {
    // The sweeper is told to fail this one allocation: "BACnetStack_AddDevice@3" fails the third.
    setenv("STACK_OOM_SWEEP_ONLY", (function.name + "@" + std::to_string(nth)).c_str(), 1);
    Sweeper sweeper;
    LogCapture log;
    auto answer = std::make_shared<bool>(false);
    // Tells apart the two trials that the sweeper asks for: the whole run first, then the failing
    // one.
    bool isFirst = true;
    // The sweeper runs the operation whole before it fails it. Here the whole run only tells it the lines that the
    // call wrote in the process that counted, since this process's stack is for the failing run alone.
    const auto tell = [&whole] {
      // Setting a hook returns the one before it, so taking it out and putting it back is the way
      // to read it. It is read when the trial runs, so that the lines go to the hook in place at
      // that moment.
      const LogTraceHook hook = SetLogTraceHook(nullptr);
      SetLogTraceHook(hook);
      for (const std::string& line : whole) {
        // A noted line is split at its first tab: "file\ttext" gives the first argument "file" and
        // the fourth "text". Later tabs stay in the text.
        const size_t tab = line.find('\t');
        hook(line.substr(0, tab).c_str(), "", 0, line.c_str() + tab + 1, "");
      }
    };
    const std::vector<std::string> faults = sweeper.Run(
        {function.name, [&] {
           // The first trial leaves the stack untouched. If it made the call, the failing run
           // would start from a stack that already has the device or the port.
           if (std::exchange(isFirst, false)) return Trial{tell};
           function.before();
           return Trial{[&, answer] { *answer = function.call(); }, [&, answer] { return Judge(function, *answer); }};
         }});
    // Nothing is told when there is no fault, and the test reads an empty answer as a run that
    // passed.
    std::string told;
    for (const std::string& fault : faults) told += "\n" + fault;
    return told;
  });
}

// The allocations to fail: every one, or as many as STACK_OOM_SWEEP_POINTS allows, chosen by the seed.
std::vector<size_t> PointsOf(const std::string& name, size_t allocations) {
  // Unset or empty leaves the budget at 200 points for a function, and "all" lifts it. Other text
  // is read as a number and raised to at least 1, so "0" or a word gives one point.
  const char* given = std::getenv("STACK_OOM_SWEEP_POINTS");
  size_t budget = 200;
  if (given && std::string_view(given) == "all") budget = SIZE_MAX;
  if (given && *given && std::string_view(given) != "all")
    budget = std::max<size_t>(1, std::strtoull(given, nullptr, 10));
  std::vector<size_t> points(allocations);
  // Points count from 1, as the selector in FailIn does: three allocations give 1, 2 and 3.
  for (size_t index = 0; index < allocations; ++index) points[index] = index + 1;
  if (allocations <= budget) return points;
  const char* seed = std::getenv("STACK_OOM_SWEEP_SEED");
  // Mixing in the name gives each function its own choice under one seed. With the seed set, the
  // choice repeats on the same standard library; without it, each run of the test draws other
  // points.
  std::mt19937_64 random((seed && *seed ? std::strtoull(seed, nullptr, 0) : std::random_device()()) ^
                         std::hash<std::string>()(name));
  // Shuffling the full list and cutting it draws distinct points, which independent random numbers
  // would not. They are sorted again so that faults come out in the order of the allocations.
  std::shuffle(points.begin(), points.end(), random);
  points.resize(budget);
  std::sort(points.begin(), points.end());
  return points;
}

TEST(OutOfMemoryOfTheHostInterface, EachCFunctionInAProcessOfItsOwn) {
  if (!FailingAllocator::kIsReplaced) GTEST_SKIP() << "the thread sanitizer's allocator cannot be made to fail";
  size_t allocations = 0;
  size_t runs = 0;
  std::string faults;
  for (const HostFunction& function : HostFunctions()) {
    const std::string counted = CountIn(function);
    // The conversion stops at the newline after the count. Text that does not start with a number
    // gives 0, and the loop over the points is then empty.
    const size_t count = std::strtoull(counted.c_str(), nullptr, 10);
    std::vector<std::string> whole;
    // At the head of each round `at` is the position of the newline before the line to read. An
    // answer that is just a count has none, and the loop is skipped.
    for (size_t at = counted.find('\n'); at != std::string::npos;) {
      const size_t end = counted.find('\n', at + 1);
      // The last line has no newline after it, so the rest of the string is taken.
      const std::string line = counted.substr(at + 1, end == std::string::npos ? end : end - at - 1);
      // Lines with a leading tab are what the call logged and go to FailIn without that tab; the
      // others are faults of the counting run.
      if (line.starts_with('\t')) {
        whole.push_back(line.substr(1));
      } else {
        faults += "\n" + line;
      }
      at = end;
    }
    allocations += count;
    size_t told = 0;
    for (const size_t nth : PointsOf(function.name, count)) {
      const std::string failed = FailIn(function, whole, nth);
      ++runs;
      // At most three failing runs of a function are quoted, because one mistake tends to show at
      // many allocations. The remaining points are still run and counted.
      if (!failed.empty() && ++told <= 3) faults += failed;
    }
  }
  std::printf("%zu C functions, %zu allocations, %zu runs with one failing\n", HostFunctions().size(), allocations,
              runs);
  EXPECT_TRUE(faults.empty()) << "faults:" << faults;
}

}  // namespace
}  // namespace QVRBACnetStack::OutOfMemorySweep

namespace QVRBACnetStack::OutOfMemorySweep {
namespace {

class OutOfMemoryOfTheDevicesUuid : public OutOfMemory {};

// The Device object shows its UUID, or does not have the property: never one that is enabled and has no value.
std::string ShownUuid(FakeScHost& host) {
  // An AddDevice that failed may leave no device, and then there is nothing to judge.
  BACnetDBDevice* device = host.stack.GetDatabase().GetDefaultDevice();
  if (!device) return {};
  // The check is on one combination: enabled without a value. A property that is disabled passes,
  // so a call that gave up and changed nothing is accepted.
  const bool isEnabled = device->IsPropertyEnabled(FakeHost::kDeviceObject, PropertyId::deviceUuid);
  const bool hasValue = device->GetStoredDBValue(FakeHost::kDeviceObject, PropertyId::deviceUuid) != nullptr;
  return isEnabled && !hasValue ? "deviceUuid is enabled, and has no value" : "";
}

TEST_F(OutOfMemoryOfTheDevicesUuid, TakenByTheDevice) {
  Sweep([] {
    std::vector<Operation> operations;
    // Both orders are swept because the UUID takes different ways to the object: straight to a
    // device that exists, or held by the stack until AddDevice makes one.
    for (const bool isDeviceFirst : {true, false}) {
      operations.push_back(
          {isDeviceFirst ? "SetBACnetSCUuid of a device" : "AddDevice after SetBACnetSCUuid", [isDeviceFirst] {
             // The host and the octets are made while nothing fails and are shared by the action
             // and the check, so decoding the hex text is not part of the sweep.
             auto host = std::make_shared<FakeScHost>();
             auto uuid = std::make_shared<std::vector<uint8_t>>(Hex(FakeScHost::kOwnUuid));
             // The half of the sequence that is not under test runs here. The action below makes
             // the other half, with the branches the other way round.
             if (isDeviceFirst) {
               host->AddIpDevice();
             } else {
               host->stack.SetBACnetSCUuid(*uuid);
             }
             // This comes last in the set-up because it wraps the callbacks as they are now.
             RunInHost(host->callbacks);
             // The answers of the calls are not kept. The check looks at the state of the device
             // alone, which has to be consistent whether the call succeeded or not.
             return Trial{[host, uuid, isDeviceFirst] {
                            if (isDeviceFirst) {
                              host->stack.SetBACnetSCUuid(*uuid);
                            } else {
                              host->stack.AddDevice(FakeHost::kDevice);
                            }
                          },
                          [host] { return ShownUuid(*host); }};
           }});
    }
    return operations;
  });
}

}  // namespace
}  // namespace QVRBACnetStack::OutOfMemorySweep
