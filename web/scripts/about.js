// The About area: versions, the update check and the documents.
(() => {
  const { byId, element, icon, setText, showText, isWebUrl, copyText, flasher } = HubDom;

  const REFRESH_MS = 5000;
  const FAST_REFRESH_MS = 1000;
  const COPY_NOTICE_MS = 2000;
  const SUPPORT_EMAIL = byId("support-email").textContent;

  let drawnUpdate;
  let lastOutcome = "";
  let waitingForCheck = false;
  // From a click of "Check for updates" until the hub has answered it: a refresh that lands meanwhile must not offer
  // the button again, or a second click's refusal would be hidden by the end of the first check.
  let askingForCheck = false;
  let refreshTimer;
  let wantedDocument;

  // Versions

  const versionRows = [...byId("rows-version").querySelectorAll(".vq-kv__row")];
  const labelOf = (row) => row.querySelector(".vq-kv__label");
  const valueOf = (row) => row?.querySelector(".vq-kv__value");
  const showCopyOutcome = flasher(byId("copyversiontext"), COPY_NOTICE_MS);

  function drawAbout({ version, rows = [], update }) {
    setText(byId("headversion"), version || "unknown");
    for (const { key, value } of rows) {
      setText(valueOf(versionRows.find((row) => row.dataset.row === key)), value || "unknown");
    }
    if (update) drawUpdate(update);
  }

  async function copyVersionDetails() {
    const lines = versionRows.map((row) => `${labelOf(row).textContent}: ${valueOf(row).textContent}`);
    if (lastOutcome) lines.push(`Update check: ${lastOutcome}`);
    const copied = await copyText(lines.join("\n"));
    showCopyOutcome(copied ? "Copied" : "Copy failed");
    byId("copied").textContent = copied ? "Version details copied." : "Copy failed.";
  }

  // The update check

  const isChecking = (update) => update.checking === true || update.state === "checking";

  /** What to show: the tone, the mark when it is not the tone's icon, and the outcome and detail in pieces. */
  function describeUpdate(update) {
    const version = (number) => element("code", { class: "vq-update__version" }, number);
    if (update.state === "off") {
      return {
        mark: "info",
        outcome: ["Update checks are turned off."],
        // A build without an update service says so; otherwise a switch turned the checks off.
        detail: [update.error ||
          "They were turned off with --no-update-check, or check-for-updates = false in the config file."],
      };
    }
    if (isChecking(update)) {
      return { mark: "refresh", outcome: ["Checking for updates…"], detail: [], button: "Checking…" };
    }
    if (update.state === "up-to-date") {
      return {
        tone: "success",
        outcome: ["You're running the latest version, ", version(update.current), "."],
        detail: ["The hub checks again every 24 hours."],
      };
    }
    if (update.state === "available") {
      return {
        tone: "info",
        outcome: ["Version ", version(update.latest), " is available."],
        detail: ["You're running ", version(update.current),
          ". The download opens in your browser. The hub never installs updates itself."],
      };
    }
    if (update.reached === true) {
      return {
        tone: "error",
        outcome: ["The update check didn't work."],
        detail: [`Try again. If it keeps failing, contact ${SUPPORT_EMAIL} and include the message below.`],
        reason: update.error,
        button: "Retry",
      };
    }
    return {
      tone: "warning",
      outcome: ["Couldn't reach the update service."],
      detail: ["We can't tell whether ", version(update.current),
        ` is the latest version. Try again in a moment, or ask ${SUPPORT_EMAIL} for the latest version.`],
      button: "Retry",
    };
  }

  function drawUpdateOutcome(update, { tone, mark = tone, outcome, detail, reason }) {
    const checking = isChecking(update);
    const markIcon = icon(mark, "vq-update__mark");
    markIcon.classList.toggle("spin", checking);
    byId("updateblock").className = tone ? `vq-update vq-update--${tone}` : "vq-update";
    byId("updatemark").replaceChildren(markIcon);
    byId("updatetext").replaceChildren(...outcome);
    byId("updatedetail").replaceChildren(...detail);
    byId("updatedetail").hidden = detail.length === 0;
    showText(byId("updatereason"), reason);
    showText(byId("updatewhen"), !checking && update.checkedAt ? `Last checked ${update.checkedAt}` : "");
    if (!checking) {
      lastOutcome = byId("updatetext").textContent + (update.checkedAt ? ` (checked ${update.checkedAt})` : "");
    }
  }

  function drawUpdateActions(update, { button = "Check for updates" }) {
    const off = update.state === "off";
    const offered = update.state === "available" && !isChecking(update) && isWebUrl(update.url);
    byId("updatelink").hidden = !offered;
    if (offered) {
      byId("updatelink").href = update.url;
      byId("updatelinktext").textContent = `Download ${update.latest}`;
    }
    byId("updateactions").hidden = off;
    byId("checknowtext").textContent = button;
    byId("checknow").disabled = off || isChecking(update) || askingForCheck;

    const requestedCheckEnded = waitingForCheck && !isChecking(update);
    if (requestedCheckEnded) waitingForCheck = false;
    if (off || requestedCheckEnded) byId("checkhint").hidden = true;
  }

  function drawUpdate(update) {
    setText(byId("settingupdates"), update.state === "off" ? "Off" : "On");
    if (JSON.stringify(update) === drawnUpdate) return;
    drawnUpdate = JSON.stringify(update);
    const description = describeUpdate(update);
    drawUpdateOutcome(update, description);
    drawUpdateActions(update, description);
  }

  function scheduleRefresh() {
    clearTimeout(refreshTimer);
    refreshTimer = setTimeout(refresh, waitingForCheck ? FAST_REFRESH_MS : REFRESH_MS);
  }

  async function refresh() {
    const { status, json } = await AboutApi.get("/api/about");
    if (status === 200) drawAbout(json);
    scheduleRefresh();
  }

  async function checkNow() {
    byId("checknow").disabled = true;
    byId("checkhint").hidden = true;
    askingForCheck = true;
    const answer = await AboutApi.post("/api/updates/check", {});
    askingForCheck = false;
    if (answer.status !== 202) {
      byId("checknow").disabled = false;
      showText(byId("checkhint"), `Not checked: ${AboutApi.refusalText(answer)}`);
      return;
    }
    waitingForCheck = true;
    drawnUpdate = undefined;
    drawUpdate({ state: "checking" });
    scheduleRefresh();
  }

  // Documents

  async function fetchDocument(name) {
    try {
      const answer = await fetch(`/api/about/document?name=${encodeURIComponent(name)}`, { cache: "no-store" });
      if (!answer.ok) throw new Error(`HTTP ${answer.status}`);
      return { text: await answer.text() };
    } catch (error) {
      return {
        text: "",
        error: `The hub couldn't show this document (${error.message}). It is also installed with the hub; or ask ` +
          `${SUPPORT_EMAIL} for a copy.`,
      };
    }
  }

  async function openDocument(button) {
    const { doc: name, title } = button.dataset;
    wantedDocument = name;
    byId("doc-title").textContent = title;
    byId("doc-text").textContent = "Loading…";
    byId("doc-error").hidden = true;
    HubShell.openModal("docdlg", byId("doc-close"), button);

    const { text, error } = await fetchDocument(name);
    if (name !== wantedDocument) return;
    byId("doc-text").textContent = text;
    showText(byId("doc-error"), error);
    byId("doc-body").scrollTop = 0;
  }

  byId("copyversion").addEventListener("click", copyVersionDetails);
  byId("checknow").addEventListener("click", checkNow);
  byId("doc-close").addEventListener("click", () => HubShell.closeModal());
  for (const button of document.querySelectorAll("[data-doc]")) {
    button.addEventListener("click", () => openDocument(button));
  }
  refresh();
})();
