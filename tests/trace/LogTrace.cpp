// With STACK_LOG_TRACE naming a folder, a stack test program writes there, when it ends, each distinct method, place
// and format of the lines that the stack wrote while it ran, each with the first few distinct messages written so:
// what scripts/check-log-reporters --trace compares with the methods that the line texts belong to.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "stack/log/BACnetStackLog.h"
#include "stack/log/LogTrace.h"

namespace {

// A record's messages past these are dropped, so that the record does not grow with the values a line carries.
constexpr size_t kMessagesPerRecord = 4;

// Method, place and format, each with its messages. Never destroyed, so that a line written while the program ends
// still finds it.
std::map<std::string, std::set<std::string>>& Seen() {
  static auto* const seen = new std::map<std::string, std::set<std::string>>;
  return *seen;
}

std::mutex& SeenLock() {
  static auto* const lock = new std::mutex;
  return *lock;
}

// Tabs, line ends and backslashes written as \t, \n and \\, so that a record is one line of five fields.
void AppendEscaped(std::string& record, const char* text) {
  for (const char* character = text; *character; ++character) {
    switch (*character) {
      case '\t':
        record += "\\t";
        break;
      case '\n':
        record += "\\n";
        break;
      case '\\':
        record += "\\\\";
        break;
      default:
        record += *character;
    }
  }
}

void Record(const char* method, const char* file, int line, const char* format, const char* message) {
  std::string record;
  AppendEscaped(record, method);
  record += '\t';
  AppendEscaped(record, file);
  record += '\t' + std::to_string(line) + '\t';
  AppendEscaped(record, format);
  std::string escapedMessage;
  AppendEscaped(escapedMessage, message);
  const std::lock_guard hold(SeenLock());
  std::set<std::string>& messages = Seen()[std::move(record)];
  if (messages.size() < kMessagesPerRecord) messages.insert(std::move(escapedMessage));
}

class TraceWriter : public testing::Environment {
 public:
  explicit TraceWriter(std::string folder) : folder_(std::move(folder)) {}
  void TearDown() override {
    const std::string path = folder_ + "/" + std::to_string(getpid()) + ".tsv";
    std::FILE* out = std::fopen(path.c_str(), "w");
    if (!out) {
      std::fprintf(stderr, "cannot write the log trace %s\n", path.c_str());
      return;
    }
    const std::lock_guard hold(SeenLock());
    for (const auto& [record, messages] : Seen()) {
      for (const std::string& message : messages) std::fprintf(out, "%s\t%s\n", record.c_str(), message.c_str());
    }
    std::fclose(out);
  }

 private:
  std::string folder_;
};

const bool installed = [] {
  const char* folder = std::getenv("STACK_LOG_TRACE");
  if (!folder || !*folder) return false;
  QVRBACnetStack::SetLogTraceHook(Record);
  testing::AddGlobalTestEnvironment(new TraceWriter(folder));
  return true;
}();

}  // namespace
