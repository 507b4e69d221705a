#pragma once

#include <algorithm>
#include <chrono>
#include <concepts>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <source_location>
#include <span>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "log/LineLimiter.h"

namespace QVRBACnetStack {

enum class LogKind : uint8_t { error, notice, debug };

// Writes "::<method>() in file: <file>(<line>) - <kind>: <message>" to standard output, the message cut at 255
// characters. Code in the stack reaches it through Log() below, or through the helpers of Failure.h.
[[gnu::format(printf, 5, 6)]] void BACnetStackLogMessage(LogKind kind, const char* method, const char* file, int line,
                                                         const char* format, ...);

// What reporting a failure answers. It becomes the false, 0, null or nullopt of the function that returns it.
// An optional number is refused by the compiler, since either 0 or nullopt could be meant.
struct Failed {
  template <std::integral Result>
  constexpr operator Result() const {
    return Result{};
  }
  template <class T>
  constexpr operator T*() const {
    return nullptr;
  }
  template <class T>
  operator std::unique_ptr<T>() const {
    return nullptr;
  }
  template <class T>
  constexpr operator std::optional<T>() && {
    return std::nullopt;
  }
};

// The method, file and line that a log line names: the place where the LogSite was made. A shared helper takes
// `LogSite site = {}` as its last parameter, and so reports under its caller's name.
class LogSite {
 public:
  constexpr LogSite(std::source_location location = std::source_location::current())
      : file_(location.file_name()), line_(location.line()), function_(location.function_name()) {}

  // A place that reports under a given qualified name, or as a method of a class, whatever function it is in. Only
  // its file and line come from the source, so that the name of a file-local helper appears nowhere in the program.
  static constexpr LogSite As(const char* qualifiedMethod, const char* file = __builtin_FILE(),
                              unsigned line = __builtin_LINE()) {
    return {file, line, nullptr, nullptr, qualifiedMethod};
  }
  static constexpr LogSite AsMethodOf(const std::type_info& type, const char* method,
                                      const char* file = __builtin_FILE(), unsigned line = __builtin_LINE()) {
    return {file, line, nullptr, &type, method};
  }

  // The same place under a given qualified name, such as "QVRBACnetStack::BACnetTag::Decode".
  constexpr LogSite Named(const char* qualifiedMethod) const {
    return {file_, line_, function_, nullptr, qualifiedMethod};
  }
  // The same place as a method of another class, for a base that reports for its subclass: InClass(typeid(*this)).
  // Without `method` the place's own method name stays.
  constexpr LogSite InClass(const std::type_info& type, const char* method = nullptr) const {
    return {file_, line_, function_, &type, method};
  }
  // The same place, for a line whose text is made before it is written, so that its format says nothing: the literal
  // `text` it is made from, and `detail`, tell its kind from the place's others. A line that a peer drives is limited
  // by its kind.
  constexpr LogSite OfKind(const char* text, const char* detail = nullptr) const {
    LogSite site = *this;
    site.kindText_ = text;
    site.kindDetail_ = detail;
    return site;
  }

  [[gnu::format(printf, 2, 3)]] Failed Error(const char* format, ...) const;  // "Error: "
  [[gnu::format(printf, 2, 3)]] void Notice(const char* format, ...) const;   // "FYI: "
  [[gnu::format(printf, 2, 3)]] void Debug(const char* format, ...) const;    // "DEBUG: "
  [[gnu::format(printf, 3, 0)]] void Write(LogKind kind, const char* format, va_list arguments) const;

 private:
  constexpr LogSite(const char* file, unsigned line, const char* function, const std::type_info* type,
                    const char* method)
      : file_(file), line_(line), function_(function), type_(type), method_(method) {}

  const char* file_;
  unsigned line_;
  const char* function_;  // the signature, as std::source_location gives it; null where a name is given
  const std::type_info* type_ = nullptr;
  const char* method_ = nullptr;
  const char* kindText_ = nullptr;
  const char* kindDetail_ = nullptr;
};

// The public method or named step whose name the lines of its helpers take while it runs: a line written by another
// member of its class, or in its file by a function of no class or a file-local helper class, reports under the scope's
// method; its file and line stay the line's own. Another class's method, even in the same file, keeps its own name, and
// so does a method that opens a scope of its own: a public method whose lines are its own opens one. A line
// with a name of its own (Named, As, InClass) keeps it, and the innermost scope counts. Opening one costs a few
// pointers and nothing is worked out until a line is written, so decoders on the relay path may open one.
//
//   const ReportingScope scope;  // the lines of this call's helpers report as this method
class ReportingScope {
 public:
  explicit ReportingScope(std::source_location location = std::source_location::current()) noexcept
      : ReportingScope(location.function_name(), nullptr, nullptr, location.file_name()) {}
  // As "QVRBACnetStack::<className>::<method>", for a mechanism that works for a value of that class, with the file of
  // its members; a line of a base of `owner`'s type in that file reports under the scope too.
  ReportingScope(const char* className, const char* method, const char* file,
                 const std::type_info* owner = nullptr) noexcept
      : ReportingScope(nullptr, className, method, file) {
    owner_ = owner;
  }
  ReportingScope(const ReportingScope&) = delete;
  ReportingScope& operator=(const ReportingScope&) = delete;
  ~ReportingScope() { current_ = outer_; }

