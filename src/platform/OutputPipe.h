#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "platform/Descriptor.h"

/// Diverts standard output and standard error into one pipe, and keeps a way to the console that they led to.
class OutputPipe {
 public:
  /// Nothing when the pipe cannot be made.
  static std::unique_ptr<OutputPipe> Divert();

  /// Gives the streams back. `Read` then delivers what is left in the pipe and ends.
  void Restore();

  /// Waits for output, up to `wait`, and puts it into the buffer: empty when none came in that time, nothing at the
  /// end.
  std::optional<std::string_view> Read(std::span<char> buffer, std::chrono::milliseconds wait) const;

  /// Text for a console that has gone is dropped.
  void WriteConsoleOutput(std::string_view text) const;
  void WriteConsoleError(std::string_view text) const;

 private:
  OutputPipe() = default;

  Descriptor readEnd_;
  Descriptor savedOutput_;
  Descriptor savedError_;
};
