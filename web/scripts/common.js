// What the page's four scripts share. The build puts this file in front of each, so that none needs another to load.
// Values reach the page only as text nodes and attribute values, never as markup.
"use strict";

window.HubDom ??= {
  byId: (id) => document.getElementById(id),

  /** A new element. Strings among the children become text; attributes and children that are empty are left out. */
  element(tag, attributes = {}, ...children) {
    const node = document.createElement(tag);
    for (const [name, value] of Object.entries(attributes)) {
      if (value !== undefined) node.setAttribute(name, value);
    }
    node.append(...children.flat().filter(Boolean));
    return node;
  },

  /** A copy of an icon of the page's icon template, or null. */
  icon(name, ...classes) {
    const holders = [...(document.getElementById("vq-icons")?.content.children ?? [])];
    const svg = holders.find((holder) => holder.dataset.icon === name)?.querySelector("svg");
    if (!svg) return null;
    const copy = document.importNode(svg, true);
    copy.classList.add(...classes);
    return copy;
  },

  /** The tone in which a check's state is drawn. */
  toneOf: (state) => ({ pass: "success", warn: "warning", fail: "error" })[state] ?? "info",

  statusIcon: (state) => HubDom.icon(state, "vq-status__icon", `vq-status--${HubDom.toneOf(state)}`),

  /** A row of a checklist, as the hub writes it (StatusAreas.cpp). */
  checkRow({ attributes, state, name, detail, cause, todo, link }) {
    const { element } = HubDom;
    return element("li", { class: "vq-kv__row vq-kv__row--check", ...attributes },
      element("span", { class: "vq-kv__state" }, state),
      element("span", { class: "vq-kv__check" },
        element("span", { class: "vq-kv__check-name" }, name),
        " ",
        element("span", { class: "vq-kv__check-detail" }, detail),
        cause && [" ", element("span", { class: "vq-kv__check-cause" }, cause)],
        todo && element("span", { class: "vq-kv__check-todo" }, todo)),
      link);
  },

  /** Leaves the same text alone, so that a selection in it stays and a live region does not speak again. */
  setText(node, text) {
    if (node && node.textContent !== text) node.textContent = text;
  },

  /** Shows the text, or hides the element when there is none. */
  showText(node, text) {
    node.textContent = text ?? "";
    node.hidden = !text;
  },

  isWebUrl: (url) => /^https?:\/\//i.test(url ?? ""),

  /** Whether the text reached the clipboard. A page that came over plain HTTP from another computer has none. */
  async copyText(text) {
    try {
      await navigator.clipboard.writeText(text);
      return true;
    } catch {
      return false;
    }
  },

  /** Gives a function that shows a word in the label for a while, and then the text that the label has now. */
  flasher(label, milliseconds) {
    const restingText = label.textContent;
    let timer;
    return (word) => {
      label.textContent = word;
      clearTimeout(timer);
      timer = setTimeout(() => (label.textContent = restingText), milliseconds);
    };
  },
};
