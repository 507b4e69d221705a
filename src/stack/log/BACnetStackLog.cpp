#include "stack/log/BACnetStackLog.h"
#include "stack/log/LogTrace.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "log/LineText.h"
#include "log/PeerDrivenLimit.h"
#include "log/PeerDrivenLogLines.h"

namespace QVRBACnetStack {
namespace {

// Lines are built in fixed buffers, so that running out of memory can be reported too.
constexpr size_t kMessageSize = 256;
constexpr size_t kMethodNameSize = 256;

const char* GetPrefix(LogKind kind) {
  switch (kind) {
    case LogKind::error:
      return "Error: ";
    case LogKind::notice:
      return "FYI: ";
    case LogKind::debug:
      return "DEBUG: ";
  }
  return "";
}

thread_local HeldLogLines* currentHold = nullptr;

// A format such as "%s%s", for a line whose text was made before it is written: its text is what it says.
bool IsMadeBeforehand(std::string_view format) {
  while (format.starts_with("%s")) format.remove_prefix(2);
  return format.empty();
}
LogTraceHook traceHook = nullptr;

// To the hold, if any, else to standard output. A count survives a hold that is dropped, since the lines it counts
// were held back, not tried.
void Emit(const char* line, QVRLog::LineLimiter::Kind* limited, bool isCount = false) {
  if (currentHold && currentHold->Keep(line, limited, isCount)) return;
  std::fputs(line, stdout);
}

// A count line carries its kind's lead, so the level is already in it.
void WriteCount(int /*level*/, const char* text) {
  char line[1100];
  std::snprintf(line, sizeof line, "%s\n", text);
  Emit(line, nullptr, true);
}

// A kind of line is its place in the source, its format and the literal texts it passes on, unless the site names
// its kind.
QVRLog::LineAdmission Admit(LogKind kind, const char* file, unsigned line, QVRLog::LineText& text,
                            const char* kindText = nullptr, const char* kindDetail = nullptr) {
  if (!QVRLog::PeerDrivenLogLines::IsOpen()) return {};
  const QVRLog::LineKey key =
      kindText ? QVRLog::LineKey{file, line, kindText, kindDetail} : QVRLog::KeyOf(file, line, text);
  return QVRLog::AdmitLine(key, static_cast<int>(kind), WriteCount, text);
}

// A line that the limit holds back is told to the trace hook all the same: what a line says, and under which method,
// does not depend on how often it comes.
void WriteLine(LogKind kind, const char* method, const char* file, int line, QVRLog::LineText& text,
               const QVRLog::LineAdmission& admission) {
  const std::string_view message = text.Failed() ? "<debug message formatting failed>" : text.Get();
  if (traceHook) {
    const char* format = text.Format() ? text.Format() : "";
    // Copied without allocating: a test may be failing allocations while the line is written.
    char written[kMessageSize + 1];
    std::snprintf(written, sizeof written, "%.*s", static_cast<int>(message.size()), message.data());
    traceHook(method, file, line, IsMadeBeforehand(format) && !text.Failed() ? written : format, written);
  }
  if (!admission.write) return;
  QVRLog::LineLimiter::Kind* const limited = admission.kind;
  // The method is cut at its buffer's size, the file is a path in the source tree.
  char whole[kMethodNameSize + kMessageSize + 512];
  const int lead =
      std::snprintf(whole, sizeof whole, "::%s() in file: %s(%d) - %s", method, file, line, GetPrefix(kind));
  const size_t leadLength = std::min(static_cast<size_t>(std::max(lead, 0)), sizeof whole - 1);
  std::snprintf(whole + leadLength, sizeof whole - leadLength, "%.*s\n", static_cast<int>(message.size()),
                message.data());
  if (limited) QVRLog::KeepLine(*limited, {whole, leadLength});
  Emit(whole, limited);
}

// "virtual size_t A::B::Decode(Octets) const" gives "A::B::Decode". A lambda goes by the function around it.
std::string_view GetQualifiedName(std::string_view signature) {
  size_t start = 0;
  int templateDepth = 0;
  for (size_t index = 0; index < signature.size(); ++index) {
    const char character = signature[index];
    if (character == '<') ++templateDepth;
    if (character == '>') --templateDepth;
    if (templateDepth > 0) continue;
    if (character == ' ') start = index + 1;
    if (character == '(') return signature.substr(start, index - start);

    // An operator's own symbol may be any of the characters above.
    constexpr std::string_view kOperator = "::operator";
    if (signature.substr(index).starts_with(kOperator)) {
      return signature.substr(start, signature.find('(', index + kOperator.size() + 1) - start);
    }
  }
  return signature.substr(start);
}

std::string_view GetUnqualifiedName(std::string_view name) {
  const size_t separator = name.rfind("::");
  return separator == std::string_view::npos ? name : name.substr(separator + 2);
}

// "A::B::C" gives "A::B"; a name without a class gives "".
std::string_view GetClassName(std::string_view name) {
  const size_t separator = name.rfind("::");
  return separator == std::string_view::npos ? std::string_view() : name.substr(0, separator);
}

// Whether `qualifier`, the part of a name before its function, is a namespace rather than a class: the global one, an
// anonymous one, or one that encloses `ownClass`.
bool IsNamespace(std::string_view qualifier, std::string_view ownClass) {
  if (qualifier.empty() || qualifier.ends_with("{anonymous}") || qualifier.ends_with("(anonymous namespace)")) {
    return true;
  }
  return qualifier == "QVRBACnetStack" || (ownClass.size() > qualifier.size() && ownClass.starts_with(qualifier) &&
                                           ownClass.substr(qualifier.size()).starts_with("::"));
}

// Whether a qualifier lies in an anonymous namespace, as a helper class of one file does.
bool IsFileLocal(std::string_view qualifier) {
  return qualifier.find("{anonymous}") != std::string_view::npos ||
         qualifier.find("(anonymous namespace)") != std::string_view::npos;
}

// Whether the class named `className` is a base of `type`, however far up. Worked out only for a line being written.
bool IsBaseOf(std::string_view className, const std::type_info& type) {
  const auto isNamed = [className](const std::type_info& base) {
    const std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(base.name(), nullptr, nullptr, nullptr),
                                                           &std::free);
    return name && className == name.get();
  };
  if (const auto* single = dynamic_cast<const abi::__si_class_type_info*>(&type)) {
    return isNamed(*single->__base_type) || IsBaseOf(className, *single->__base_type);
  }
  if (const auto* several = dynamic_cast<const abi::__vmi_class_type_info*>(&type)) {
    for (unsigned index = 0; index < several->__base_count; ++index) {
      const std::type_info& base = *several->__base_info[index].__base_type;
      if (isNamed(base) || IsBaseOf(className, base)) return true;
    }
  }
  return false;
}

// The path from "src/" on, wherever the build ran.
const char* GetProjectPath(const char* path) {
  const size_t folder = std::string_view(path).rfind("/src/");
  return folder == std::string_view::npos ? path : path + folder + 1;
}

}  // namespace

