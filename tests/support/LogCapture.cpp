/*
 * Points the standard output descriptor at a temporary file and keeps a duplicate of the real one.
 * Take sorts what has arrived: lines starting with "::" are returned, others go to the real
 * output. TakeMessages builds on Take, so both use up the same text.
 */
#include "support/LogCapture.h"

#include <unistd.h>

#include <sstream>
#include <string_view>

namespace QVRBACnetStack {

LogCapture::LogCapture() : file_(std::tmpfile()), standardOutput_(dup(STDOUT_FILENO)) {
  // Text buffered earlier must leave before the switch, or it would land in the file.
  std::fflush(stdout);
  dup2(fileno(file_), STDOUT_FILENO);
}

LogCapture::~LogCapture() {
  // Passes on the remaining foreign lines while the file is still open; log lines not yet taken
  // are dropped.
  Take();
  dup2(standardOutput_, STDOUT_FILENO);
  close(standardOutput_);
  std::fclose(file_);
}

std::string LogCapture::Take() {
  std::fflush(stdout);
  std::string written;
  char block[4096];
  // pread leaves alone the file offset that standard output shares, so later writes still append.
  for (ssize_t count; (count = pread(fileno(file_), block, sizeof block, taken_)) > 0; taken_ += count) {
    written.append(block, static_cast<size_t>(count));
  }

  std::string logLines;
  std::istringstream lines(written);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("::")) {
      logLines += line + '\n';
    } else {
      dprintf(standardOutput_, "%s\n", line.c_str());
    }
  }
  return logLines;
}

std::vector<std::string> LogCapture::TakeMessages() {
  constexpr std::string_view kEndOfPlace = ") - ";
  std::vector<std::string> messages;
  std::istringstream lines(Take());
  for (std::string line; std::getline(lines, line);) {
    messages.push_back(line.substr(line.find(kEndOfPlace) + kEndOfPlace.size()));
  }
  return messages;
}

std::string ReporterOf(const std::string& lines, std::string_view text) {
  constexpr std::string_view kStart = "::", kEnd = "() in file: ";
  std::istringstream stream(lines);
  for (std::string line; std::getline(stream, line);) {
    if (line.find(text) == std::string::npos || !line.starts_with(kStart)) continue;
    const size_t end = line.find(kEnd);
    // "::A::B() in file: x" gives "A::B".
    return end == std::string::npos ? std::string() : line.substr(kStart.size(), end - kStart.size());
  }
  return {};
}

}  // namespace QVRBACnetStack
