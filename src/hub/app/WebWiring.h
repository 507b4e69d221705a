#pragma once

struct HubContext;

/// Puts the web interface together and starts its server. A server that does not start leaves the hub running.
void StartWebServer(HubContext& hub);
