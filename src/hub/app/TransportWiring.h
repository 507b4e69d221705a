#pragma once

struct HubContext;

/// Opens the TLS key log when --sc-keylog-file asks for one. False, after saying why, when the file is refused.
bool OpenKeyLogWhenAsked(const HubContext& hub);

/// Sends libwebsockets' own messages to the hub's log, and gives the transport its certificates and limits.
void ConfigureTransport(HubContext& hub);

/// Has the transport take up the certificate files as they are now.
bool ReloadTransportTls(HubContext& hub);
