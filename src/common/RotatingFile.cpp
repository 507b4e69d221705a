#include "common/RotatingFile.h"

#include <algorithm>

#include "common/Text.h"
#include "platform/Files.h"

namespace {

constexpr std::chrono::seconds kRetryDelay{30};

bool Rename(const std::string& from, const std::string& to) { return std::rename(from.c_str(), to.c_str()) == 0; }

bool Delete(const std::string& path) { return std::remove(path.c_str()) == 0; }

}  // namespace

RotatingFile::RotatingFile(std::string path, uint64_t maxSize, unsigned maxFiles, Notice notice)
    : path_(std::move(path)), maxSize_(maxSize), maxFiles_(maxFiles), notice_(std::move(notice)) {}

bool RotatingFile::OpenLogFile() {
  file_ = OpenRegularFileToAppend(path_, openFailure_);
  if (!file_) return false;
  // A tool run by root beside the service writes to the service's log too, which must stay able to append to it.
  KeepFolderOwner(fileno(file_.get()), path_);
  std::fseek(file_.get(), 0, SEEK_END);
  size_ = static_cast<uint64_t>(std::max(std::ftell(file_.get()), 0L));
  return true;
}

void RotatingFile::WriteLogFile(std::string_view text, TimePoint now) {
  if (!file_ && !TryOpeningAgain(now)) return;

  if (IsRotationDue(text.size(), now)) {
    const size_t fitting = LinesThatFit(text);
    Append(text.substr(0, fitting));
    text.remove_prefix(fitting);
    if (size_ != 0) RotateLogFile(now);
  }
  if (file_) Append(text);
}

void RotatingFile::Append(std::string_view text) {
  // What a full disk refuses does not count, or rotation would go on and push out the last files that were written.
  const size_t written = std::fwrite(text.data(), 1, text.size(), file_.get());
  if (std::fflush(file_.get()) == 0) size_ += written;
}

bool RotatingFile::TryOpeningAgain(TimePoint now) {
  if (now < retryTime_) return false;
  if (!OpenLogFile()) {
    retryTime_ = now + kRetryDelay;
    return false;
  }
  notice_(Format("logging to \"%s\" again", path_.c_str()));
  return true;
}

bool RotatingFile::IsRotationDue(size_t addedSize, TimePoint now) const {
  return maxSize_ != 0 && size_ + addedSize > maxSize_ && now >= retryTime_;
}

size_t RotatingFile::LinesThatFit(std::string_view text) const {
  const uint64_t room = maxSize_ - std::min(size_, maxSize_);
  const size_t lastLineEnd = text.substr(0, room).rfind('\n');
  return lastLineEnd == std::string_view::npos ? 0 : lastLineEnd + 1;
}

void RotatingFile::RotateLogFile(TimePoint now) {
  file_.reset();
  const bool moved = MoveFileAway();
  const bool reopened = OpenLogFile() || Fail("could not reopen \"%s\"; will retry", path_.c_str());
  if (!moved || !reopened) retryTime_ = now + kRetryDelay;
}

bool RotatingFile::MoveFileAway() {
  const std::string rotated = path_ + ".rotating";
  if (PathExists(rotated) && !Retire(rotated)) {
    return Fail("\"%s\" is kept; \"%s\" grows past log-max-size-mb until it can be rotated", rotated.c_str(),
                path_.c_str());
  }
  if (!Rename(path_, rotated)) {
    return Fail(
        "could not rotate \"%s\" (is another program holding it open?); will retry - the file grows past "
        "log-max-size-mb until then",
        path_.c_str());
  }
  return Retire(rotated) || Fail("the rotated text is kept in \"%s\" until then", rotated.c_str());
}

bool RotatingFile::Retire(const std::string& rotated) {
  return maxFiles_ == 0 ? Delete(rotated) : MoveIntoSequence(rotated);
}

bool RotatingFile::MoveIntoSequence(const std::string& rotated) {
  unsigned gap = 1;
  while (gap < maxFiles_ && PathExists(NumberedPath(gap))) ++gap;
  if (const std::string oldest = NumberedPath(gap); PathExists(oldest) && !Delete(oldest)) {
    return Fail("could not delete the oldest log file \"%s\" (is another program holding it open?); will retry",
                oldest.c_str());
  }

  for (; gap > 1; --gap) {
    const std::string from = NumberedPath(gap - 1);
    const std::string to = NumberedPath(gap);
    if (PathExists(from) && !Rename(from, to)) {
      return Fail("could not rename \"%s\" to \"%s\" (is another program holding it open?); will retry", from.c_str(),
                  to.c_str());
    }
  }
  const std::string newest = NumberedPath(1);
  return Rename(rotated, newest) ||
         Fail("could not rename \"%s\" to \"%s\"; will retry", rotated.c_str(), newest.c_str());
}

std::string RotatingFile::NumberedPath(unsigned number) const { return Format("%s.%u", path_.c_str(), number); }

bool RotatingFile::Fail(const char* format, ...) const {
  va_list arguments;
  va_start(arguments, format);
  notice_(FormatList(format, arguments));
  va_end(arguments);
  return false;
}
