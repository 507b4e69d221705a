#pragma once

#include <chrono>

/// The processor time that the calling thread has used. Neither the work of the process's other threads (a key being
/// made, the HTTPS client's) nor a wait for the processor, as on a busy computer, adds to it. Zero when the system
/// cannot tell, so that a limit on it never refuses anything there.
std::chrono::microseconds ThreadProcessorTime();
