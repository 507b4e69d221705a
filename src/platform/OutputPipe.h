#pragma once

#include <memory>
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

  /// Waits for output and puts it into the buffer. Empty at the end.
  std::string_view Read(std::span<char> buffer) const;

  /// Text for a console that has gone is dropped.
  void WriteConsoleOutput(std::string_view text) const;
  void WriteConsoleError(std::string_view text) const;

 private:
  OutputPipe() = default;

  Descriptor readEnd_;
  Descriptor savedOutput_;
  Descriptor savedError_;
};
