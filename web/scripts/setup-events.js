// Turns the hub's connection events into log entries that say what happened and what to do about it.
const ConnectionEvents = (() => {
  const HANDSHAKE_HINT =
    "Usual causes: the device sent no certificate (install its certificate and key), it only does TLS 1.2 " +
    "(BACnet/SC needs TLS 1.3), or the device didn't trust the HUB's certificate (install the CA certificate that " +
    "Add a device names, step 3, as its issuer). " +
    "The device's own log usually says which.";

  // OpenSSL's reasons for a handshake that ended before the hub saw a certificate. The first match counts. A reason
  // that the device may have given for refusing the hub's certificate is `aboutHub`.
  const HANDSHAKE_FAILURES = [
    {
      pattern: /did not return a certificate|certificate required/i,
      message: (address) => `The device at ${address} sent no certificate, so the hub ended the TLS handshake.`,
      hint: "Install the device's own certificate and private key on the device (Add a device, step 3).",
    },
    {
      pattern: /alert (unknown ca|bad certificate|certificate unknown|certificate expired|decrypt error)/i,
      message: (address) => `The device at ${address} didn't accept the hub's certificate and ended the TLS handshake.`,
      hint: "Install the CA certificate that Add a device names (step 3: iss-1.pem, or the root above an issuing CA) " +
        "on the device as the issuer it trusts, and check the device's clock.",
      aboutHub: true,
    },
    {
      pattern: /unsupported protocol|no protocols available|version too low|wrong version number/i,
      message: (address) => `The device at ${address} doesn't speak TLS 1.3, which BACnet/SC needs.`,
      hint: "Update the device's software, or use a client that does TLS 1.3.",
    },
    {
      pattern: /http request/i,
      message: (address) => `The device at ${address} spoke plain HTTP, without TLS.`,
      hint: "Give the device the hub's wss:// URI (Add a device, step 4), not ws:// or http://.",
    },
    {
      pattern: /unexpected eof/i,
      message: (address) => `The connection from ${address} closed during the TLS handshake.`,
      hint: HANDSHAKE_HINT,
      aboutHub: true,
    },
  ];

  // OpenSSL's reasons for refusing a certificate. The first match counts.
  const VERIFY_FAILURES = [
    {
      pattern: /unable to get (local )?issuer|self.signed/i,
      message: "The device's certificate wasn't signed by this hub's CA.",
      hint: "Get the device a certificate from the same CA as the hub (Add a device, step 2), or add the CA that " +
        "signed it as the hub's second issuer, iss-2.pem (over BACnet to File 4, with POST /certs/issuer2, or " +
        "copied into the certificate folder: the manual's section 3, \"Changing certificates over BACnet\").",
    },
    {
      pattern: /CRL has expired/i,
      message: "The revocation list (issuer-crl.pem) is out of date.",
      hint: "Get a fresh CRL from the CA. If the hub's clock is ahead, set it right instead.",
    },
    // Before the certificate's own dates: these are the list's.
    {
      pattern: /CRL is not yet valid/i,
      message: "The revocation list (issuer-crl.pem) was issued after the hub's clock, so the hub refuses every " +
        "device of its CA.",
      hint: "The hub's clock is most likely behind: set it (Status, \"Clock looks right\"). If it is right, have " +
        "the CA issue the list again.",
    },
    {
      pattern: /CRL signature failure/i,
      message: "The revocation list (issuer-crl.pem) that names this device's CA was not signed by that CA.",
      hint: "Copy the list that the CA issued itself into issuer-crl.pem, or remove the file.",
    },
    // The hub names a CA's own certificate out of its dates, which keeps out every device of that CA.
    {
      pattern: /: the CA certificate .* (expired on|is not valid until) /,
      message: "The certificate of the device's CA is out of its dates, so the hub refuses every device of that CA.",
      hint: "Have the CA renew its own certificate (for the same key, with a later end date), and install its " +
        "response with the renewed one on the hub (Hub certificate, step 4) and the renewed CA on the devices. " +
        "Where it is not valid yet, check the hub's clock first.",
    },
    {
      pattern: /has expired/i,
      message: "The device's certificate has expired.",
      hint: "Get it a new certificate from your CA.",
    },
    {
      pattern: /not yet valid/i,
      message: "The device's certificate isn't valid yet by the hub's clock.",
      hint: "Its CA dated it ahead, and the hub lets it in from that date on: have the CA sign it again, dated from " +
        "today, or wait. Where Status says that the hub's clock does not look right, set the clock instead.",
    },
    {
      // The wording depends on the version. The hub adds which usage is missing, from which certificate.
      pattern: /(unsupported|unsuitable) certificate purpose|invalid purpose/i,
      message: (detail) => {
        const lacking = usageShortfall(detail);
        return `The device's certificate isn't allowed for TLS clients${lacking ? ` (${lacking.text})` : ""}.`;
      },
      hint: (detail) => {
        const lacking = usageShortfall(detail);
        if (!lacking) return "Ask your CA for a new one with clientAuth in its extended key usage.";
        if (lacking.ofIssuer) return `The CA's own certificate must allow ${lacking.usage} too: ask your CA.`;
        return `Ask your CA for a new one with ${lacking.usage} in its ${lacking.extension.toLowerCase()}.`;
      },
    },
    // The hub names the CA of the device's chain that a CA above it revoked, or whose issuer has no list.
    {
      pattern: /, a CA of its chain, is revoked by /,
      message: "A CA of the device's chain is revoked (issuer-crl.pem), so the hub refuses every device below it.",
      hint: "Get the device a certificate from a CA that is not revoked.",
    },
    {
      pattern: /there is no revocation list from .*, which issued /,
      message: "The hub has issuer-crl.pem but no CRL from a CA of this device's chain, so it refuses every device " +
        "below that CA.",
      hint: "issuer-crl.pem must hold a current list from every CA of the chain, up to the one the hub trusts: add " +
        "the list of the CA named, or remove the file.",
    },
    {
      pattern: /revoked/i,
      message: "The device's certificate is revoked (issuer-crl.pem).",
      hint: "Get it a new certificate from your CA.",
    },
    {
      pattern: /unable to get certificate CRL/i,
      message: "The hub has issuer-crl.pem but no CRL from this device's CA, so it refuses it.",
      hint: "Add that CA's CRL to issuer-crl.pem, or remove the file.",
    },
  ];

  // "…: its Key Usage has no digitalSignature", or "…: the Extended Key Usage of its issuer "CN=…" has no clientAuth".
  function usageShortfall(detail) {
    const found = /: (its (Extended Key Usage|Key Usage)|the (Extended Key Usage|Key Usage) of its issuer .*) has no (\w+)$/
      .exec(detail);
    if (!found) return null;
    return { text: found[0].slice(2), extension: found[2] ?? found[3], usage: found[4], ofIssuer: !found[2] };
  }

  const entry = (severity, message, hint) => ({ severity, message, hint });

  // The device went as it meant to; the hub's own closes and lost connections stay warnings.
  const ORDERLY_END = /^the device (asked to disconnect|ended it: (close code 100[01]|a close frame without a code)$)/;

  function explainRefusedCertificate({ address, subject, issuer, detail }) {
    const from = address ? ` at ${address}` : "";
    const known = VERIFY_FAILURES.find(({ pattern }) => pattern.test(detail));
    if (known) {
      const [message, hint] = [known.message, known.hint].map((text) => typeof text === "function" ? text(detail) : text);
      return entry("error", `${message} (CN "${subject}"${from})`, `${hint}  [${detail}]`);
    }
    return entry("error", `The hub refused the certificate of the device${from} (CN "${subject}", issued by ` +
      `"${issuer}").`, detail);
  }

  // The checklist's own finding, while it holds: a device that checks the hub's name refuses a certificate without it.
  const unnamedCause = (host) => host
    ? ` It may also be that the hub's certificate does not name ${host}, the address devices are told to dial, so a ` +
      `device that checks the hub's name refuses it (Status: "Certificate names the address devices dial").`
    : "";

  function explainFailedHandshake({ address, detail }, { unnamedHost }) {
    const known = HANDSHAKE_FAILURES.find(({ pattern }) => pattern.test(detail)) ??
      { message: () => `The TLS handshake with ${address} failed before the hub saw a certificate.`,
        hint: HANDSHAKE_HINT, aboutHub: true };
    const cause = known.aboutHub ? unnamedCause(unnamedHost) : "";
    return entry("error", known.message(address), `${known.hint}${cause}  [${detail}]`);
  }

  function refusedRequestHint(detail) {
    if (/duplicate VMAC/i.test(detail)) {
      return "Another connected device already uses this VMAC. Give each device its own VMAC (or restart the " +
        "duplicate).";
    }
    if (detail.includes("Hello")) {
      return "The device leaves out the Hello option that the standard requires. To let it in, set " +
        "sc-accept-device-without-hello = true in the hub's configuration file (or start the hub with " +
        "--sc-accept-device-without-hello on), and restart the hub.";
    }
    return detail;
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
        return entry("error", "The hub refused the device's BACnet/SC Connect-Request.", refusedRequestHint(detail));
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
