// The page's frame: areas, dialogs, disclosures and the keyboard. HubShell is what the other scripts may ask of it.
window.HubShell = (() => {
  const { byId, setText } = HubDom;

  // Areas

  const AREAS = ["status", "devices", "certificate", "inspect", "endpoints", "about"];
  const AREA_OF_PATH = new Map([["/setup", "certificate"], ["/about", "about"]]);
  const OLDER_FRAGMENTS = new Map([
    ["hub", { area: "certificate", sub: "hub" }],
    ["request", { area: "certificate", sub: "request" }],
    ["import", { area: "certificate", sub: "import" }],
    ["test", { area: "devices", sub: "" }],
    ["report", { area: "about", sub: "", show: "reportrow" }],
    ["feedback", { area: "about", sub: "", show: "feedbackrow" }],
    ["updates", { area: "about", sub: "", show: "updates" }],
    ["checklist", { area: "status", sub: "", show: "checklist" }],
  ]);

  let currentRoute = null;

  const sectionOf = (area) => document.querySelector(`[data-area="${area}"]`);
  const defaultRoute = () => ({ area: AREA_OF_PATH.get(location.pathname.replace(/\/+$/, "")) ?? "status", sub: "" });

  /** Undefined for a fragment that is no route, such as the skip link's. */
  function parseFragment(fragment) {
    let text;
    try {
      text = decodeURIComponent(fragment.replace(/^#/, ""));
    } catch {
      return undefined;
    }
    if (text === "") return defaultRoute();
    const [head, ...rest] = text.split("/");
    return AREAS.includes(head) ? { area: head, sub: rest.join("/") } : OLDER_FRAGMENTS.get(head);
  }

  function showArea(section) {
    for (const other of document.querySelectorAll("[data-area]")) other.hidden = other !== section;
    for (const destination of document.querySelectorAll("[data-dest]")) {
      const active = destination.dataset.dest === section.dataset.area;
      destination.classList.toggle("is-active", active);
      if (active) destination.setAttribute("aria-current", "page");
      else destination.removeAttribute("aria-current");
    }
    setText(byId("area-h1"), section.dataset.h1);
    setText(byId("area-sub"), section.dataset.sub);
    document.title = `${section.dataset.h1} · Vornholt BACnet SC Hub`;
  }

  function refreshState() {
    const source = sectionOf(currentRoute?.area)?.querySelector("[data-area-state]");
    byId("area-state").hidden = !source?.textContent;
    if (!source?.textContent) return;
    byId("area-state").dataset.tone = source.dataset.tone || "idle";
    setText(byId("area-state-text"), source.textContent);
  }

  function bringIntoView(target) {
    const header = target?.querySelector(".vq-disclosure__header");
    if (header) setExpanded(header, true);
    target?.scrollIntoView({ block: "start" });
  }

  function goTo(route, { initial = false } = {}) {
    const section = route && sectionOf(route.area);
    if (!section) return;
    const areaChanged = route.area !== currentRoute?.area;
    const cameFromRail = document.activeElement?.closest(".vq-rail");
    currentRoute = route;

    showArea(section);
    refreshState();
    document.dispatchEvent(new CustomEvent("hub:route", { detail: { area: route.area, sub: route.sub } }));
    if (areaChanged) byId("hub-main").scrollTop = 0;
    if (route.show) bringIntoView(byId(route.show));
    if (!initial && areaChanged && cameFromRail) byId("hub-main").focus({ preventScroll: true });
  }

  // Dialogs and disclosures

  /** The open dialog: { scrim, opener, busy }. */
  let modal = null;

  function focusablesIn(container) {
    const candidates = container.querySelectorAll("button, a[href], input, textarea, select, summary, [tabindex]");
    return [...candidates].filter((node) => node.tabIndex !== -1 && !node.disabled && node.getClientRects().length > 0);
  }

  function closeModal() {
    if (!modal || modal.busy) return;
    const { scrim, opener } = modal;
    modal = null;
    scrim.hidden = true;
    document.documentElement.classList.remove("hub-modal-open");
    opener?.focus();
  }

  function setModalBusy(busy) {
    if (modal) modal.busy = busy;
  }

  function openModal(id, focusTarget, opener) {
    setModalBusy(false);
    closeModal();
    modal = { scrim: byId(id), opener: opener ?? document.activeElement, busy: false };
    modal.scrim.hidden = false;
    document.documentElement.classList.add("hub-modal-open");
    (focusTarget ?? focusablesIn(modal.scrim)[0])?.focus();
  }

  function keepFocusInModal(event) {
    const stops = focusablesIn(modal.scrim);
    if (event.shiftKey) stops.reverse();
    const staysInside = stops.includes(document.activeElement) && document.activeElement !== stops.at(-1);
    if (staysInside) return;
    event.preventDefault();
    stops[0]?.focus();
  }

  function setExpanded(header, expanded) {
    header.setAttribute("aria-expanded", expanded);
    byId(header.getAttribute("aria-controls")).hidden = !expanded;
  }

  // Keyboard and pointer

  const isTyping = (target) => target.isContentEditable || target.matches?.("input, textarea, select");

  /** What a key does, if anything. */
  function shortcutFor(event) {
    if (modal) return event.key === "Escape" ? closeModal : null;
    if (event.key === "F1") return () => window.open("/manual.pdf", "_blank", "noopener");
    if (isTyping(event.target) || event.ctrlKey || event.metaKey) return null;
    if (event.key === "?" && !event.altKey) return () => openModal("shortcutsdlg", byId("shortcuts-close"));
    // By the key's place, since with Alt held some layouts type another character.
    const digit = event.altKey && /^Digit([1-5])$/.exec(event.code)?.[1];
    return digit ? () => (location.hash = AREAS[digit - 1]) : null;
  }

  document.addEventListener("keydown", (event) => {
    if (modal && event.key === "Tab") return keepFocusInModal(event);
    const shortcut = shortcutFor(event);
    if (!shortcut) return;
    event.preventDefault();
    shortcut();
  });

  function onClick(selector, act) {
    document.addEventListener("click", (event) => {
      const target = event.target.closest(selector);
      if (target) act(target, event);
    });
  }

  onClick("[data-go]", (target, event) => {
    event.preventDefault();
    location.hash = target.dataset.go;
  });
  onClick("[data-open-log]", ConnectionLog.reveal);
  onClick("#versionbtn", () => (location.hash = "about"));
  onClick("#shortcuts-close", closeModal);
  onClick(".vq-dialog-scrim", (scrim, event) => event.target === scrim && closeModal());
  onClick(".vq-disclosure__header", (header) => setExpanded(header, header.getAttribute("aria-expanded") !== "true"));

  window.addEventListener("hashchange", () => goTo(parseFragment(location.hash)));
  goTo(parseFragment(location.hash) ?? defaultRoute(), { initial: true });

  return {
    refreshState,
    openModal,
    closeModal,
    setModalBusy,
    logAppend: ConnectionLog.append,
    setLive: ConnectionLog.setLive,
    current: () => currentRoute,
  };
})();
