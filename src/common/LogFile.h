#pragma once

#include <cstdint>
#include <string>

/// From now on copies all that goes to standard output and standard error into a rotating file, without colours, and
/// each line there with its time and level.
/// False, after an error line, when the console stays the only place.
bool StartLogFile(const std::string& path, uint64_t maxSize, unsigned maxFiles);

/// Writes out what is still on its way and closes the file. Also happens at exit.
void StopLogFile();
