#include "common/LogFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>

#include "common/Console.h"
#include "common/LogLineDating.h"
#include "common/RotatingFile.h"
#include "platform/FileReading.h"
#include "platform/OutputPipe.h"

namespace {

/// Both standard streams run into a pipe, from which a thread copies them to the console and the file.
class LogFile {
 public:
  LogFile(const std::string& path, uint64_t maxSize, unsigned maxFiles)
      : file_(path, maxSize, maxFiles, [this](const std::string& message) { LogFileNotice(message); }) {}

  ~LogFile() {
    if (!reader_.joinable()) return;
    QVRExampleHelper::MarkPrintedLevels(false);
    pipe_->Restore();
    reader_.join();
  }

  ReadFailure OpenFile() { return file_.OpenLogFile() ? ReadFailure::none : file_.OpenFailure(); }

  bool StartCopying() {
    pipe_ = OutputPipe::Divert();
    if (!pipe_) return false;
    reader_ = std::thread(&LogFile::LogFileReaderThread, this);
    QVRExampleHelper::MarkPrintedLevels(true);
    return true;
  }

 private:
  void LogFileReaderThread() {
    EscapeState escapeState = EscapeState::text;
    char buffer[4096];
    // Woken at least once a second, so that a log file removed while the hub is quiet gives its space back.
    constexpr std::chrono::seconds kLongestWait{1};
    while (const std::optional<std::string_view> chunk = pipe_->Read(buffer, kLongestWait)) {
      pipe_->WriteConsoleOutput(dating_.ForConsole(*chunk));
      file_.WriteLogFile(dating_.ForFile(StripAnsiEscapes(escapeState, *chunk)), std::chrono::steady_clock::now());
    }
    file_.WriteLogFile(dating_.Finish(), std::chrono::steady_clock::now());
  }

  /// Goes straight to the console: the reader would wait for ever if it wrote into its own full pipe.
  void LogFileNotice(const std::string& message) const { pipe_->WriteConsoleError("[log-file] " + message + "\n"); }

  RotatingFile file_;
  LogLineDating dating_;
  std::unique_ptr<OutputPipe> pipe_;
  std::thread reader_;
};

std::unique_ptr<LogFile> runningLogFile;

}  // namespace

bool StartLogFile(const std::string& path, uint64_t maxSize, unsigned maxFiles) {
  if (runningLogFile) return true;

  auto logFile = std::make_unique<LogFile>(path, maxSize, maxFiles);
  const ReadFailure failure = logFile->OpenFile();
  const int error = errno;
  if (failure == ReadFailure::notRegular) {
    std::fprintf(stderr, "Error: --log-file %s; logging to the console only.\n",
                 ReadFailureText(failure, path).c_str());
    return false;
  }
  // The file is made when it is not there, so what is absent is its folder.
  if (failure == ReadFailure::absent) {
    const std::string folder = std::filesystem::path(path).parent_path().string();
    std::fprintf(stderr,
                 "Error: could not open --log-file \"%s\" for appending: its folder \"%s\" does not exist. Make it, or "
                 "name a file in a folder that does; logging to the console only.\n",
                 path.c_str(), folder.c_str());
    return false;
  }
  if (failure != ReadFailure::none) {
    std::fprintf(stderr, "Error: could not open --log-file \"%s\" for appending (%s); logging to the console only.\n",
                 path.c_str(), std::strerror(error));
    return false;
  }
  // A regular file, but the console's: the copy of each line and the line itself would land over each other.
  if (IsStandardOutputFile(path)) {
    std::fprintf(stderr,
                 "Error: --log-file \"%s\" is where the console output already goes; logging to the console only.\n",
                 path.c_str());
    return false;
  }
  if (!logFile->StartCopying()) {
    std::fputs("Error: could not create the --log-file pipe; logging to the console only.\n", stderr);
    return false;
  }
  runningLogFile = std::move(logFile);
  return true;
}

void StopLogFile() { runningLogFile.reset(); }
