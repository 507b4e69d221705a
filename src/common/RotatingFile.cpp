/*
 * Appends text to a file and moves that file through numbered names when the next text would pass
 * the size limit. `WriteLogFile` drives it: it follows the path, reopens a missing file when due,
 * rotates between lines where it can, then hands the text to `Append`. What cannot be written goes
 * to `Lose`, whose count `Append` turns into a note before the next text that gets through.
 * `size_` steers rotation, while `retryTime_` holds back both reopening and rotation after a
 * failure. No lock is taken here, so calls must not overlap.
 */
#include "common/RotatingFile.h"

#include <algorithm>

#include "common/Log.h"
#include "common/Text.h"
#include "platform/Files.h"

namespace {

// One delay serves reopening and rotating; without it each write would try again and send another
// notice.
constexpr std::chrono::seconds kRetryDelay{30};
constexpr std::chrono::seconds kPathCheckPeriod{1};
constexpr char kNotOpen[] = "the file could not be opened";

// On POSIX an existing target is silently replaced, so callers first make sure that the target
// name is free.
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
  // Where an appending stream stands before its first write is up to the C library, so the end is
  // sought before `ftell`. A failing `ftell` gives -1, which counts as 0.
  std::fseek(file_.get(), 0, SEEK_END);
  size_ = static_cast<uint64_t>(std::max(std::ftell(file_.get()), 0L));
  fileEndsInLine_ = false;
  return true;
}

void RotatingFile::WriteLogFile(std::string_view text, TimePoint now) {
  // A rotation that seems due has the file measured first, even within the same second, so that a
  // file just cut short by another program is not rotated on a stale `size_`.
  if (now >= nextPathCheck_ || (!text.empty() && IsRotationDue(text.size(), now))) FollowPath(now);
  if (!file_ && !TryOpeningAgain(now)) return Lose(text, kNotOpen);
  if (text.empty()) return;

  if (IsRotationDue(text.size(), now)) {
    // The old file is filled up with whole lines first. With a limit of 100 and 90 octets in the
    // file, "abcdef\nxyz123456\n" has room for 10: the 7 up to the first line end stay here, the
    // other 10 open the next file.
    const size_t fitting = LinesThatFit(text);
    Append(text.substr(0, fitting));
    text.remove_prefix(fitting);
    // An empty file is not rotated: text larger than the limit would be no better off in another
    // one.
    if (size_ != 0) RotateLogFile(now);
  }
  if (file_) {
    Append(text);
  } else {
    Lose(text, kNotOpen);
  }
}

void RotatingFile::FollowPath(TimePoint now) {
  nextPathCheck_ = now + kPathCheckPeriod;
  if (!file_) return;
  if (std::optional<uint64_t> size; PathNamesOpenFile(path_, fileno(file_.get()), &size)) {
    // Another program may cut the file short (logrotate's copytruncate) or add to it.
    if (size && *size != size_) FollowSize(*size);
    return;
  }

  file_.reset();
  if (OpenLogFile()) {
    notice_(Format("\"%s\" was removed or renamed; writing to it anew", path_.c_str()));
  } else {
    Fail("could not reopen \"%s\"; will retry", path_.c_str());
    retryTime_ = now + kRetryDelay;
  }
}

void RotatingFile::FollowSize(uint64_t size) {
  if (size < size_) fileEndsInLine_ = false;
  size_ = size;
}

void RotatingFile::Append(std::string_view text) {
  text = SkipRestOfLostLine(text);
  if (text.empty()) return;
  // The note goes in ahead of new text, so that it stands where the gap is. While it cannot be
  // written, the new text is lost too and joins the count.
  if ((writeError_ || missingLines_ != 0) && !WriteMissingLinesNote()) return Lose(text, writeError_.message());
  if (const size_t written = Write(text); written < text.size()) Lose(text.substr(written), writeError_.message());
}

size_t RotatingFile::Write(std::string_view text) {
  // The descriptor, not the stream: after a failure it is known which octets reached the file, and no buffer holds
  // the rest to be written out later in the middle of another line.
  size_t written = 0;
  const std::error_code error = WriteFully(fileno(file_.get()), text, written);
  // What a full disk refuses does not count, or rotation would go on and push out the last files that were written.
  size_ += written;
  if (written != 0) fileEndsInLine_ = text[written - 1] != '\n';
  // Told once for a run of failures, as `writeError_` stays set until a note gets through; a full
  // disk would otherwise bring a notice with each write.
  if (error && !writeError_) {
    writeError_ = error;
    Fail("could not write to \"%s\" (%s); what is logged is missing from it until it can be written again",
         path_.c_str(), error.message().c_str());
  }
  return written;
}

