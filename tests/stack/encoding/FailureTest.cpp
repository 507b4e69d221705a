/*
 * Covers how a failure is reported: which method a log line names, how its text is formed, and
 * what the error container remembers. Small classes log from helpers, base classes, operators and
 * lambdas, and the tests compare the names that come out. The later tests follow one error
 * container through successive failures, and through guards whose state has to survive Clear and
 * inner scopes.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "stack/encoding/Failure.h"
#include "support/Coding.h"
#include "support/LogCapture.h"

namespace QVRBACnetStack {
namespace scoping {

inline void CheckInThisFile() { Log().Notice("file-local"); }

struct Neighbour {
  void Check() const { Log().Notice("neighbour"); }
};

struct Opener {
  void Decode() const {
    // Opened without arguments, the scope stands for this method until it returns, so the lines of
    // CheckInThisFile and Step carry the name Opener::Decode.
    const ReportingScope scope;
    CheckInThisFile();
    Step();
    Neighbour().Check();
    Public();
  }
  void Public() const {
    // Replaces the scope of a calling Decode while this method runs, so the same Step is now
    // reported as Opener::Public.
    const ReportingScope scope;
    Step();
  }
  void Step() const { Log().Notice("step"); }
};

struct Base {
  void Read() const { Log().Notice("base"); }
};

struct Derived : Base {
  void Decode() const {
    // The type of the value is handed over so that lines from its base class can be recognised as
    // working for Derived.
    const ReportingScope scope("scoping::Derived", "Decode", __FILE__, &typeid(*this));
    Read();
    Neighbour().Check();
  }
};

}  // namespace scoping

namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::MatchesRegex;

// The default argument is evaluated where the function is called, so the line names the caller and
// not this helper.
void ReportForCaller(const LogSite& site = {}) { site.Notice("helped"); }

struct Reporter {
  // The return type has parentheses, a comma and angle brackets of its own, which must not be
  // mistaken for the end of the method's name.
  std::map<int, void (*)(int)> Method(int) const {
    ReportForCaller();
    return {};
  }
  // Error converts to false, which lets a failing method log and return in one statement.
  bool operator<(int) const { return Log().Error("less"); }
  void InLambda() {
    [] { Log().Debug("lambda"); }();
  }
};

TEST(StackLog, NamesTheReportingMethod) {
  LogCapture log;
  Reporter().Method(0);
  EXPECT_THAT(
      log.Take(),
      MatchesRegex(
          R"(::QVRBACnetStack::\{anonymous\}::Reporter::Method\(\) in file: .*FailureTest.cpp\([0-9]+\) - FYI: helped.)"));
  EXPECT_FALSE(Reporter() < 1);
  EXPECT_THAT(log.Take(), HasSubstr("::Reporter::operator<() in file"));
  Reporter().InLambda();
  EXPECT_THAT(log.Take(), HasSubstr("::Reporter::InLambda() in file"));
  // InClass replaces only the class and keeps the function, which is TestBody inside a GoogleTest
  // case; Named replaces both.
  Log().InClass(typeid(LogSite)).Error("x");
  EXPECT_THAT(log.Take(), HasSubstr("::QVRBACnetStack::LogSite::TestBody() in file"));
  Log().Named("A::B").Error("x");
  EXPECT_THAT(log.Take(), testing::StartsWith("::A::B() in file"));
}

using InAddListElement = ReportsAs<"QVRBACnetStack::BACnetBusinessLogic::AddListElement">;

// A file-local helper names the method it works for, with the file and line of each of its own log lines.
TEST(StackLog, AHelperReportsAsTheMethodItWorksFor) {
  LogCapture log;
  // Holds the number of the line directly below, so the two statements must stay adjacent.
  const std::string line = std::to_string(__LINE__ + 1);
  InAddListElement().Notice("named");
  LogSite::AsMethodOf(typeid(LogSite), "Write").Error("in a class");
  LogSite::As("A::B").Debug("qualified");
  EXPECT_THAT(
      log.Take(),
      MatchesRegex("::QVRBACnetStack::BACnetBusinessLogic::AddListElement\\(\\) in file: .*FailureTest.cpp\\(" + line +
                   "\\) - FYI: named\n"
                   "::QVRBACnetStack::LogSite::Write\\(\\) in file: .*FailureTest.cpp\\([0-9]+\\) - Error: in a class\n"
                   "::A::B\\(\\) in file: .*FailureTest.cpp\\([0-9]+\\) - DEBUG: qualified\n"));
}

// A scope takes the lines of its class's members and of its file's free functions, and those of a base of the value
// that it works for; another class keeps its own name, even in the opener's file, and a method that opens a scope of
// its own takes its members' lines back.
TEST(StackLog, AScopeRenamesOnlyTheLinesThatWorkForIt) {
  LogCapture log;
  // Gives four lines: two under Decode, one under Neighbour's own name, and one under Public.
  // Derived then adds two, the base class's line under Derived::Decode and Neighbour's under its
  // own name.
  scoping::Opener().Decode();
  scoping::Derived().Decode();
  std::istringstream lines(log.Take());
  std::vector<std::string> reporters;
  for (std::string line; std::getline(lines, line);) reporters.push_back(line.substr(0, line.find("() in file")));
  EXPECT_THAT(reporters,
              ElementsAre("::QVRBACnetStack::scoping::Opener::Decode", "::QVRBACnetStack::scoping::Opener::Decode",
                          "::QVRBACnetStack::scoping::Neighbour::Check", "::QVRBACnetStack::scoping::Opener::Public",
                          "::QVRBACnetStack::scoping::Derived::Decode", "::QVRBACnetStack::scoping::Neighbour::Check"));
}

TEST(StackLog, WritesOneBoundedLine) {
  LogCapture log;
  // A kind outside the known ones gets no label, a negative line number is printed as it is, and
  // the 300 characters of text are cut to 255.
  BACnetStackLogMessage(LogKind{7}, "M", "f", -3, "%s", std::string(300, 'a').c_str());
  EXPECT_EQ(log.Take(), "::M() in file: f(-3) - " + std::string(255, 'a') + "\n");
  // A lone surrogate cannot be converted, so the formatting fails and a fixed text takes the place
  // of the message.
  Log().Debug("%ls", L"\xD800");
  EXPECT_THAT(log.TakeMessages(), ElementsAre("DEBUG: <debug message formatting failed>"));
  // The explicit length of 6 keeps the zero octet in the string. Control characters are escaped,
  // while the two octets of a UTF-8 letter pass unchanged.
  EXPECT_EQ(EscapeForLog(std::string("a\n\0\x7F\xC3\xA9", 6)), "a\\x0a\\x00\\x7f\xC3\xA9");
}

TEST(Failure, RecordsUnlessAnInnerReasonShouldSurvive) {
  LogCapture log;
  BACnetStackErrorContainer error;
  // The result converts to whatever the failing function returns: 0 for a count here, an empty
  // optional below.
  const size_t count = RejectUnlessSet(error, RejectReason::invalidTag, "inner %d", 1);
  // The reject from the inner failure stays, since this form records only into an unset error;
  // Error, further down, overwrites it. All three are logged regardless.
  const std::optional<std::string> text = AbortUnlessSet(error, AbortReason::other, "outer");
  EXPECT_EQ(count, 0u);
  EXPECT_FALSE(text);
  EXPECT_EQ(Outcome(error), "reject 4");
  Error(error, ErrorClass::property, ErrorCode::unknownProperty, "last");
  EXPECT_EQ(Outcome(error), "error 2/32");
  EXPECT_THAT(log.TakeMessages(), ElementsAre("Error: inner 1", "Error: outer", "Error: last"));
}

TEST(ErrorContainer, ANewOutcomeLeavesNothingOfTheOldOne) {
  BACnetStackErrorContainer error;
  error.SetChangeListError(ErrorClass::property, ErrorCode::unknownProperty, 3);
  EXPECT_TRUE(error.HasFirstFailedElementNumber());
  EXPECT_EQ(error.GetFirstFailedElementNumber(), 3u);
  error.SetReservedCharacterSetReject();
  EXPECT_FALSE(error.HasFirstFailedElementNumber());
  EXPECT_TRUE(error.IsReservedCharacterSetReject());
  // In BACnet, 8 is also the reject reason for an undefined enumeration, but an abort with that
  // number must not be taken for it.
  error.SetAbort(AbortReason{8});
  EXPECT_FALSE(error.IsReservedCharacterSetReject());
  EXPECT_FALSE(error.IsUndefinedEnumerationReject());
}

TEST(ErrorContainer, DecodingStateOutlivesClearAndInnerScopes) {
  BACnetStackErrorContainer error;
  // Uses up all 32 levels. Clear does not give them back, so the attempt after it is still
  // refused.
  for (int level = 0; level < 32; ++level) ASSERT_TRUE(error.EnterNesting());
  {
    DecodeBudgetGuard message(error);
    LenientDateTimeGuard lenient(error);
    error.AddReadAccessResults(UINT32_MAX - 5);
    {
      DecodeBudgetGuard inner(error);
      LenientDateTimeGuard innerLenient(error);
      // The sum would exceed 32 bits, so the count stays at UINT32_MAX. That it gets there also
      // shows that the inner guard did not restart the count.
      error.AddReadAccessResults(10);
    }
    error.Clear();
    EXPECT_EQ(error.GetReadAccessResultCount(), UINT32_MAX);
    EXPECT_TRUE(error.IsLenientDateTime());
    EXPECT_FALSE(error.EnterNesting());
  }
  EXPECT_FALSE(error.IsLenientDateTime());
  // With the outer guard gone, a new one begins a new message and sets the count back to 0.
  DecodeBudgetGuard nextMessage(error);
  EXPECT_EQ(error.GetReadAccessResultCount(), 0u);
}

}  // namespace

}  // namespace QVRBACnetStack