LogTraceHook SetLogTraceHook(LogTraceHook hook) { return std::exchange(traceHook, hook); }

void BACnetStackLogMessage(LogKind kind, const char* method, const char* file, int line, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  char message[kMessageSize];
  QVRLog::LineText text(message, format, arguments);
  const QVRLog::LineAdmission admission = Admit(kind, file, static_cast<unsigned>(line), text);
  if (admission.write || traceHook) WriteLine(kind, method, file, line, text, admission);
  va_end(arguments);
}

Failed LogSite::Error(const char* format, ...) const {
  va_list arguments;
  va_start(arguments, format);
  Write(LogKind::error, format, arguments);
  va_end(arguments);
  return {};
}

void LogSite::Notice(const char* format, ...) const {
  va_list arguments;
  va_start(arguments, format);
  Write(LogKind::notice, format, arguments);
  va_end(arguments);
}

void LogSite::Debug(const char* format, ...) const {
  va_list arguments;
  va_start(arguments, format);
  Write(LogKind::debug, format, arguments);
  va_end(arguments);
}

bool ReportingScope::Rename(std::string_view siteMethod, const char* siteFile, std::span<char> name) const {
  if (function_) {
    const std::string_view opener = GetQualifiedName(function_);
    std::snprintf(name.data(), name.size(), "%.*s", static_cast<int>(opener.size()), opener.data());
  } else {
    std::snprintf(name.data(), name.size(), "QVRBACnetStack::%s::%s", className_, method_);
  }
  const std::string_view siteClass = GetClassName(siteMethod);
  const std::string_view ownClass = GetClassName(name.data());
  // A member of the opener's class, wherever it is defined; in the opener's file, a function that belongs to no class,
  // a helper class of that file alone, or a base of the value that the scope works for. Another class's method keeps
  // its name even where its file is the opener's.
  if (!IsNamespace(ownClass, ownClass) && siteClass == ownClass) return true;
  if (std::string_view(siteFile) != file_) return false;
  return IsNamespace(siteClass, ownClass) || IsFileLocal(siteClass) || (owner_ && IsBaseOf(siteClass, *owner_));
}

