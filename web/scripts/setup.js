// Runs the Hub certificate, Add a device and Inspect areas and the support report, and feeds the connection log.
(() => {
  const { byId, element } = HubDom;
  const { statusWord, alertBox, errorOf, failureAlert, factRows, factList } = SetupViews;
  const { overallStatus, inspection, titledItems, copyOnClick } = SetupViews;

  const DIAGNOSTICS_PERIOD_MS = 2000;
  const TLS_RELOAD_WAIT_MS = 1500;
  const DOWNLOAD_URL_LIFE_MS = 60000;
  const STEP_MARGIN_PIXELS = 16;

  // The lead and the text of the alert above the steps, by the verdict on the hub's certificate.
  const CERTIFICATE_STATES = {
    none: [
      "This hub has no signed certificate yet.",
      "To do: get one from your Certificate Authority. Steps 2 and 3 get it signed, step 4 installs it. Devices " +
        "can't connect until then.",
    ],
    fail: [
      "This hub's certificate has a problem.",
      "To do: step 1 says what is wrong and what mends it. Where the certificate itself is at fault, steps 2 to 4 " +
        "get a new one from your CA.",
    ],
    warn: [
      "This hub has a signed certificate, with a warning.",
      "To do: read the warning in step 1. If the certificate expires soon, renew it with steps 2 to 4.",
    ],
    pass: [
      "This hub's certificate is signed and installed.",
      "Nothing to do here. Come back to renew it before it expires.",
    ],
  };

  // The installed certificate may pass every check of its own and still not be for the hub's key.
  const OTHER_KEY_STATES = {
    "new key": ["warn", "A new key and its request wait for signing: the certificate below is for the key before it.",
      "To do: steps 2 to 4 get the new request signed and install the CA's response. Until then the certificate " +
        "below serves only while the hub keeps running: after a restart BACnet/SC stays off."],
    "other key": ["fail", "This hub's certificate is not for its private key.",
      "To do: steps 2 to 4 get the hub's request signed and install the CA's response. BACnet/SC stays off after a " +
        "restart until then."],
    // The CA signed this hub's request; its certificate is only not first in its file, where TLS takes it.
    "out of order": ["fail", "This hub's certificate file holds a CA's certificate before the hub's.",
      "To do: put the hub's certificate first in opr-hub.pem and the CA certificates after it, or install the CA's " +
        "response again (step 4), which puts them in that order: no new certificate is needed. BACnet/SC stays off " +
        "until then."],
    // The certificate is sound; the key it belongs to stays locked.
    "locked key": ["fail", "This hub's private key is encrypted, and no password that unlocks it was given.",
      "To do: set sc-key-password in the hub's config file to the key's password, and restart the hub. The " +
        "certificate below needs no change; BACnet/SC stays off until then."],
    // A file restored or copied as root: the certificate and the key stay as they are.
    "unreadable": ["fail", "The hub may not read its certificate or its private key.",
      "To do: the Status page's checklist, under \"Certificates installed\", names the file, its owner and its mode, " +
        "with the commands that give it to the hub's user. " +
        "Keep the files: the certificate and the key need no change. BACnet/SC stays off until then."],
  };

  let info = null;
  /** The response zip that may be installed: { name, bytes, verdict }, the verdict being the install's own check. */
  let upload = null;
  let lastSeq = 0;

  const fill = (id, ...content) => byId(id).replaceChildren(...content.flat());
  const show = (id, shown) => byId(id).classList.toggle("hide", !shown);
  const onClick = (id, listener) => byId(id).addEventListener("click", listener);
  const utf8 = (text) => new TextEncoder().encode(text);

  // Talking to the hub

  function hubKeyHeader() {
    const password = byId("pw").value;
    return `HubKey ${password ? btoa(String.fromCharCode(...utf8(password))) : "-"}`;
  }

  /** Gives { status, json } or { status, file }, with status 0 when the hub cannot be reached. */
  async function ask(url, { method = "GET", privileged = false, fromPage = false, body } = {}) {
    const headers = {};
    // "HubKey -" only shows that the page sent it: another site's page cannot send the header without a preflight.
    if (privileged || fromPage) headers["Authorization"] = privileged ? hubKeyHeader() : "HubKey -";
    if (body) headers["Content-Type"] = "application/octet-stream";
    try {
      const answer = await fetch(url, { method, headers, body, cache: "no-store" });
      const isJson = answer.headers.get("Content-Type")?.includes("application/json");
      if (isJson) return { status: answer.status, json: await answer.json() };
      return { status: answer.status, file: await answer.blob() };
    } catch (error) {
      const fix = "Is the hub still running? Reload this page.";
      return { status: 0, json: { error: `The hub didn't answer (${error}).`, fix } };
    }
  }

  const send = (path, { name, bytes }, options, query = "") =>
    ask(`${path}?name=${encodeURIComponent(name)}${query}`, { method: "POST", body: bytes, ...options });

  const isGoodJson = (answer) => answer.status === 200 && Boolean(answer.json);

  async function download(url, name, messageId) {
    fill(messageId);
    const answer = await ask(url);
    if (answer.status !== 200 || !answer.file) return fill(messageId, failureAlert(answer));
    const href = URL.createObjectURL(answer.file);
    element("a", { href, download: name }).click();
    setTimeout(() => URL.revokeObjectURL(href), DOWNLOAD_URL_LIFE_MS);
  }

  // What the hub has

  const fieldOf = (item, name) => item?.fields.find((field) => field.name === name)?.value;

  // Files replaced by hand wait for a restart: the hub serves those it read, and step 1 judges those in the folder.
  function hubStateAlerts(certificate) {
    const state = hubStateAlert(certificate);
    if (!info.servedFiles) return state;
    return [alertBox("warn", "The hub serves other certificate files than the folder holds now.",
      `${info.servedFiles} Step 1 judges the files in the folder.`), state];
  }

  function hubStateAlert(certificate) {
    if (info.certificateForOtherKey === "unreadable") return alertBox(...OTHER_KEY_STATES.unreadable);
    if (!certificate) return alertBox("warn", ...CERTIFICATE_STATES.none);
    const status = overallStatus([certificate]);
    const [severity, ...texts] =
      OTHER_KEY_STATES[info.certificateForOtherKey] ?? [status, ...CERTIFICATE_STATES[status]];
    return alertBox(severity, ...texts, factList([
      ["Subject", fieldOf(certificate, "Subject")],
      ["Signed by", fieldOf(certificate, "Issuer")],
      ["Valid until", fieldOf(certificate, "Valid until")],
    ]));
  }

  function requestAlert({ present, path }, generateCsrArguments) {
    if (present) {
      return alertBox("pass", `The hub has a certificate request (${path}).`,
        "To renew, download it again and send it to your CA.");
    }
    // With the configuration the hub runs with, so that the request is for this hub and lands in its folder.
    const command = element("code", {}, `Vornholt-BACnet-SC-Hub ${generateCsrArguments}`);
    return alertBox("warn", "The hub has no certificate request yet.",
      ["On the hub's computer, run ", command, " once (see the manual), then reload this page."]);
  }

  // A response with one issuer fills both slots, so a second slot need not mean a second CA.
  // Slot 1 may hold an issuing CA and its root, which the hub trusts both.
  const SAME_AS_SLOT_1 = ": the same as slot 1, so it adds no CA to those that the hub trusts";
  const issuerViews = ({ slot, path, items, sameAsSlot1 }) =>
    titledItems(`Issuer slot ${slot} (${path})${sameAsSlot1 ? SAME_AS_SLOT_1 : ""}`, items);

  // A loopback address is all the hub names when it found no other, or when ip-address chose it.
  function uriNote(uri, index, passedOver) {
    // A device that checks the hub's name, as it should, refuses the hub at an address that its certificate lacks.
    if (info.unnamedHost && new URL(uri.replace(/^wss:/, "https:")).hostname === info.unnamedHost) {
      return `  (the hub's certificate does not name ${info.unnamedHost}, so a device that checks the hub's name ` +
        "refuses it here: the Status page's checklist says what to do)";
    }
    if (/^wss:\/\/127\./.test(uri)) {
      if (index !== 0) return "  (only from this computer)";
      return passedOver
        ? "  (only this computer can dial it: the hub passed over its ip-address, see below)"
        : "  (only this computer can dial it: set ip-address in the hub's configuration file to this computer's LAN " +
          "address or adapter name, and restart the hub)";
    }
    return index === 0 && "  (this computer on the LAN)";
  }

  // An ip-address that no adapter here has: the hub names its URI as if none were set, and says which it has.
  function passedOverAlert(passedOver) {
    if (!passedOver) return [];
    const [why, ...adapters] = passedOver.reason.split("\n").map((line) => line.trim());
    return alertBox("warn", `The hub passed over ${passedOver.setting}.`,
      `${why.charAt(0).toUpperCase()}${why.slice(1)}`,
      element("ul", { class: "hub-list hub-list--plain" },
        adapters.map((adapter) => element("li", {}, element("code", {}, adapter)))),
      element("p", { class: "vq-alert__text" },
        "So the hub names the URIs above as if ip-address were not set. Set it to one of these adapters, or remove " +
        "it, and restart the hub."));
  }

  function uriLine(uri, index) {
    const button = element("button",
      { class: "vq-btn vq-btn--secondary vq-btn--compact", type: "button", "aria-label": `Copy ${uri}` }, "Copy");
    const note = uriNote(uri, index, info.passedOverAdapter);
    const line = element("li", { class: "hub-actions" },
      element("code", { class: "hub-uri" }, uri),
      button,
      note && element("span", { class: "muted" }, note));
    copyOnClick(button, () => uri);
    return line;
  }

  // The hub decides again on every privileged call. The page only avoids offering what would be refused.
  function canInstall(gate) {
    return gate?.passwordProtectedKey ? gate.tls || gate.youAreLoopback : gate?.allowedWithoutPassword;
  }

  function gateAlert(gate) {
    if (!canInstall(gate)) return alertBox("fail", "Installing is not available here.", gate.explanation);
    if (gate.keyDenied) return alertBox("warn", "", gate.explanation);
    return alertBox(gate.passwordProtectedKey || !gate.keyPresent ? "info" : "pass", "", gate.explanation);
  }

  function drawGate() {
    const gate = info?.gate;
    byId("install").disabled = !(canInstall(gate) && upload);
    if (!gate) return;
    show("pwcard", gate.passwordProtectedKey);
    fill("gatebanner", gateAlert(gate));
  }

  // A device trusts the root of the site's CA. The hub sends the CAs below it with its own certificate, so the root is
  // all a device needs, wherever the hub holds it; the issuing CA in iss-1.pem serves only a device that takes a CA
  // that is not self-signed as the one it trusts.
  // The download that holds the root alone: iss-1.pem when it holds nothing else of the chain, else the hub's copy.
  const rootFile = ({ levels }) =>
    levels.at(-1).file === "iss-1.pem" && !levels.slice(0, -1).some((level) => level.file === "iss-1.pem")
      ? "iss-1.pem" : "ca-root.pem";

  // The download that holds the root the hub has, where it is a file of its own that holds nothing of the chain.
  const heldRootFile = ({ heldRoot, levels }) =>
    heldRoot.file !== "opr-hub.pem" && !levels.some((level) => level.file === heldRoot.file) ? heldRoot.file : "";

  function missingMiddleViews(trust, missing) {
    const { heldRoot, levels } = trust;
    const last = levels.at(-1);
    const download = heldRootFile(trust);
    return [`Your CA's root certificate, most likely ${heldRoot.subject}`, alertBox("warn",
      `This hub does not hold the certificate of ${missing}, which signed ${last.subject}.`,
      `The hub holds the root ${heldRoot.subject} (${heldRoot.file}), so ${missing} is most likely a CA between that ` +
        `root and ${last.subject}: get its certificate from whoever runs your CA and put it after ${last.subject} in ` +
        `${last.file}, as the manual's section 3 shows, so that the hub sends it with its own certificate. Until ` +
        "then a device that trusts the root cannot verify the hub. Install the root on the device as its issuer " +
        `certificate${download ? `: ${download} below` : ""}.`)];
  }

  function deviceTrustViews(trust) {
    const levels = trust?.levels ?? [];
    if (levels.length === 0 || (levels.length === 1 && trust.reachesRoot)) return ["The CA's certificate", []];
    // From the CA that signed the hub's certificate up, as the hub sends them.
    const belowRoot = levels.slice(0, trust.reachesRoot ? -1 : undefined).map((level) => level.subject);
    const below = belowRoot.join(", then ");
    const root = trust.reachesRoot ? levels.at(-1).subject : trust.missingRoot;
    // The hub knows the CA above the last one that it holds by name alone: most often the root, but a CA of three
    // levels may have another above it, which the hub must then send too. Where the hub holds a root all the same,
    // the missing CA most likely lies between that root and the last link.
    if (!trust.reachesRoot && trust.heldRoot) return missingMiddleViews(trust, root);
    if (!trust.reachesRoot) {
      return [`Your CA's root certificate (most often that of ${root})`, alertBox("warn",
        `This hub does not hold the certificate of ${root}, which signed ${levels.at(-1).subject}.`,
        "It is most often the root of your CA: get it from whoever runs your CA, and install it on the device as its " +
          `issuer certificate. The hub sends ` +
          `${below} with its own certificate, so a device that trusts the root verifies the hub (if ${root} is ` +
          `not your root but a CA below it, the hub must send it too: it goes after ${below} in opr-hub.pem, with ` +
          `the root as iss-1.pem, as the manual's section 3 shows). iss-1.pem below holds ` +
          `${levels.at(-1).subject}, which serves only a device that accepts a CA that is not self-signed as the ` +
          "one it trusts.")];
    }
    const signers = belowRoot.toReversed().join(", which signed ");
    return [`Your CA's root certificate, ${root}`, alertBox("info",
      `Your CA has ${levels.length} levels: ${root} signed ${signers}, which signed this hub's certificate.`,
    `Install the root on the device as its issuer certificate: ${rootFile(trust)} below. The hub sends ${below} ` +
      "with its own certificate, so a device that trusts the root verifies the hub.")];
  }

  // The hub lets in a device whose chain reaches any CA that it holds as an issuer: where that is a CA above the one
  // that signed the hub's certificate, such as the site's root, every CA below it may sign a device that gets in.
  function trustScopeAlert(trust) {
    const levels = trust?.levels ?? [];
    const highest = levels.findLastIndex((level) => /^iss-[12]\.pem$/.test(level.file));
    if (highest < 1) return [];
    const issuing = levels[0].subject;
    const trusted = levels[highest];
    // The CAs between the issuing CA and the root: a device that trusts the root verifies the hub only if the hub
    // sends them, which it does with those that follow its certificate in opr-hub.pem.
    const between = levels.slice(1, trust.reachesRoot ? -1 : undefined).map((level) => level.subject);
    const sent = between.length ? `, followed in opr-hub.pem by ${between.join(", then ")},` : "";
    const why = between.length ? ` The hub sends ${between.join(" and ")} with its certificate, so that a device ` +
      "that trusts the root still verifies the hub." : "";
    return alertBox("info", `The hub lets in a device that any CA below ${trusted.subject} signed, not only ` +
      `${issuing}.`,
    `It trusts ${trusted.subject} (${trusted.file}), so a device of every issuing CA below it connects. To let in ` +
      `only the devices of ${issuing}, make that CA the hub's issuer instead: install a response (Hub certificate, ` +
      `step 4) that holds the hub's certificate${sent} and, as cert1/issuer/iss-1.pem, ${issuing} alone.${why} The ` +
      "page says which devices that keeps out, and asks first. The devices go on trusting the root " +
      "(the manual, \"A CA with a root and an issuing CA\", in section 3).");
  }

  // Without the root the files below are not the one that a device trusts: only the CA has it.
  function trustFrom(trust) {
    const offered = !trust || trust.reachesRoot || (trust.heldRoot && heldRootFile(trust));
    return offered ? "Your CA, or the download below" : "Your CA";
  }

  function drawInfo() {
    const { present, path, items } = info.hubCertificate;
    const certificate = present && items[0]?.kind === "certificate" ? items[0] : null;

    fill("hubstate", hubStateAlerts(certificate));
    fill("hubfacts", factRows([
      ["Device", `${info.deviceName} (instance ${info.deviceInstance})`],
      ["Software", `${info.app} ${info.version}, QVR BACnet Stack ${info.stack}`],
      ["BACnet/SC port", String(info.scPort)],
      ["Certificate folder", `${info.certDir} (${info.layout})`],
    ]));
    fill("hubcerts", titledItems(`The hub's certificate (${path})`, items));
    fill("uris", info.hubUris.map(uriLine));
    fill("adaptermsg", passedOverAlert(info.passedOverAdapter));
    fill("i-ca", fieldOf(certificate, "Issuer") || "(no certificate yet: set up the hub's certificate first)");
    fill("i-scope", trustScopeAlert(info.deviceTrust));
    fill("issuercerts", info.issuers.flatMap(issuerViews));
    // Only what can be downloaded is offered.
    const hasIssuer = (slot) => info.issuers.some((issuer) => issuer.slot === slot && issuer.present);
    show("iss1btn", hasIssuer(1));
    show("iss1derbtn", hasIssuer(1));
    show("iss2btn", hasIssuer(2));
    show("iss2same", info.issuers.some((issuer) => issuer.slot === 2 && issuer.sameAsSlot1));
    const [trustRow, trustAlert] = deviceTrustViews(info.deviceTrust);
    fill("i-trustrow", trustRow);
    fill("i-trustfrom", trustFrom(info.deviceTrust));
    // The files offered here are the folder's: what the hub trusts and sends until it restarts may be others.
    fill("trustmsg", info.servedFiles ? alertBox("warn", "These are the folder's files, not yet those in use.",
      `${info.servedFiles} See the Status page before a device gets them.`) : [], trustAlert);
    const rootOffered = info.deviceTrust?.reachesRoot && info.deviceTrust.levels.length > 1 &&
      rootFile(info.deviceTrust) === "ca-root.pem";
    show("rootbtn", rootOffered);
    show("rootderbtn", rootOffered);
    // Either slot may be the one that holds the CA: the hub trusts what is in the other when one is gone.
    fill("issmsg", hasIssuer(1) || hasIssuer(2) ? [] : alertBox("info", "The hub has no issuer certificate yet.",
      "It comes with the hub's certificate: set that up first (Hub certificate), then download it here."));
    fill("reqstate", requestAlert(info.hubRequest, info.generateCsrArguments));
    byId("reqdl").disabled = !info.hubRequest.present;
    drawGate();
  }

  async function loadInfo() {
    const answer = await ask("/api/setup/info");
    if (!isGoodJson(answer)) {
      const lead = `Couldn't read the hub's details (HTTP ${answer.status}).`;
      fill("hubstate", alertBox("fail", lead, "Reload the page."));
      return;
    }
    info = answer.json;
    drawInfo();
  }

  // Inspecting and installing

  function onFileChosen(zoneId, inputId, useFile) {
    const zone = byId(zoneId);
    const input = byId(inputId);

    async function take(file) {
      if (!file) return;
      const bytes = await file.arrayBuffer();
      zone.querySelector(".vq-filedrop__file").textContent = file.name;
      useFile({ name: file.name, bytes });
    }

    input.addEventListener("change", () => {
      take(input.files[0]);
      input.value = ""; // Or choosing the same file again would be no change.
    });
    zone.addEventListener("dragover", (event) => {
      event.preventDefault();
      zone.classList.add("is-over");
    });
    zone.addEventListener("dragleave", () => zone.classList.remove("is-over"));
    zone.addEventListener("drop", (event) => {
      event.preventDefault();
      zone.classList.remove("is-over");
      take(event.dataTransfer.files[0]);
    });
  }

  /** Shows and gives what the hub finds in a file; null when that failed, or another file has taken over the box. */
  async function inspectInto(boxId, file, query = "") {
    const progress = element("p", { class: "muted" }, `Checking ${file.name || "the file"}…`);
    fill(boxId, progress);
    const answer = await send("/api/inspect", file, { fromPage: true }, query);
    if (!progress.isConnected) return null;
    fill(boxId, isGoodJson(answer) ? inspection(answer.json) : failureAlert(answer));
    return isGoodJson(answer) ? answer.json : null;
  }

  function keepUpload(file) {
    upload = file;
    show("installrow", Boolean(file));
    byId("installnote").textContent = file?.verdict?.status === "warn"
      ? "Connected devices drop, and those with certificates from the replaced CA can't reconnect."
      : "Connected devices drop for a moment and reconnect.";
    drawGate();
  }

  const KEY_WORDS = {
    current: "the hub's own public key",
    pending: "the hub's new key, which it takes up with this certificate",
    request: "the key of the hub's certificate request",
  };
  const shellWord = (text) => /^[\w.,/:@%=+-]+$/.test(text) ? text : `'${text.replaceAll("'", "'\\''")}'`;

  // A CA may hand back the certificates alone. How to make the zip that this step takes from the hub's certificate and
  // the CA's, when the file is one of them: `hubKey` for the hub's own, else the CA's.
  function bareCertificateAlert(name, hubKey) {
    const port = info?.hubPortFolder || `cert1/device-${info?.deviceInstance}/port-2`;
    const certificateEntry = `${port}/opr-hub.pem`;
    const issuerEntry = "cert1/issuer/iss-1.pem";
    const isHubs = Boolean(hubKey);
    const thisFile = shellWord(`./${name || (isHubs ? "hub.pem" : "ca.pem")}`);
    const commands = [
      `mkdir -p ${port} cert1/issuer`,
      `cp ${isHubs ? thisFile : "hub.pem"} ${certificateEntry}`,
      `cp ${isHubs ? "ca.pem" : thisFile} ${issuerEntry}`,
      "python3 -m zipfile -c response.zip cert1",
    ].join("\n");
    const [lead, about, other] = isHubs
      ? ["This is the hub's own certificate, not a CARI zip.",
        `It holds ${KEY_WORDS[hubKey] ?? KEY_WORDS.current}. This step takes the zip that a CA makes from the hub's ` +
          "request: make it from this certificate and the certificate of the CA that signed it, with two entries:",
        "the CA's certificate as ca.pem"]
      : ["This is a CA's certificate, not a CARI zip.",
        `It goes into the zip that this step takes, as ${issuerEntry} beside the hub's certificate that this CA ` +
          "signed. Make the zip from the two, with two entries:",
        "the hub's certificate as hub.pem"];
    return alertBox("warn", lead, about,
      element("ul", { class: "hub-list" },
        element("li", {}, element("code", {}, certificateEntry),
          isHubs ? ": this certificate, PEM or DER" : ": the hub's certificate, PEM or DER"),
        element("li", {}, element("code", {}, issuerEntry), isHubs ? ": the CA's certificate" : ": this certificate")),
      element("p", { class: "vq-alert__text" }, `In a new folder that holds this file and ${other}, run:`),
      element("pre", { class: "hub-commands", tabindex: "0", "aria-label": "Commands that make the zip" }, commands),
      element("p", { class: "vq-alert__text" }, "(", element("code", {}, "zip -r response.zip cert1"),
        " makes the same zip), then drop response.zip here.",
        ' More in the manual, "A CA of your own, made with openssl" (in section 3).'));
  }

  // The hub runs the install's own checks on the zip: Install is offered only when the install would succeed.
  async function chooseResponse(file) {
    keepUpload(null);
    fill("result");
    const found = await inspectInto("respcheck", file, "&for=install");
    if (!found) return;
    // Its own checks then say what the file is, and no green box under the warning that it does not go here.
    if (found.hubKey || found.issuer) {
      fill("respcheck", bareCertificateAlert(file.name, found.hubKey), inspection(found, false));
      return;
    }
    // Any other file that the hub knows, such as a device's certificate or the hub's own request: what it is, and
    // where it goes instead.
    if (found.elsewhere) {
      fill("respcheck", alertBox("warn", `This is ${found.elsewhere.what}, not the CA's response.`,
        `${found.elsewhere.where} This step takes the zip that your Certificate Authority sends back for this ` +
          "hub's request."), inspection(found, false));
      return;
    }
    if (!found.detected.includes("CARI")) {
      byId("respcheck").append(alertBox("warn", "That's not a CARI zip.",
        "Choose the zip your Certificate Authority sent back for this hub's request."));
      return;
    }
    const verdict = found.install;
    if (verdict?.status === "fail") {
      byId("respcheck").prepend(alertBox("fail", "This zip can't be installed on this hub.",
        `${verdict.detail}${/[.?!]$/.test(verdict.detail) ? "" : "."} ${verdict.fix}`));
      return;
    }
    keepUpload({ ...file, verdict });
  }

  function askToConfirm(verdict) {
    const confirm = element("button", { class: "vq-btn vq-btn--conversion", type: "button", id: "installconfirm" },
      "Install and refuse those devices");
    const cancel = element("button", { class: "vq-btn vq-btn--secondary", type: "button", id: "installcancel" },
      "Cancel");
    confirm.addEventListener("click", () => install(true));
    cancel.addEventListener("click", () => {
      fill("result");
      drawGate();
    });
    fill("result", alertBox("warn", "Install this certificate?", `${capitalised(verdict.detail)}.`,
      element("p", { class: "hub-actions" }, confirm, cancel)));
    confirm.focus();
  }

  const capitalised = (text) => text.charAt(0).toUpperCase() + text.slice(1);

  async function checkPassword() {
    fill("pwstate", "Checking…");
    const answer = await ask("/api/check-password", { method: "POST", privileged: true });
    fill("pwstate", answer.status === 200 ? statusWord("pass", "Correct") : statusWord("fail", errorOf(answer)));
  }

  const installedFacts = ({ subject, issuer, notAfter, fingerprint }) =>
    factList([["Subject", subject], ["Issued by", issuer], ["Valid until", notAfter], ["SHA-256", fingerprint]]);

  // `lead` says whether TLS has taken the files yet: the hub sets it up from them a moment after they are written.
  function installedViews(installed, lead) {
    const next = element("a", { class: "vq-btn vq-btn--structural", href: "#devices" }, "Next: add a device");
    return [
      alertBox("pass", lead, "", installedFacts(installed), element("p", { class: "muted" }, installed.message)),
      element("p", { class: "hub-actions" }, next),
    ];
  }

  // The install's checks passed on files that TLS then would not load, such as a signature that OpenSSL holds too weak.
  const refusedViews = (installed, refusal) => alertBox("fail",
    "Installed, but the hub could not set up TLS with the new files.",
    `${capitalised(refusal)}. BACnet/SC goes on as it was before the install and tries the files again every 30 ` +
      "seconds, and at its next start it could not listen with them. Have your CA sign the hub's request again " +
      "without that fault (for a signature that is too weak, with SHA-256), and install its response here.",
    installedFacts(installed));

  async function showWhetherTlsTookThem(installed) {
    await loadInfo();
    fill("result", info?.tlsRefusal ? refusedViews(installed, info.tlsRefusal)
      : installedViews(installed, "Installed. The hub is now using its new certificate."));
  }

  async function install(confirmed = false) {
    byId("install").disabled = true;
    if (upload.verdict?.status === "warn" && !confirmed) return askToConfirm(upload.verdict);
    const answer = await send("/api/hub/import", upload, { privileged: true });
    if (!isGoodJson(answer) || answer.json.ok !== true) {
      fill("result", failureAlert(answer));
      drawGate();
      return;
    }
    fill("result", installedViews(answer.json, "Installed. The hub is setting up TLS with its new certificate…"));
    keepUpload(null);
    setTimeout(() => showWhetherTlsTookThem(answer.json), TLS_RELOAD_WAIT_MS);
  }

  // Diagnostics

  async function makeReport() {
    const { file } = await ask("/api/report");
    if (!file) return;
    byId("reporttext").value = await file.text();
    show("reportbox", true);
    byId("cpreport").disabled = false;
  }

  async function pollDiagnostics() {
    const answer = await ask(`/api/diagnostics?after=${lastSeq}`);
    window.HubShell?.setLive(isGoodJson(answer));
    if (!isGoodJson(answer)) return;

    const entries = [];
    for (const event of answer.json.events) {
      if (event.sequence <= lastSeq) continue; // Slow polls overlap.
      entries.push(...ConnectionEvents.entriesFor(event, answer.json));
      lastSeq = event.sequence;
    }
    window.HubShell?.logAppend(entries);
  }

  function showStep(route) {
    if (route?.area !== "certificate") return;
    const step = [...byId("certsteps").children].find((each) => each.dataset.step === route.sub);
    if (!step) return;
    // After the shell, which scrolls a new area to its top.
    setTimeout(() => {
      const main = byId("hub-main");
      if (main.scrollHeight > main.clientHeight) {
        main.scrollTop += step.getBoundingClientRect().top - main.getBoundingClientRect().top - STEP_MARGIN_PIXELS;
      } else {
        step.scrollIntoView({ block: "start" });
      }
      step.focus({ preventScroll: true });
    });
  }

  onClick("reqdl", () => download("/api/hub/request", "hub-cari-request.zip", "reqmsg"));
  onClick("pwcheck", checkPassword);
  onClick("install", () => install());
  onClick("ipasteuse", () => inspectInto("iresult", { name: "pasted.pem", bytes: utf8(byId("ipaste").value) }));
  onClick("mkreport", makeReport);
  copyOnClick(byId("cpreport"), () => byId("reporttext").value);
  onFileChosen("drop", "file", chooseResponse);
  onFileChosen("idrop", "ifile", (file) => inspectInto("iresult", file));
  document.addEventListener("click", (event) => {
    const wanted = event.target.closest("[data-get]")?.dataset;
    if (wanted) download(wanted.get, wanted.name, wanted.msg);
  });
  document.addEventListener("hub:route", (event) => showStep(event.detail));

  showStep(window.HubShell?.current());
  loadInfo();
  pollDiagnostics();
  setInterval(pollDiagnostics, DIAGNOSTICS_PERIOD_MS);
})();
