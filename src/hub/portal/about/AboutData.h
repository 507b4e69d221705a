#pragma once

#include <string>

#include "hub/portal/status/HealthModel.h"

// GET /api/about: what this hub is, and what the update check found.
std::string AboutJson(const HubSnapshot& hub);

// The diagnostics that a feedback message may carry. They name no device, address or path.
std::string VersionReportText(const HealthModel& model);
