/*
 * Sends the process's standard output and error into a pipe that it can read itself, while saved
 * copies of both descriptors still reach the console. Divert sets this up, Read takes what was
 * printed, the two console writers go around the pipe, and Restore puts the saved descriptors
 * back.
 */
#include "platform/OutputPipe.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

void FlushStandardStreams() {
  std::fflush(stdout);
  std::fflush(stderr);
}

void WriteAll(int descriptor, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = write(descriptor, text.data(), text.size());
    if (written > 0) {
      text.remove_prefix(static_cast<size_t>(written));
    } else if (written < 0 && errno == EAGAIN) {
      // A console in non-blocking mode may be full for now; waiting until it takes more avoids
      // both losing text and spinning.
      pollfd console{descriptor, POLLOUT, 0};
      poll(&console, 1, -1);
    } else if (written == 0 || errno != EINTR) {
      return;
    }
  }
}

}  // namespace

std::unique_ptr<OutputPipe> OutputPipe::Divert() {
  std::unique_ptr<OutputPipe> pipe(new OutputPipe);
  pipe->savedOutput_.Reset(fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0));
  pipe->savedError_.Reset(fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0));
  int ends[2];
  // Nothing has been redirected yet, so a failure leaves the standard streams as they were.
  if (!pipe->savedOutput_ || !pipe->savedError_ || pipe2(ends, O_CLOEXEC) != 0) return nullptr;

  // The two standard descriptors become the only write ends, so giving them back ends the pipe.
  const auto [readEnd, writeEnd] = ends;
  pipe->readEnd_.Reset(readEnd);
  // Text buffered before the switch still goes to the console, not into the pipe.
  FlushStandardStreams();
  dup2(writeEnd, STDOUT_FILENO);
  dup2(writeEnd, STDERR_FILENO);
  close(writeEnd);
  return pipe;
}

void OutputPipe::Restore() {
  // What was printed while diverted must reach the pipe before the descriptors change back.
  FlushStandardStreams();
  dup2(savedOutput_.Get(), STDOUT_FILENO);
  dup2(savedError_.Get(), STDERR_FILENO);
}

// An empty view means nothing came in time, or a signal cut the wait short, so the caller may try
// again; no value means the pipe has ended or failed. `buffer` must not be empty, since reading 0
// bytes looks like the end.
std::optional<std::string_view> OutputPipe::Read(std::span<char> buffer, std::chrono::milliseconds wait) const {
  pollfd output{readEnd_.Get(), POLLIN, 0};
  if (const int ready = poll(&output, 1, static_cast<int>(wait.count())); ready == 0 || (ready < 0 && errno == EINTR)) {
    return std::string_view();
  }
  const ssize_t count = TEMP_FAILURE_RETRY(read(readEnd_.Get(), buffer.data(), buffer.size()));
  if (count <= 0) return std::nullopt;
  return std::string_view(buffer.data(), static_cast<size_t>(count));
}

void OutputPipe::WriteConsoleOutput(std::string_view text) const { WriteAll(savedOutput_.Get(), text); }

void OutputPipe::WriteConsoleError(std::string_view text) const { WriteAll(savedError_.Get(), text); }
