#include "stack/oom/Sweep.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <new>
#include <optional>
#include <random>
#include <regex>
#include <span>
#include <sstream>
#include <string_view>

#include "allocator/FailingAllocator.h"
#include "log/PeerDrivenLimit.h"
#include "log/PeerDrivenLogLines.h"
#include "stack/log/LogTrace.h"
#include "support/LogCapture.h"

namespace QVRBACnetStack::OutOfMemorySweep {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kDefaultBudget = 200;
#else
constexpr size_t kDefaultBudget = 1000;
#endif

Sweeper* current = nullptr;
bool isRunWhole = false;
LogTraceHook passedOn = nullptr;

uint64_t ReadSeed() {
  if (const char* given = std::getenv("STACK_OOM_SWEEP_SEED"); given && *given) return std::strtoull(given, nullptr, 0);
  return std::random_device()() ^ static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

size_t ReadBudget() {
  const char* given = std::getenv("STACK_OOM_SWEEP_POINTS");
  if (!given || !*given) return kDefaultBudget;
  if (std::string_view(given) == "all") return SIZE_MAX;
  return std::max<size_t>(1, std::strtoull(given, nullptr, 10));
}

// As scripts/check-log-reporters compares them: every integer conversion as %u.
std::string Normalized(const std::string& text) {
  static const std::regex kInteger("%[-+ #0]*[0-9]*(?:\\.[0-9]+)?(?:hh|h|ll|l|z|j|t)?[diu]");
  return std::regex_replace(text, kInteger, "%u");
}

// Each text of the reporter table with the methods whose line it is.
std::map<std::string, std::set<std::string>> ReadTable() {
  std::map<std::string, std::set<std::string>> texts;
  std::ifstream table(STACK_LOG_REPORTERS_TABLE);
  for (std::string line; std::getline(table, line);) {
    if (line.empty() || line == "#" || line.starts_with("# ")) continue;  // a text may begin with "#"
    const size_t tab = line.find('\t');
    std::set<std::string>& methods = texts[Normalized(line.substr(0, tab))];
    std::istringstream words(tab == std::string::npos ? std::string() : line.substr(tab + 1));
    for (std::string method; words >> method;) methods.insert(method);
  }
  return texts;
}

// The methods that the table gives a line of their own for memory that ran out while they copied or cloned: they
// write it, not the shared copy's words.
std::map<std::string, std::string> OwnCopyLines(const std::map<std::string, std::set<std::string>>& table) {
  static const std::regex kMemory("memory.*(clon|cop)", std::regex::icase);
  std::map<std::string, std::string> own;
  for (const auto& [text, methods] : table) {
    if (!std::regex_search(text, kMemory)) continue;
    for (const std::string& method : methods) own.emplace(method, text);
  }
  return own;
}

// A method as the table writes it: "QVRBACnetStack::BACnetTag::Decode" is "BACnetTag::Decode".
// "QVRBACnetStack::A::operator =", as a line names its method, is "A::operator=", as the table writes it.
std::string ShortName(const std::string& method) {
  constexpr std::string_view kNamespace = "QVRBACnetStack::";
  static const std::regex kOperator("\\boperator\\s+");
  return std::regex_replace(method.starts_with(kNamespace) ? method.substr(kNamespace.size()) : method, kOperator,
                            "operator");
}

std::string Joined(const std::set<std::string>& names) {
  std::string joined;
  for (const std::string& name : names) joined += (joined.empty() ? "" : " or ") + name;
  return joined;
}

// The convention's words for a value that memory ran out for, which every value and list writes alike under its own
// name, so that they tell no owner and the reporter table does not hold them.
constexpr std::string_view kConventionWords[] = {"Out of memory", "out of memory"};

// The lines of the guard around a tick and around a received frame, which catches what no step answered.
bool IsGuardLine(const std::string& text) {
  return text == "Out of memory in a step of the tick, which was left unfinished" ||
         text == "Out of memory while processing a received frame, which is dropped";
}

// Lines that a failed allocation writes in words of their own, which are the ones that their classes are given: the
// shared copy's line for a member whose value cannot be cloned, which is all that it knows, a generic decoding that
// finds no primitive or no value for its datatype, a list that refuses to take a copied or decoded element, a network
// layer message or a Segment-ACK that could not be made, and a value read from the host or made by the stack that
// could not be appended to a property's answer.
constexpr std::string_view kOwnWords[] = {
    "failed to clone value",
    "failed to clone/insert list entry index=[%u]",
    "Invalid primitive choice",
    "failed to create an object of datatype=[%u]",
    "Failed to store a copied fault-extended fault parameter",
    "Failed to store a copied extended event parameter",
    "failed to store a decoded fault-extended fault parameter",
    "failed to insert decoded eventSummary index=[%u]",
    "Failed to create the network layer message of type=[%u], statusCode=[%u]",
    "Failed to prepare SegmentACK",
    "Failed to prepare final SegmentACK",
    "Failed to InsertObjectAndTakeOwnership",
    "Failed to encode the %s",
    "Failed to InsertObjectAndTakeOwnership, objectType=[%u], objectInstance[%u]",
};

// The words of the shared copy of a member or a list's item, which report under the method that copies.
constexpr std::string_view kSharedCopyWords[] = {"failed to clone value",
                                                 "failed to clone/insert list entry index=[%u]"};

// The hub limits the lines that peers drive, and the log then takes memory for a line: a kind's first line keeps its
// lead for the count, and a kind that holds lines back keeps what it counts of them. So each run writes its lines as
// the hub does while it handles a peer's frame, under a limit made afresh for the run, whose allocations fail in turn
// with the stack's. Its clock stands still: no period ends within a run, and no count is written.
class LimitedAsFromAPeer {
 public:
  LimitedAsFromAPeer() {
    QVRLog::LimitPeerDrivenLogLines([] { return std::chrono::steady_clock::time_point(); });
  }
  LimitedAsFromAPeer(const LimitedAsFromAPeer&) = delete;
  LimitedAsFromAPeer& operator=(const LimitedAsFromAPeer&) = delete;
  ~LimitedAsFromAPeer() { QVRLog::LimitPeerDrivenLogLines(nullptr); }

  static void Run(const std::function<void()>& act) {
    const QVRLog::PeerDrivenLogLines peerDriven("a peer of the sweep");
    act();
  }
};

bool IsOneOf(const std::string& text, std::span<const std::string_view> texts) {
  return std::ranges::find(texts, text) != texts.end();
}

// With STACK_OOM_DOORS naming a folder, the sweep writes there, when it ends, the name of every function that was on
// the stack of an allocation that it counted: what scripts/check-stack-doors --reached compares with the stack's
// public methods. The test program exports its functions, so that their names are found without debug information.
void WriteReachedFunctions() {
  const char* folder = std::getenv("STACK_OOM_DOORS");
  const std::vector<void*> addresses = FailingAllocator::TakeStackAddresses();
  if (!folder || !*folder) return;
  const FailingAllocator::Pause pause;
  std::set<std::string> names;
  for (void* address : addresses) {
    Dl_info info;
    // A return address lies just after its call, which may be the last instruction of its function.
    if (!dladdr(static_cast<char*>(address) - 1, &info) || !info.dli_sname) continue;
    int status = 0;
    char* demangled = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
    names.insert(status == 0 && demangled ? demangled : info.dli_sname);
    std::free(demangled);
  }
  // A program may run several sweepers, one after the other.
  static unsigned written = 0;
  const std::string path =
      std::string(folder) + "/" + std::to_string(getpid()) + "-" + std::to_string(written++) + ".txt";
  std::ofstream out(path);
  for (const std::string& name : names) out << name << '\n';
  if (!out) std::fprintf(stderr, "cannot write the functions that the sweep reached to %s\n", path.c_str());
}

}  // namespace

Sweeper::Sweeper()
    : seed_(ReadSeed()), budget_(ReadBudget()), table_(ReadTable()), ownCopyLines_(OwnCopyLines(table_)) {
  current = this;
  passedOn = SetLogTraceHook(&Sweeper::OnLine);
}

Sweeper::~Sweeper() {
  WriteReachedFunctions();
  SetLogTraceHook(passedOn);
  current = nullptr;
}

void Sweeper::OnLine(const char* method, const char* file, int line, const char* format, const char* message) {
  const FailingAllocator::Pause pause;
  if (current && current->isRecording_) current->lines_.push_back({method, format, message});
  if (passedOn) passedOn(method, file, line, format, message);
}

std::vector<size_t> Sweeper::ChoosePoints(const std::string& name, size_t allocations) const {
  // STACK_OOM_SWEEP_ONLY="operation@N" runs that failure alone, for a debugger.
  if (const char* only = std::getenv("STACK_OOM_SWEEP_ONLY"); only && *only) {
    const std::string_view given(only);
    const size_t at = given.rfind('@');
    if (given.substr(0, at) != name) return {};
    return {static_cast<size_t>(std::strtoull(only + at + 1, nullptr, 10))};
  }
  std::vector<size_t> points(allocations);
  for (size_t index = 0; index < allocations; ++index) points[index] = index + 1;
  if (allocations <= budget_) return points;
  // Each operation takes its own share, so that one seed covers different allocations of different operations.
  std::mt19937_64 random(seed_ ^ std::hash<std::string>()(name));
  std::shuffle(points.begin(), points.end(), random);
  points.resize(budget_);
  std::sort(points.begin(), points.end());
  return points;
}

// The row of the table that a line writes: its whole message, as a text built from a format with words of its own
// ("Out of memory when inserting %s value" with "bool"); else its format; else its message with its numbers as the
// row's %u, as a list's element names its property and its position. Null for none.
const std::set<std::string>* Sweeper::TableRowOf(const Line& line, std::string& row) const {
  static const std::regex kNumber("[0-9]+");
  for (std::string text : {line.message, Normalized(line.format), std::regex_replace(line.message, kNumber, "%u")}) {
    if (const auto found = table_.find(text); found != table_.end()) {
      row = std::move(text);
      return &found->second;
    }
  }
  return nullptr;
}

std::string Sweeper::CheckLines(const std::set<std::string>& whole) const {
  bool isFirst = true;
  for (const Line& line : lines_) {
    if (whole.contains(line.method + '\t' + line.format)) continue;
    const std::string method = ShortName(line.method);
    const std::string written =
        (isFirst ? "the first line that the failure wrote, \"" : "a line that the failure wrote, \"") + line.method +
        " - " + line.message + "\"";
    // Every line of the table counts only under a method that the table gives it, the first or one that a caller
    // wrote after it.
    std::string row;
    if (const std::set<std::string>* methods = TableRowOf(line, row)) {
      if (!methods->contains(method)) return written + ", is a line of " + Joined(*methods) + ", not of " + method;
      isFirst = false;
      continue;
    }
    // The first tells that memory ran out; a caller's after it may tell in words that several classes share what it
    // could not do then.
    const std::string format = Normalized(line.format);
    if (isFirst && !IsOneOf(format, kConventionWords) && !IsOneOf(format, kOwnWords)) {
      return written + ", is neither the convention's \"Out of memory\" nor a line of the reporter table or a " +
             "class's own words";
    }
    isFirst = false;
    // The shared copy's words, where the method has a line of its own for a copy that memory ran out for.
    const auto own = ownCopyLines_.find(method);
    if (IsOneOf(format, kSharedCopyWords) && own != ownCopyLines_.end()) {
      return written + ", is not the line that " + method + " writes when memory runs out, \"" + own->second + "\"";
    }
  }
  return {};
}

std::vector<std::string> Sweeper::Run(const Operation& operation) {
  std::vector<std::string> faults;
  const auto fault = [&](size_t nth, const std::string& what) {
    faults.push_back(operation.name + ", allocation " + std::to_string(nth) + ": " + what);
  };

  // Whole, to count its allocations and to learn the lines that it writes anyway.
  Trial trial = operation.prepare();
  isRunWhole = true;
  lines_.clear();
  isRecording_ = true;
  auto limit = std::make_optional<LimitedAsFromAPeer>();
  const size_t before = FailingAllocator::GetCount();
  FailingAllocator::RecordStacks(true);
  LimitedAsFromAPeer::Run(trial.act);
  FailingAllocator::RecordStacks(false);
  limit.reset();
  const size_t allocations = FailingAllocator::GetCount() - before;
  isRecording_ = false;
  std::set<std::string> whole;
  for (const Line& line : lines_) whole.insert(line.method + '\t' + line.format);
  if (std::string wrong = trial.check(); !wrong.empty()) fault(0, "with no failure, " + wrong);
  isRunWhole = false;
  ++totals_.operations;
  totals_.allocations += allocations;

  for (const size_t nth : ChoosePoints(operation.name, allocations)) {
    trial = operation.prepare();
    lines_.clear();
    isRecording_ = true;
    limit.emplace();
    FailingAllocator::FailAt(nth);
    std::string escaped;
    try {
      LimitedAsFromAPeer::Run(trial.act);
    } catch (const std::bad_alloc&) {
      escaped = "std::bad_alloc left the stack";
    } catch (...) {
      escaped = "an exception left the stack";
    }
    const bool hasFailed = FailingAllocator::StopFailing();
    limit.reset();
    isRecording_ = false;
    if (!hasFailed) continue;  // this run took another path, with fewer allocations
    ++totals_.failures;
    if (!escaped.empty()) {
      fault(nth, escaped);
      continue;
    }
    if (std::string wrong = trial.check(); !wrong.empty()) fault(nth, wrong);
    if (std::string wrong = CheckLines(whole); !wrong.empty()) fault(nth, wrong);
    // Sound, but a step that should have answered the failure did not: STACK_OOM_SWEEP_ONLY and a debugger's catch
    // throw find which.
    if (std::ranges::any_of(lines_, [](const Line& line) { return IsGuardLine(line.message); })) {
      fault(nth, "no step answered the failure, only the guard around the tick or the received frame");
    }
  }
  lines_.clear();
  return faults;
}

bool IsRunWhole() { return isRunWhole; }

std::vector<std::string> SweepOperations(Sweeper& sweeper, const std::vector<Operation>& operations,
                                         const std::function<bool(const std::string&)>& isNotMendedYet) {
  std::vector<std::string> faults;
  std::vector<std::string> notMended;
  const Totals before = sweeper.GetTotals();
  {
    // The stack's lines go to a file rather than to the test's output.
    LogCapture log;
    for (const Operation& operation : operations) {
      std::vector<std::string> found = sweeper.Run(operation);
      std::erase_if(found, [&](const std::string& fault) {
        if (!isNotMendedYet(fault)) return false;
        notMended.push_back(fault);
        return true;
      });
      for (size_t index = 0; index < found.size() && index < 3; ++index) faults.push_back(std::move(found[index]));
      log.Take();
    }
  }
  const Totals& after = sweeper.GetTotals();
  std::printf("%zu operations, %zu allocations, %zu runs with one failing\n", after.operations - before.operations,
              after.allocations - before.allocations, after.failures - before.failures);
  for (const std::string& fault : notMended) std::printf("not mended yet: %s\n", fault.c_str());
  return faults;
}

}  // namespace QVRBACnetStack::OutOfMemorySweep