void LogSite::Write(LogKind kind, const char* format, va_list arguments) const {
  char message[kMessageSize];
  QVRLog::LineText text(message, format, arguments);
  const QVRLog::LineAdmission admission = Admit(kind, file_, line_, text, kindText_, kindDetail_);
  if (!admission.write && !traceHook) return;
  std::string_view name = method_ ? method_ : GetQualifiedName(function_ ? function_ : "");
  char inherited[kMethodNameSize];
  const ReportingScope* scope = ReportingScope::Current();
  if (!method_ && !type_ && scope && scope->Rename(name, file_, inherited)) name = inherited;
  char method[kMethodNameSize];
  if (type_) {
    const std::unique_ptr<char, decltype(&std::free)> className(
        abi::__cxa_demangle(type_->name(), nullptr, nullptr, nullptr), &std::free);
    const std::string_view ownName = GetUnqualifiedName(name);
    std::snprintf(method, sizeof method, "%s::%.*s", className ? className.get() : type_->name(),
                  static_cast<int>(ownName.size()), ownName.data());
  } else {
    std::snprintf(method, sizeof method, "%.*s", static_cast<int>(name.size()), name.data());
  }
  WriteLine(kind, method, GetProjectPath(file_), static_cast<int>(line_), text, admission);
}

HeldLogLines::HeldLogLines() : outer_(currentHold) { currentHold = this; }

HeldLogLines::~HeldLogLines() {
  currentHold = outer_;
  if (lines_.empty()) return;
  if (!outer_ || !outer_->Take(*this)) std::fputs(lines_.c_str(), stdout);
}

void HeldLogLines::Drop() {
  lines_.assign(counts_);  // no larger than the lines, so it needs no memory
  QVRLog::ForgetLines(kinds_);
  kinds_.clear();
}

void HeldLogLines::DropIfRepeated(std::string& lastRun) {
  if (lines_ == lastRun) {
    Drop();
    return;
  }
  try {
    lastRun.assign(lines_);
  } catch (const std::bad_alloc&) {
    lastRun.clear();  // so the next run's lines are written, as they should be when in doubt
  }
}

bool HeldLogLines::Keep(std::string_view line, QVRLog::LineLimiter::Kind* kind, bool isCount) {
  try {
    if (kind) kinds_.reserve(kinds_.size() + 1);
    if (isCount) counts_.reserve(counts_.size() + line.size());
    lines_.reserve(lines_.size() + line.size());
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (kind) kinds_.push_back(kind);
  if (isCount) counts_ += line;
  lines_ += line;
  return true;
}

bool HeldLogLines::Take(const HeldLogLines& inner) {
  try {
    kinds_.reserve(kinds_.size() + inner.kinds_.size());
    counts_.reserve(counts_.size() + inner.counts_.size());
    lines_.reserve(lines_.size() + inner.lines_.size());
  } catch (const std::bad_alloc&) {
    return false;
  }
  kinds_.insert(kinds_.end(), inner.kinds_.begin(), inner.kinds_.end());
  counts_ += inner.counts_;
  lines_ += inner.lines_;
  return true;
}

std::string EscapeForLog(std::string_view text) {
  constexpr unsigned char kDelete = 0x7F;
  try {
    std::string escaped;
    // No line shows more than this.
    for (const unsigned char octet : text.substr(0, kMessageSize)) {
      if (octet >= ' ' && octet != kDelete) {
        escaped += static_cast<char>(octet);
        continue;
      }
      char escape[sizeof "\\xNN"];
      std::snprintf(escape, sizeof escape, "\\x%02x", octet);
      escaped += escape;
    }
    return escaped;
  } catch (const std::bad_alloc&) {
    // Short enough to need no memory of its own, so that the line is still written.
    return "(no memory)";
  }
}

LogText LogTextOf(std::string_view text) {
  LogText made;
  std::snprintf(made.text, sizeof made.text, "%.*s", static_cast<int>(text.size()), text.data());
  return made;
}

}  // namespace QVRBACnetStack
