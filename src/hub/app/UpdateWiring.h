#pragma once

struct HubContext;

// The update check and the feedback sender within a run of the hub.

void ConfigureFeedback(HubContext& hub);

/// Starts the check, or marks it as off, and logs which.
void StartUpdateCheck(HubContext& hub);

/// Logs the checks and the sends that have ended since the last call.
void LogUpdateServiceResults(HubContext& hub);

/// False when a thread had to be left inside a network call.
bool StopUpdateServiceThreads(HubContext& hub);