bool RotatingFile::WriteMissingLinesNote() {
  const std::string note =
      (fileEndsInLine_ ? "\n" : "") +
      PlainLogLine(LogLevel::warning, Format("log file: %llu line(s) are missing here; they could not be written (%s)",
                                             static_cast<unsigned long long>(missingLines_), lossReason_.c_str()));
  // A note that got through only in part leaves the counts alone and `fileEndsInLine_` set, so the
  // next attempt starts on a fresh line with the full number.
  if (Write(note) < note.size()) return false;

  notice_(Format("writing to \"%s\" again; %llu line(s) could not be written to it", path_.c_str(),
                 static_cast<unsigned long long>(missingLines_)));
  writeError_.clear();
  missingLines_ = 0;
  lossReason_.clear();
  return true;
}

// Drops what belongs to a line whose beginning was lost, and counts that line once its end
// arrives. After "ab\ncd" is lost the count is 1; a following "ef\ngh\n" makes it 2 and leaves
// "gh\n" to be written.
std::string_view RotatingFile::SkipRestOfLostLine(std::string_view text) {
  if (!losingLine_) return text;
  const size_t lineEnd = text.find('\n');
  if (lineEnd == std::string_view::npos) return {};
  losingLine_ = false;
  ++missingLines_;
  return text.substr(lineEnd + 1);
}

void RotatingFile::Lose(std::string_view text, const std::string& reason) {
  if (text.empty()) return;
  missingLines_ += static_cast<uint64_t>(std::ranges::count(text, '\n'));
  losingLine_ = text.back() != '\n';
  // The first reason is kept, since the note names just one for the whole gap.
  if (lossReason_.empty()) lossReason_ = reason;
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

// While `retryTime_` lies ahead the file may grow past the limit; that is how a failed rotation is
// put off without losing text.
bool RotatingFile::IsRotationDue(size_t addedSize, TimePoint now) const {
  return maxSize_ != 0 && size_ + addedSize > maxSize_ && now >= retryTime_;
}

size_t RotatingFile::LinesThatFit(std::string_view text) const {
  // `size_` may already be past the limit after a put-off rotation; the `min` makes the room 0
  // then instead of letting the unsigned subtraction wrap.
  const uint64_t room = maxSize_ - std::min(size_, maxSize_);
  const size_t lastLineEnd = text.substr(0, room).rfind('\n');
  return lastLineEnd == std::string_view::npos ? 0 : lastLineEnd + 1;
}

void RotatingFile::RotateLogFile(TimePoint now) {
  file_.reset();
  const bool moved = MoveFileAway();
  // Opened again whether or not the move worked: if the file is still at its path, writing goes on
  // at its end, else a new one is made.
  const bool reopened = OpenLogFile() || Fail("could not reopen \"%s\"; will retry", path_.c_str());
  if (!moved || !reopened) retryTime_ = now + kRetryDelay;
}

bool RotatingFile::MoveFileAway() {
  const std::string rotated = path_ + ".rotating";
  // Text left over from an earlier failed attempt has to leave this name first, or the rename
  // below would replace it.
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
  // Only the files below the first free number need to move. With `maxFiles_` 3 and ".1" and ".3"
  // present, the gap is 2: ".1" becomes ".2" and ".3" stays. With no free number the gap is
  // `maxFiles_`, and only then is there an oldest file to delete.
  unsigned gap = 1;
  while (gap < maxFiles_ && PathExists(NumberedPath(gap))) ++gap;
  if (const std::string oldest = NumberedPath(gap); PathExists(oldest) && !Delete(oldest)) {
    return Fail("could not delete the oldest log file \"%s\" (is another program holding it open?); will retry",
                oldest.c_str());
  }

  // From the highest number down, so that each target has just been vacated. A failure midway
  // leaves a gap, from which the next attempt carries on.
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

// Returns false in every case, so that callers can report and fail in one expression.
bool RotatingFile::Fail(const char* format, ...) const {
  va_list arguments;
  va_start(arguments, format);
  notice_(FormatList(format, arguments));
  va_end(arguments);
  return false;
}
