#pragma once

#include <ctime>

/// What can be told of this computer's clock, by which every certificate's dates are judged: whether it says a time
/// before this program was built, or after any year that a certificate in use could reach.
enum class ClockReading { beforeBuild, farAhead, plausible };

ClockReading ReadClock(std::time_t now, std::tm buildDate);

/// The day on which this program was built.
std::tm ProgramBuildDate();
