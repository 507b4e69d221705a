// Turns the hub's connection events into log entries that say what happened and what to do about it.
const ConnectionEvents = (() => {
  // The causes that the hub can only guess at, where it did not say what to do.
  const HANDSHAKE_CAUSES =
    "the device sent no certificate (install its certificate and key), it only does TLS 1.2 " +
    "(BACnet/SC needs TLS 1.3), or the device didn't trust the hub's certificate (install the CA certificate that " +
    "Add a device names, step 3, as its issuer). " +
    "The device's own log usually says which.";

  const entry = (severity, message, hint) => ({ severity, message, hint });

  // The device went as it meant to; the hub's own closes and lost connections stay warnings.
  const ORDERLY_END = /^the device (asked to disconnect|ended it: (close code 100[01]|a close frame without a code)$)/;

  // The hub tells the cause and what to do, as its log file does; the device is named by its own certificate.
  function explainRefusedCertificate({ address, subject, issuer, detail, cause, fix }) {
    const from = address ? ` at ${address}` : "";
    const device = `(device "${subject}"${from}, issued by "${issuer}")`;
    if (cause) return entry("error", `${cause}. ${device}`, `${fix}  [${detail}]`);
    return entry("error", `The hub refused the certificate of the device${from} (CN "${subject}", issued by ` +
      `"${issuer}").`, detail);
  }

  // The checklist's own finding, while it holds: a device that checks the hub's name refuses a certificate without it.
  // What the hub knows to be wrong comes before the causes that it can only guess at.
  const unnamedCause = (host) => host
    ? `The hub's certificate does not name ${host}, the address devices are told to dial, so a device that checks ` +
      `the hub's name refuses it (Status: "Certificate names the address devices dial").`
    : "";

  // The causes that the hub can only guess at follow what it knows.
  const usualCauses = (known) =>
    known ? `${known} Other causes: ${HANDSHAKE_CAUSES}` : `Usual causes: ${HANDSHAKE_CAUSES}`;

  // The hub tells what ended the handshake and what to do, as its log file does. Without its words, the usual causes
  // follow what the hub knows to be wrong.
  function explainFailedHandshake({ address, detail, cause, fix }, { unnamedHost }) {
    const message = cause ? `${cause}. (device at ${address})` :
      `The TLS handshake with ${address} failed before the hub saw a certificate.`;
    return entry("error", message, `${fix || usualCauses(unnamedCause(unnamedHost))}  [${detail}]`);
  }

  function explain(event, hub) {
    const { kind, address, subject, detail } = event;
    switch (kind) {
      case "tcp":
        return entry("info", `A connection arrived from ${address}.`);
      case "tls-failed":
        return explainFailedHandshake(event, hub);
      case "tls-refused":
        return explainRefusedCertificate(event);
      case "connected":
        return entry("success", `TLS worked: the hub accepted the certificate of "${subject}" (${address}).`,
          "Waiting for its BACnet/SC Connect-Request…");
      case "accepted":
        return entry("success", `Connected. "${subject}" is on the hub.`,
          `The device is now on the BACnet/SC network (${detail}).`);
      case "refused":
        return entry("error", "The hub refused the device's BACnet/SC Connect-Request.", event.fix || detail);
      case "busy":
        return entry("warning", `The hub refused a new connection from ${address}: ${detail}, the most it keeps.`,
          "Raise sc-max-hub-connections, or disconnect a device.");
      case "head-refused":
        return entry("error", `The hub refused the WebSocket upgrade request of the device at ${address}.`, detail);
      case "subprotocol":
        return entry("error", "The device asked for the wrong WebSocket subprotocol.",
          `${detail}. Set the device to connect to a hub (hub.bsc.bacnet.org), not a direct connection.`);
      case "disconnected":
        return entry(ORDERLY_END.test(detail) ? "info" : "warning", `"${subject}" disconnected (${address}).`, detail);
      case "rate-limited":
        return entry("warning", `${address} is reconnecting too fast; the hub refused an attempt.`,
          `${detail}. It is let in again within a second.`);
      case "connector":
        return entry("warning", "The hub's own connection to another hub failed.", detail);
      case "trust-changed":
        return entry("warning", "The hub no longer trusts the CA of some devices: they are refused from now on.",
          detail);
      default:
        return entry("info", kind);
    }
  }

  /**
   * The log entries of one event. Each says only what the hub recorded, and what the hub knows now of itself (`hub`,
   * the diagnostics answer): nothing is inferred from what came before.
   */
  function entriesFor(event, hub = {}) {
    return [{ time: event.time, ...explain(event, hub) }];
  }

  return { entriesFor };
})();
