#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/FileReading.h"

/// A text file that moves to "<path>.1", and the older ones to ".2" and so on, before it would grow too large.
///
/// Text on its way into that sequence waits in "<path>.rotating". So when a step fails nothing is lost: the file
/// goes on growing, and the step is tried again 30 seconds later.
///
/// A file removed or renamed under it is followed by a new one at the path, or the space of a removed file would stay
/// taken and what is written would reach nobody. A file that another program cuts short or adds to is measured anew.
/// Lines that could not be written, on a full disk or while there was no file, are counted, and the file says how many
/// are missing where writing resumes.
class RotatingFile {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  using Notice = std::function<void(const std::string& message)>;

  /// A `maxSize` of 0 means no rotation. Problems are told to `notice`.
  RotatingFile(std::string path, uint64_t maxSize, unsigned maxFiles, Notice notice);

  /// Only a regular file, also through a link: a FIFO or a device would block the writer or cannot be rotated.
  bool OpenLogFile();
  /// Why the last `OpenLogFile` failed.
  ReadFailure OpenFailure() const { return openFailure_; }
  /// Also without text, so that the path is looked at while nothing is logged.
  void WriteLogFile(std::string_view text, TimePoint now);

 private:
  void FollowPath(TimePoint now);
  void FollowSize(uint64_t size);
  void Append(std::string_view text);
  size_t Write(std::string_view text);
  bool WriteMissingLinesNote();
  std::string_view SkipRestOfLostLine(std::string_view text);
  void Lose(std::string_view text, const std::string& reason);
  bool TryOpeningAgain(TimePoint now);
  bool IsRotationDue(size_t addedSize, TimePoint now) const;
  size_t LinesThatFit(std::string_view text) const;
  void RotateLogFile(TimePoint now);
  bool MoveFileAway();
  bool Retire(const std::string& rotated);
  bool MoveIntoSequence(const std::string& rotated);
  std::string NumberedPath(unsigned number) const;
  bool Fail(const char* format, ...) const __attribute__((format(printf, 2, 3)));

  std::string path_;
  uint64_t maxSize_;
  unsigned maxFiles_;
  Notice notice_;
  FilePtr file_{nullptr, std::fclose};
  ReadFailure openFailure_ = ReadFailure::none;
  uint64_t size_ = 0;
  TimePoint retryTime_;
  TimePoint nextPathCheck_;
  bool fileEndsInLine_ = false;  ///< Its last line is unfinished, as a failed write may leave it.
  std::error_code writeError_;   ///< Since the first failed write, until one succeeds.
  uint64_t missingLines_ = 0;
  bool losingLine_ = false;  ///< The lost text ended inside a line, whose rest is lost too.
  std::string lossReason_;
};
