#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/FileReading.h"

/// A text file that moves to "<path>.1", and the older ones to ".2" and so on, before it would grow too large.
///
/// Text on its way into that sequence waits in "<path>.rotating". So when a step fails nothing is lost: the file
/// goes on growing, and the step is tried again 30 seconds later.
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
  void WriteLogFile(std::string_view text, TimePoint now);

 private:
  void Append(std::string_view text);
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
};
