#pragma once

#include <cstdint>

// The limits and defaults that the options, the configuration file and the help text share.

inline constexpr uint32_t kDefaultDeviceInstance = 389022;
inline constexpr uint32_t kMaxDeviceInstance = 4194302;  // One more is the wildcard instance.
inline constexpr uint32_t kMaxDeviceNameLength = 128;
inline constexpr uint32_t kMaxNetworkNumber = 65534;  // One more is the global broadcast.

/// The longest password that DeviceCommunicationControl and ReinitializeDevice carry.
inline constexpr uint32_t kMaxDccPasswordLength = 20;

inline constexpr uint32_t kDefaultLogSizeMb = 10;
inline constexpr uint32_t kMaxLogSizeMb = 4096;
inline constexpr uint32_t kDefaultLogFiles = 5;
inline constexpr uint32_t kMaxLogFiles = 100;

inline constexpr uint16_t kDefaultMaxHubConnections = 4;
inline constexpr uint16_t kDefaultRateLimit = 10;
inline constexpr uint16_t kDefaultRateLimitTotal = 50;
// A browser opens a connection for each file of the page, and each answer closes it.
inline constexpr uint16_t kDefaultHttpRateLimit = 100;
inline constexpr uint16_t kDefaultHttpRateLimitTotal = 300;
inline constexpr uint64_t kMaxStageTimeoutSeconds = 3600;
