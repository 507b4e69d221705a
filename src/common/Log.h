#pragma once

#include <cstdio>
#include <string>

#include "log/LineKey.h"
#include "log/LogSender.h"

/// How much a log line matters. Warnings and errors go to standard error, the rest to standard output.
enum class LogLevel { debug, info, success, warning, error };

namespace QVRExampleHelper {

/// Writes the line "<UTC time> [<level>] <message>". The message is cut at 1023 bytes. Any thread may log: each line
/// leaves in one write, so lines of other threads and of the other stream never land inside it. While a peer's frame
/// is handled (QVRLog::PeerDrivenLogLines), the line is limited as the stack's are: of each format, each minute's first
/// and a few of other texts are written in full, then a count of the rest and their senders.
void Log(LogLevel level, const char* format, ...) __attribute__((format(printf, 2, 3)));

/// A line that a frame or request from `sender` drives, such as a device's VMAC or a client's address: limited as above
/// wherever it is written.
void LogFromPeer(const QVRLog::LogSender& sender, LogLevel level, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

/// A line that peers drive wherever it is written, as a send to a closing connection: limited as above; its count names
/// the senders that the marks around it name, if any.
void LogPeerDriven(LogLevel level, const char* format, ...) __attribute__((format(printf, 2, 3)));

/// The same, for lines that one format writes for kinds that `key` tells apart, such as the causes of a failure or the
/// text of a library. `sender` may be null.
void LogFromPeerAs(const QVRLog::LineKey& key, const QVRLog::LogSender* sender, LogLevel level, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

/// Writes a text as it stands, printf-style, to `stream`: the console shows it without time or level, as the messages
/// of start-up and of connections are shown. The log file gives each of its lines the time and `level`.
void Print(LogLevel level, FILE* stream, const char* format, ...) __attribute__((format(printf, 3, 4)));

/// While the log file runs, `Print` marks each line with its level for it.
void MarkPrintedLevels(bool on);

/// The line that `Log` writes, without colour, for text that goes straight into the log file.
std::string PlainLogLine(LogLevel level, const std::string& message);

/// Buffers standard output up to each line end. A larger buffer that fills up is written out wherever it ends, in the
/// middle of a line, and a line on standard error then lands in that gap.
void BufferStandardOutputByLine();

/// Switches colour on or off for each of the two standard streams.
void SetLogColour(bool onOutput, bool onError);

}  // namespace QVRExampleHelper

using QVRExampleHelper::BufferStandardOutputByLine;
using QVRExampleHelper::Log;
using QVRExampleHelper::LogFromPeer;
using QVRExampleHelper::LogFromPeerAs;
using QVRExampleHelper::LogPeerDriven;
using QVRExampleHelper::PlainLogLine;
using QVRExampleHelper::Print;
