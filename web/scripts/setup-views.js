// The pieces that the set-up areas are drawn with. A status is "pass", "warn", "fail" or "info".
const SetupViews = (() => {
  const { element, icon, statusIcon, toneOf, checkRow, copyText, flasher } = HubDom;

  const COPY_NOTICE_MS = 1500;
  const STATUS_WORDS = { pass: "Pass", warn: "Warning", fail: "Fail", info: "Info" };
  const KIND_WORDS = new Map([
    ["certificate", "certificate"],
    ["csr", "certificate signing request"],
    ["private-key", "private key"],
    ["encrypted-private-key", "encrypted private key"],
    ["crl", "revocation list"],
    ["pkcs12", "PKCS#12 / .pfx"],
    ["cari", "CARI file"],
    ["missing", "missing"],
    ["unknown", "not recognised"],
  ]);

  let disclosureCount = 0;

  const statusWord = (status, text = STATUS_WORDS[status]) =>
    element("span", { class: `vq-status vq-status--dense ${status}` }, text);

  // A status never shows as colour alone: every status word gets its icon, whichever script made or changed it.
  function addStatusIcon(word) {
    const status = ["fail", "warn", "pass", "info"].find((each) => word.classList.contains(each));
    const shown = word.querySelector(".vq-status__icon");
    if (!status || shown?.classList.contains(`vq-status--${toneOf(status)}`)) return;
    shown?.remove();
    word.prepend(statusIcon(status));
  }

  function addStatusIcons(root) {
    if (root.matches(".vq-status")) addStatusIcon(root);
    root.querySelectorAll(".vq-status").forEach(addStatusIcon);
  }

  new MutationObserver((changes) => changes.forEach((change) => addStatusIcons(change.target)))
    .observe(document.body, { subtree: true, childList: true, attributeFilter: ["class"] });
  addStatusIcons(document.body);

  function alertBox(status, lead, text, ...more) {
    return element("div", { class: `vq-alert vq-alert--${toneOf(status)} hub-alert` },
      icon(status, "vq-alert__icon"),
      element("div", { class: "vq-alert__body" },
        lead && element("p", { class: "vq-alert__lead" }, lead),
        text && element("p", { class: "vq-alert__text" }, text),
        ...more));
  }

  const errorOf = ({ status, json }) => json?.error || `HTTP ${status}`;

  function failureAlert(answer) {
    const { fix, detail } = answer.json ?? {};
    return alertBox("fail", errorOf(answer),
      fix || "Reload this page and try again. If it keeps failing, send support the report from Support report.",
      detail && element("pre", {}, detail));
  }

  /** The rows of a key-value list, from [label, value] pairs. */
  const factRows = (facts) =>
    facts.map(([label, value]) =>
      element("div", { class: "vq-kv__row" },
        element("span", { class: "vq-kv__label" }, label),
        element("span", { class: "vq-kv__value" }, value)));

  const factList = (facts) => element("div", { class: "vq-kv" }, factRows(facts));

  function disclosure(label, content) {
    const id = `disclosure-${++disclosureCount}`;
    return element("div",
      { class: "vq-disclosure vq-disclosure--bordered vq-disclosure--chevron-leading hub-disclosure" },
      element("button",
        { class: "vq-disclosure__header", type: "button", "aria-expanded": "false", "aria-controls": id },
        element("span", { class: "vq-disclosure__label" }, label),
        icon("chevron", "vq-disclosure__caret")),
      element("div", { class: "vq-disclosure__panel", id, hidden: "" }, content));
  }

  const worstStatus = (checks) =>
    ["fail", "warn", "info"].find((status) => checks.some((check) => check.status === status)) ?? "pass";

  /** The verdict on inspected items, in which a check that only informs does not count. */
  function overallStatus(items) {
    const worst = worstStatus(items.flatMap((item) => item.checks));
    return worst === "info" ? "pass" : worst;
  }

  function itemPanel({ label, kind, checks, fields }) {
    const checkRows = checks.map(({ status, name, detail, fix }) =>
      checkRow({ state: statusWord(status), name, detail, todo: status !== "pass" && fix && `What to do: ${fix}` }));
    const facts = fields.map(({ name, value }) => [name, value]);
    return element("section", { class: "vq-shell__panel hub-item" },
      element("h3", { class: "hub-item__title" },
        statusWord(worstStatus(checks)),
        element("span", {}, label),
        element("span", { class: "hub-item__kind" }, KIND_WORDS.get(kind) ?? kind)),
      element("ul", { class: "vq-kv" }, checkRows),
      facts.length > 0 && disclosure(`All ${facts.length} fields`, factList(facts)));
  }

  /** What the inspector found in a file. */
  /** With `judged` false, the checks describe a file that is given in the wrong place: they pass it for nothing here. */
  function inspection({ detected, summary, cari, items }, judged = true) {
    const views = [alertBox(judged ? overallStatus(items) : "info", `This is ${detected}.`, summary)];
    if (cari?.problems?.length) {
      const problems = cari.problems.map((problem) => element("li", {}, problem));
      // A response with odd names can still install; its layout check warns, and so does this list.
      views.push(alertBox(cari.response ? "warn" : "fail", "CARI problems", "",
        element("ul", { class: "hub-list" }, problems)));
    }
    return [...views, ...items.map(itemPanel)];
  }

  const titledItems = (title, items) => [element("h2", { class: "hub-heading" }, title), ...items.map(itemPanel)];

  /** Makes a button, which must have a parent, copy a text and say whether that worked. */
  function copyOnClick(button, textToCopy) {
    const note = element("span", { class: "vq-sr-only", role: "status" });
    button.after(note);
    const outcomeViews = [flasher(button, COPY_NOTICE_MS), flasher(note, COPY_NOTICE_MS)];
    button.addEventListener("click", async () => {
      const outcome = (await copyText(textToCopy())) ? "Copied" : "Copy failed";
      outcomeViews.forEach((show) => show(outcome));
    });
  }

  return {
    statusWord,
    alertBox,
    errorOf,
    failureAlert,
    factRows,
    factList,
    overallStatus,
    inspection,
    titledItems,
    copyOnClick,
  };
})();
