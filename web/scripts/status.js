// Keeps the Status area, the state lines and the banner current. Only what changed is touched, so the focus, the
// selection and the scroll position stay. The markup must be what the hub writes into the page (StatusAreas.cpp).
(() => {
  const { byId, element, icon, statusIcon, toneOf, checkRow, setText, isWebUrl } = HubDom;

  const PERIOD_MS = 5000;
  const TIMEOUT_MS = 4000;
  const FAILURES_UNTIL_OFFLINE = 2;
  const DEVICE_COLUMNS = ["Status", "Address", "VMAC", "Device UUID", "Connected", "Certificate subject"];

  let failures = 0;
  let lastAnswerAt = Date.now(); // The page came with the hub's figures.
  let drawnUpdate;

  const timeOfDay = (milliseconds) => `${new Date(milliseconds).toISOString().slice(11, 19)} UTC`;
  const span = (classes, ...content) => element("span", { class: classes }, ...content);
  const pill = (state, word) => span("vq-status vq-status--dense", statusIcon(state), element("span", {}, word));
  const childWith = (list, key, value) => [...list.children].find((child) => child.dataset[key] === value);

  /**
   * Makes the children of `list` the rows of `items`, matched by the data attribute `key`. `rowFor(item, shown)` gives
   * the row that is shown to keep it, or a new one. A kept row in its right place is not moved: that would blur it.
   */
  function reconcile(list, key, items, keyOf, rowFor) {
    const shownRows = new Map([...list.children].map((row) => [row.dataset[key], row]));
    const rows = items.map((item) => rowFor(item, shownRows.get(keyOf(item))));
    const kept = new Set(rows);
    for (const row of [...list.children]) if (!kept.has(row)) row.remove();

    let next = null;
    for (const row of rows.reverse()) {
      if (row.parentNode !== list || row.nextElementSibling !== next) list.insertBefore(row, next);
      next = row;
    }
  }

  const nameOf = (id, checks) => checks.find((each) => each.id === id)?.name ?? id;

  /** Why the counts add up to fewer than the rows: the rows that follow from a failure are counted under it. */
  function followingText(following, checks) {
    const followers = checks.filter((check) => check.followsFrom && check.status !== "pass");
    const causes = [...new Set(followers.map((check) => nameOf(check.followsFrom, checks)))].map((name) => `"${name}"`);
    const named = causes.length > 1 ? `${causes.slice(0, -1).join(", ")} and ${causes.at(-1)}` : causes[0];
    return `${following} more ${following === 1 ? "row follows" : "rows follow"} from ${named}`;
  }

  function drawSummary(summary, { summary: { pass, warn, fail, following }, checks }) {
    const pills = [pill("pass", `${pass} passed`)];
    if (warn > 0) pills.push(pill("warn", `${warn} ${warn === 1 ? "warning" : "warnings"}`));
    if (fail > 0) pills.push(pill("fail", `${fail} failed`));
    if (following > 0) pills.push(span("muted", followingText(following, checks)));
    if (summary.textContent !== pills.map((each) => each.textContent).join("")) summary.replaceChildren(...pills);
  }

  /** Names the item that `check` fails or warns because of; the summary counts it there. */
  function causeText(check, checks) {
    if (!check.followsFrom) return "";
    return `Follows from "${nameOf(check.followsFrom, checks)}".`;
  }

  function checklistRow(check, shown, checks) {
    const row = checkRow({
      attributes: { "data-check": check.id, "data-status": check.status },
      state: pill(check.status, check.word),
      name: check.name,
      detail: check.detail,
      cause: causeText(check, checks),
      todo: check.fix,
      link: check.fixLink && element("a", { class: "vq-kv__fix", href: check.fixLink }, check.fixLinkText),
    });
    return shown?.isEqualNode(row) ? shown : row;
  }

  function drawChecklist(list, checks) {
    reconcile(list, "check", checks, (check) => check.id, (check, shown) => checklistRow(check, shown, checks));
  }

  function valueCell({ value, pill: state, note }) {
    if (!state) return span("vq-kv__value", value);
    return span("vq-kv__value", pill(state, value), note && [" ", span("muted", note)]);
  }

  function drawSystemRow(list, row) {
    const fresh = valueCell(row);
    const cell = childWith(list, "row", row.key)?.querySelector(".vq-kv__value");
    if (!cell) {
      list.append(element("div", { class: "vq-kv__row", "data-row": row.key }, span("vq-kv__label", row.label), fresh));
      return;
    }
    const hasTone = !row.pill || cell.querySelector(`.vq-status--${toneOf(row.pill)}`);
    if (cell.textContent === fresh.textContent && hasTone) return;
    if (!row.pill && cell.childElementCount === 0) setText(cell, row.value);
    else cell.replaceWith(fresh);
  }

  function drawTile(tiles, { key, value, pill: state }) {
    const tile = childWith(tiles, "tile", key);
    setText(tile?.querySelector(".vq-stattile__value"), value);
    tile?.classList.toggle("vq-stattile--warning", Boolean(state));
  }

  // What the hub left out for a device that reads more slowly than it is sent, as the server writes it.
  function leftOutText({ broadcastsDropped = 0, unicastsDropped = 0 }) {
    const parts = [[broadcastsDropped, "broadcast"], [unicastsDropped, "unicast"]]
      .filter(([count]) => count > 0)
      .map(([count, kind]) => `${count} ${kind}${count === 1 ? "" : "s"}`);
    return parts.length ? `left out: ${parts.join(", ")}` : "";
  }

  function newDeviceRow(device) {
    const monoCell = (text) => element("td", { class: "mono" }, text);
    const left = leftOutText(device);
    const signature = JSON.stringify([device.accepted, device.vmac, device.uuid, device.since, device.subject, left]);
    return element("tr", { "data-peer": device.address, "data-sig": signature },
      element("td", {}, device.accepted ? pill("pass", "Connected") : pill("warn", "TLS only"),
        left && [element("br"), span("muted", left)]),
      monoCell(device.address),
      monoCell(device.vmac || "-"),
      monoCell(device.uuid || "waiting for its Connect-Request"),
      element("td", {},
        element("span", { "data-cell": "duration" }, device.duration),
        element("br"),
        span("muted", `since ${device.since}`)),
      element("td", {}, device.subject || "-"));
  }

  function deviceRow(device, shown) {
    const row = newDeviceRow(device);
    if (!shown) return row;
    setText(shown.querySelector('[data-cell="duration"]'), device.duration);
    // A row that came with the page has no signature yet, and is judged by its text.
    if (!shown.dataset.sig && shown.textContent === row.textContent) shown.dataset.sig = row.dataset.sig;
    return shown.dataset.sig === row.dataset.sig ? shown : row;
  }

  function emptyDeviceTable() {
    const headings = DEVICE_COLUMNS.map((title) => element("th", { scope: "col" }, title));
    return element("div",
      { class: "vq-table__scroll", tabindex: "0", role: "region", "aria-labelledby": "devices-title" },
      element("table", { class: "vq-table hub-devices" },
        element("thead", {}, element("tr", {}, headings)),
        element("tbody")));
  }

  function drawDevices(box, { devices, hubUri }) {
    if (devices.length === 0) {
      const none = element("p", { class: "muted" }, "None. Devices dial ", span("mono", hubUri), ".");
      if (!none.isEqualNode(box.firstElementChild)) box.replaceChildren(none);
      return;
    }
    if (!box.querySelector("tbody")) box.replaceChildren(emptyDeviceTable());
    reconcile(box.querySelector("tbody"), "peer", devices, (device) => device.address, deviceRow);
  }

  function newUpdateBanner(currentVersion) {
    const latest = element("span", { class: "mono", "data-update": "latest" });
    const message = element("span", {},
      element("strong", {}, "Version ", latest, " is available"),
      " (this hub runs ", span("mono", currentVersion), "); the hub never installs updates itself.");
    const link = element("a",
      { class: "vq-btn vq-btn--structural vq-btn--compact", "data-update": "link", rel: "noopener noreferrer" });
    return element("div", { class: "vq-ctxbanner vq-ctxbanner--info", id: "update-available", role: "status" },
      icon("download", "vq-ctxbanner__icon"),
      element("div", { class: "vq-ctxbanner__msg" }, message),
      element("div", { class: "vq-ctxbanner__action" }, link));
  }

  function drawUpdateBanner(banners, update) {
    if (JSON.stringify(update) === drawnUpdate) return;
    drawnUpdate = JSON.stringify(update);

    // There is room for one banner, and any other matters more.
    if (update.state !== "available" || banners.querySelector(".vq-ctxbanner:not(#update-available)")) {
      byId("update-available")?.remove();
      return;
    }
    const banner = byId("update-available") ?? banners.appendChild(newUpdateBanner(update.current));
    const link = banner.querySelector('[data-update="link"]');
    setText(banner.querySelector('[data-update="latest"]'), update.latest);
    if (isWebUrl(update.url) && link.getAttribute("href") !== update.url) link.href = update.url;
    setText(link, `Download ${update.latest}`);
  }

  function drawStateLines(areaState) {
    for (const [area, { tone, text }] of Object.entries(areaState)) {
      const line = document.querySelector(`[data-area="${CSS.escape(area)}"] [data-area-state]`);
      if (line && line.dataset.tone !== tone) line.dataset.tone = tone;
      setText(line, text);
    }
    window.HubShell?.refreshState();
  }

  function draw(status) {
    const drawInto = (id, drawPart, part) => byId(id) && drawPart(byId(id), part);
    drawInto("summary", drawSummary, status);
    drawInto("checks", drawChecklist, status.checks);
    for (const row of status.system) drawInto("rows-system", drawSystemRow, row);
    for (const tile of status.tiles) drawInto("traffic-tiles", drawTile, tile);
    if (status.trafficNote) setText(byId("traffic-note"), status.trafficNote);
    drawInto("devicelist", drawDevices, status);
    drawInto("banners", drawUpdateBanner, status.update);
    drawStateLines(status.areaState);
    byId("certfirst")?.classList.toggle("hide", status.hubCertificateOk !== false);
  }

  /** Marks the figures as stale and says why; without a detail, takes the marks away. */
  function showOffline(detail) {
    const offline = Boolean(detail);
    const age = `As of ${timeOfDay(lastAnswerAt)} (${Math.round((Date.now() - lastAnswerAt) / 1000)} s ago)`;
    for (const panel of document.querySelectorAll("[data-readings]")) {
      const ageLabel = panel.querySelector("[data-stale]");
      panel.classList.toggle("is-stale", offline);
      ageLabel?.classList.toggle("hide", !offline);
      if (offline) setText(ageLabel, age);
    }
    byId("offline")?.classList.toggle("hide", !offline);
    if (offline) setText(byId("offline-detail"), detail);
  }

  async function poll() {
    const deadline = AbortSignal.timeout(TIMEOUT_MS);
    try {
      const answer = await fetch("/api/status", { cache: "no-store", signal: deadline });
      if (!answer.ok) throw new Error(`HTTP ${answer.status}`);
      const status = await answer.json();
      failures = 0;
      lastAnswerAt = Date.now();
      showOffline(null);
      draw(status);
      setText(byId("updated"), `Updated ${timeOfDay(lastAnswerAt)}; updates every 5 s.`);
    } catch (error) {
      if (++failures >= FAILURES_UNTIL_OFFLINE) {
        const reason = deadline.aborted ? "timed out" : error.message;
        showOffline(`No answer since ${timeOfDay(Date.now() - failures * PERIOD_MS)} (${reason}).`);
      }
    }
    setTimeout(poll, PERIOD_MS);
  }

  setTimeout(poll, PERIOD_MS);
})();
