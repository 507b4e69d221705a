// The docked connection log: keeps the newest entries, and follows them unless it is paused or scrolled up.
const ConnectionLog = (() => {
  const { byId, element, icon, copyText, flasher, showText } = HubDom;

  const MAX_ROWS = 200;
  const HEIGHT = { min: 120, max: 600, initial: 220, step: 20, page: 80 };
  const NEAR_BOTTOM_PIXELS = 24;
  const COPY_NOTICE_MS = 1500;
  const SEVERITY_LABELS = { info: "Info", success: "Success", warning: "Warning", error: "Error" };

  const pane = byId("log");
  const handle = byId("log-resize");
  const scrollBox = byId("log-scroll");
  const rows = byId("events");
  const jumpButton = byId("log-jump");

  const lineOfRow = new WeakMap();
  let dropped = 0;
  let unseen = 0;
  let paused = false;
  let shownLive;

  const isOpen = () => !pane.classList.contains("is-collapsed");
  const isNearBottom = () => scrollBox.scrollHeight - scrollBox.scrollTop - scrollBox.clientHeight < NEAR_BOTTOM_PIXELS;

  function droppedNotice() {
    if (dropped === 0) return "";
    const entries = dropped === 1 ? "entry" : "entries";
    return `${dropped} earlier ${entries} dropped — the log keeps the most recent ${MAX_ROWS}.`;
  }

  function updateCounts() {
    showText(byId("log-truncated"), droppedNotice());
    byId("log-idle").hidden = rows.childElementCount > 0;

    let counts = `${rows.childElementCount} shown · keeps ${MAX_ROWS}`;
    if (dropped > 0) counts += " · oldest dropped";
    if (isHeld()) counts += " · paused";
    byId("log-counts").textContent = counts;
    drawLiveDot();
  }

  // Whether new entries wait instead of showing: then the log is not live, whatever the hub answers.
  const isHeld = () => paused || (isOpen() && !isNearBottom());

  function setUnseen(count) {
    unseen = count;
    jumpButton.hidden = count === 0;
    jumpButton.querySelector("[data-new-count]").textContent = count;
  }

  function goToNewest() {
    scrollBox.scrollTop = scrollBox.scrollHeight;
    setUnseen(0);
  }

  function entryRow({ time, severity: given, message, hint }) {
    const severity = Object.hasOwn(SEVERITY_LABELS, given) ? given : "info";
    const label = SEVERITY_LABELS[severity];
    const row = element("li", { class: "vq-logpane__row", "data-severity": severity },
      element("time", { class: "vq-logpane__ts" }, time),
      element("span", { class: `vq-logpane__sev vq-logpane__sev--${severity}` }, icon(severity), label),
      element("div", { class: "vq-logpane__msg" },
        message,
        hint && element("span", { class: "vq-logpane__todo" }, hint)));
    lineOfRow.set(row, `${time}  ${label}  ${message}${hint ? ` — ${hint}` : ""}`);
    return row;
  }

  function append(entries) {
    if (!entries?.length) return;
    const follow = !paused && isNearBottom();
    rows.append(...entries.map(entryRow));
    for (; rows.childElementCount > MAX_ROWS; dropped++) rows.firstElementChild.remove();
    updateCounts(); // Its notices change the height that is scrolled through.
    if (!isOpen()) return;
    if (follow) goToNewest();
    else setUnseen(unseen + entries.length);
    updateCounts();
  }

  function setLive(live) {
    shownLive = live;
    drawLiveDot();
  }

  function drawLiveDot() {
    if (shownLive === undefined) return;
    const [status, word] = !shownLive ? ["fail", "Offline"] : isHeld() ? ["warn", "Paused"] : ["pass", "Live"];
    const dot = byId("livedot");
    if (dot.classList.contains(status) && dot.textContent === word) return;
    dot.className = `vq-status vq-status--dense ${status}`;
    dot.textContent = word;
  }

  function setOpen(open) {
    pane.classList.toggle("is-collapsed", !open);
    byId("log-toggle").setAttribute("aria-expanded", open);
    for (const part of [byId("log-body"), handle, ...pane.querySelectorAll("[data-log-control]")]) part.hidden = !open;
    if (open && !paused) goToNewest();
    updateCounts();
  }

  function setPaused(pause) {
    paused = pause;
    byId("log-pause").setAttribute("aria-pressed", pause);
    if (!pause) goToNewest();
    updateCounts();
  }

  const showCopyOutcome = flasher(byId("log-copy-label"), COPY_NOTICE_MS);

  async function copyAll() {
    const lines = [droppedNotice(), ...[...rows.children].map((row) => lineOfRow.get(row))].filter(Boolean);
    if (lines.length === 0) return showCopyOutcome("Nothing to copy");
    showCopyOutcome((await copyText(lines.join("\n"))) ? "Copied" : "Copy failed");
  }

  // The page's policy forbids inline styles, so the height is one of the steps that the stylesheet lists.
  const height = () => Number(pane.dataset.h);

  function setHeight(wanted) {
    const pixels = Math.min(HEIGHT.max, Math.max(HEIGHT.min, Math.round(wanted / HEIGHT.step) * HEIGHT.step));
    pane.dataset.h = pixels;
    handle.setAttribute("aria-valuenow", pixels);
    handle.setAttribute("aria-valuetext", `${pixels} pixels`);
  }

  function resizeByKey(event) {
    const wanted = {
      ArrowUp: height() + HEIGHT.step,
      ArrowDown: height() - HEIGHT.step,
      PageUp: height() + HEIGHT.page,
      PageDown: height() - HEIGHT.page,
      Home: HEIGHT.min,
      End: HEIGHT.max,
    }[event.key];
    if (wanted === undefined) return;
    event.preventDefault();
    setHeight(wanted);
  }

  function resizeByDrag(start) {
    if (!isOpen() || start.button !== 0 || start.target.closest("button, #log-counts, #livedot")) return;
    start.preventDefault();
    const grip = start.currentTarget;
    const startHeight = height();
    const drag = new AbortController();
    const finish = () => {
      handle.classList.remove("is-dragging");
      drag.abort();
    };
    handle.classList.add("is-dragging");
    grip.setPointerCapture(start.pointerId);
    const listen = (type, listener) => grip.addEventListener(type, listener, { signal: drag.signal });
    listen("pointermove", (move) => setHeight(startHeight + start.clientY - move.clientY));
    listen("pointerup", finish);
    listen("pointercancel", finish);
  }

  setHeight(HEIGHT.initial);
  handle.addEventListener("keydown", resizeByKey);
  handle.addEventListener("pointerdown", resizeByDrag);
  pane.querySelector(".vq-logpane__bar").addEventListener("pointerdown", resizeByDrag);
  byId("log-toggle").addEventListener("click", () => setOpen(!isOpen()));
  byId("log-pause").addEventListener("click", () => setPaused(!paused));
  byId("log-copy").addEventListener("click", copyAll);
  jumpButton.addEventListener("click", () => {
    setPaused(false);
    scrollBox.focus();
  });
  scrollBox.addEventListener("scroll", () => {
    if (isNearBottom()) setUnseen(0);
    updateCounts();
  });
  updateCounts();

  return {
    append,
    setLive,
    reveal() {
      setOpen(true);
      byId("log-toggle").focus();
    },
  };
})();
