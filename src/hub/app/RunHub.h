#pragma once

#include <optional>

struct HubContext;

/// One run of the program's main body, from reading the settings to the shutdown. The result is the exit code.
int RunHub(HubContext& hub);

// The stages of a run, in their order.

/// Runs the certificate tool that the command line asks for and gives its exit code; nothing when it asks for none.
std::optional<int> RunOneShotTool(HubContext& hub);

/// Connects the certificates, the transport, the BACnet device, the web server and the update check. False when the
/// hub cannot run.
bool WireHub(HubContext& hub);

/// Serves until a stop is requested.
void RunMainLoop(HubContext& hub);

/// Closes the connections, stops the servers and threads, and closes the log file.
void ShutDownHub(HubContext& hub);
