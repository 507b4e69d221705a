#pragma once

#include <string>

struct ssl_ctx_st;

// For debugging: the session secrets of the BACnet/SC connections in the NSS key log format, with which a packet
// analyser decrypts a capture. Once opened the file stays open until the process ends. Safe to use from any thread.

/// Refuses a link, a folder and a file that holds data, so that secrets never go where somebody else prepared.
bool OpenKeyLogFileSafely(const std::string& path, std::string& error);

/// Makes a TLS context log its secrets, if the key log is open.
void InstallTlsKeyLogCallback(ssl_ctx_st* context);

bool TlsKeyLogIsOn();

/// Empty while the key log is off.
std::string TlsKeyLogPath();
