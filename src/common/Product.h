/*
 * Holds the program's names, versions and vendor number as `inline` constants, so files including
 * them share one definition.
 */
#pragma once

#include <cstdint>

inline constexpr char kProgramDisplayName[] = "Vornholt BACnet SC Hub";
inline constexpr char kProgramVersion[] = "1.2.1";
inline constexpr char kCommonHelperVersion[] = "3.1.0";
inline constexpr char kVendorName[] = "Vornholt Automation Systems";
inline constexpr uint16_t kVendorIdentifier = 389;