  static const ReportingScope* Current() { return current_; }
  // The qualified name that a line of `siteMethod` in `siteFile` takes inside the scope, written into `name`; false
  // when the line keeps its own.
  bool Rename(std::string_view siteMethod, const char* siteFile, std::span<char> name) const;

 private:
  ReportingScope(const char* function, const char* className, const char* method, const char* file) noexcept
      : outer_(current_), function_(function), className_(className), method_(method), file_(file) {
    current_ = this;
  }

  inline static thread_local const ReportingScope* current_ = nullptr;
  const ReportingScope* outer_;
  const char* function_;  // the opening method's signature, or null where the class and method are given
  const char* className_;
  const char* method_;
  const char* file_;
  const std::type_info* owner_ = nullptr;
};

// The qualified name of a method, as a template argument.
template <size_t Size>
struct MethodName {
  constexpr MethodName(const char (&text)[Size]) { std::copy_n(text, Size, value); }
  char value[Size];
};

// A place in a file-local helper that the log names as the method it works for:
//
//   using Here = ReportsAs<"QVRBACnetStack::BACnetBusinessLogic::CheckForChangeOfValue">;
//   return Reject({error, Here()}, RejectReason::other, "...");
template <MethodName name>
struct ReportsAs : LogSite {
  explicit constexpr ReportsAs(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE())
      : LogSite(As(name.value, file, line)) {}
};

// Holds back the lines that this thread writes while it lives, for a decoding that may be tried once more another way.
// What it still holds when it ends is written then (to the hold around it, if any), unless Drop forgot it. A count of
// lines held back by the limit is no line of the decoding, so Drop keeps it.
class HeldLogLines {
 public:
  HeldLogLines();
  HeldLogLines(const HeldLogLines&) = delete;
  HeldLogLines& operator=(const HeldLogLines&) = delete;
  ~HeldLogLines();

  void Drop();
  // For a step that comes again and again, as a sample that a log or an average takes: drops what it holds when that
  // is just what the step's run before wrote, kept in `lastRun`, and otherwise keeps a copy there. So a condition that
  // lasts, such as a reference to an object that does not exist, is written once when it begins, and again once it has
  // changed or gone.
  void DropIfRepeated(std::string& lastRun);
  // False when the line could not be kept, and must be written at once. A line that a peer's input drives names its
  // kind, which a Drop lets write its next line in full.
  bool Keep(std::string_view line, QVRLog::LineLimiter::Kind* kind = nullptr, bool isCount = false);

 private:
  // What an inner hold still holds as it ends; false when it could not be kept.
  bool Take(const HeldLogLines& inner);

  HeldLogLines* outer_;
  std::string lines_;
  std::string counts_;  // the counts among the lines, in their order
  std::vector<QVRLog::LineLimiter::Kind*> kinds_;
};

// For a trial whose failure is itself the answer, as whether a value encodes to given octets or how much room its
// encoding takes: the lines that this thread writes while it lives are not written, nor held, nor counted, so they
// take no memory. What the failure means, if anything, is the caller's to write.
class UnwrittenLogLines {
 public:
  UnwrittenLogLines() noexcept { ++depth_; }
  UnwrittenLogLines(const UnwrittenLogLines&) = delete;
  UnwrittenLogLines& operator=(const UnwrittenLogLines&) = delete;
  ~UnwrittenLogLines() { --depth_; }

  static bool AreUnwritten() { return depth_ != 0; }

 private:
  inline static thread_local unsigned depth_ = 0;
};

// The caller's place in the source: `Log().Notice("Dropped %u", count);` or `return Log().Error("No such port");`.
constexpr LogSite Log(std::source_location location = std::source_location::current()) { return location; }

// Text from a peer with octets below 0x20 and 0x7F written as \xNN, so that it cannot forge a log line. When memory
// runs out the line shows "(no memory)" in its place.
std::string EscapeForLog(std::string_view text);

// A text for a log line that holds no memory of its own, so that a line can be written while memory runs out.
struct LogText {
  const char* c_str() const { return text; }
  char text[256] = {};
};

// The text cut to fit.
LogText LogTextOf(std::string_view text);

// The renderings on this thread that gave up for want of memory. A renderer that answers an empty text or false in
// place of std::bad_alloc counts one, so that a line can still tell that memory ran out.
inline thread_local unsigned renderingsShortOfMemory = 0;

// What `render` makes, or "(no memory)" when memory runs out while it renders, also where a renderer inside it gave
// up and answered what it had.
template <class Render>
LogText RenderForLog(const Render& render) noexcept {
  const unsigned shortBefore = renderingsShortOfMemory;
  try {
    LogText text = LogTextOf(render());
    if (renderingsShortOfMemory == shortBefore) return text;
  } catch (const std::bad_alloc&) {
  }
  return LogTextOf("(no memory)");
}

}  // namespace QVRBACnetStack
