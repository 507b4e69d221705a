/*
 * Turns a HealthModel into the HTML of three page areas. PageAreaFragments is the way in: it
 * builds the status area with its panels, the area for adding a device and the banner, and returns
 * them by name. Markup is made from the inside out: small helpers give finished strings that the
 * next one takes as its content, and escaping happens where plain text enters, not in the
 * wrapping. The device list goes the other way: its large string is handed outward, and each layer
 * is written around it. DeviceRowTexts supplies the device rows without their connection time,
 * which is put in for each page.
 */
#include "hub/portal/page/StatusAreas.h"

#include <algorithm>

#include "common/Html.h"
#include "hub/portal/page/Icons.h"

namespace {

using Html = std::string;

// An attribute is written as name="value" with its value escaped, or as a bare name when it has no value.
struct Attribute {
  // Written as it is, without escaping, so it has to be a plain attribute name. Both members are
  // only views: the text behind them must live until Element returns.
  std::string_view name;
  // Only an absent value gives the bare name, as with data-stale; an empty one is still written
  // with its equals sign and quotes.
  std::optional<std::string_view> value = {};
};

// The content goes in unescaped, so that elements can be nested; text has to come through Text or
// HtmlEscape first. A closing tag is always written, which is why line breaks are put in by hand
// and not made here.
Html Element(std::string_view tag, std::initializer_list<Attribute> attributes, std::string_view content) {
  Html html = "<" + Html(tag);
  for (const Attribute& attribute : attributes) {
    html.append(" ").append(attribute.name);
    if (attribute.value) html += "=\"" + HtmlEscape(*attribute.value) + "\"";
  }
  return html.append(">").append(content).append("</").append(tag).append(">");
}

// An element with a class whose content is text, not markup.
Html Text(std::string_view tag, std::string_view classes, std::string_view text) {
  // Callers hand over raw text. Text that was escaped before would be escaped twice, and the
  // reader would see the entities.
  return Element(tag, {{"class", classes}}, HtmlEscape(text));
}

// A list of thousands of devices runs to megabytes: what holds it is written around it in place, into room kept for
// it and for the panels after it, never by copying it into another text.
constexpr std::string_view kInnerMark = "<!--inner-->";
// 65536 bytes on top of the rows. Without this room the first insert or append around a long list
// would reallocate and copy all of it.
constexpr size_t kRoomAround = 64 << 10;
// The longest text has 19 characters, which leaves 5 over for each row. This is only a
// reservation: a longer text would cost a reallocation, not a wrong page.
constexpr size_t kUptimeRoom = 24;  // "106751d 23h 59m 59s" at the most, and to spare

// `inner` in `shell`, in the place of the mark in it.
Html Around(Html inner, const Html& shell) {
  // The shell must hold the mark, since the result is used without a test. The first mark counts,
  // so nothing ahead of it in the shell may contain another.
  const size_t mark = shell.find(kInnerMark);
  // The insert shifts the inner text within its own buffer and the append then fills the end, so
  // while the reserved room lasts no second large buffer is needed.
  inner.insert(0, shell, 0, mark);
  inner.append(shell, mark + kInnerMark.size());
  return inner;
}

// Joins the pieces in the order of the items, with nothing in between; no items give an empty
// string. The results are taken as markup, so escaping is up to the function passed in.
Html Each(const auto& items, auto toHtml) {
  Html html;
  for (const auto& item : items) html += toHtml(item);
  return html;
}

// The label is markup, so that an icon can stand before the words; the target is escaped as an
// attribute value.
Html LinkButton(std::string_view target, const Html& label) {
  return Element("a", {{"class", "vq-btn vq-btn--secondary vq-btn--compact"}, {"href", target}}, label);
}

// The lead is text and gets escaped here, while the message is markup: a caller has to escape
// whatever variable part it puts there.
Html AlertContent(std::string_view icon, std::string_view lead, const Html& message) {
  const Html body = Text("p", "vq-alert__lead", lead) + Element("p", {{"class", "vq-alert__text"}}, message);
  return Icon(icon, "vq-alert__icon") + Element("div", {{"class", "vq-alert__body"}}, body);
}

// The panel's aria-labelledby must name the same titleId, or the panel loses its accessible name.
// The title goes in unescaped, which suits the literals passed here.
Html PanelHead(std::string_view titleId, std::string_view title, const Html& aside) {
  return Element("div", {{"class", "vq-shell__panel-head"}},
                 Element("h2", {{"class", "vq-shell__panel-title"}, {"id", titleId}}, title) + aside);
}

// A panel of figures, which the script marks as stale when the hub stops answering.
Html ReadingsPanel(std::string_view titleId, std::string_view title, const Html& content) {
  // Empty and hidden at first: the figures are fresh when the page is built.
  const Html age = Element("span", {{"class", "vq-shell__panel-age hide"}, {"data-stale"}}, "");
  return Element("section", {{"class", "vq-shell__panel"}, {"data-readings"}, {"aria-labelledby", titleId}},
                 PanelHead(titleId, title, age) + content) +
         "\n";
}

// Part of every status area, hidden, because a hub that has stopped answering could no longer
// deliver it.
Html OfflineAlert() {
  const Html message =
      Element("span", {{"id", "offline-detail"}}, "") +
      " The figures below are from the last answer; this page keeps trying. If the hub stopped, start it again.";
  return Element("div", {{"class", "vq-alert vq-alert--error hub-alert hide"}, {"role", "alert"}, {"id", "offline"}},
                 AlertContent("x-circle", "The hub is not responding.", message)) +
         "\n";
}

// The result is a view into one of the arguments, so the string passed in must outlive its use.
std::string_view OrElse(const std::string& text, std::string_view fallback) { return text.empty() ? fallback : text; }

Html Cell(const Html& content) { return "<td>" + content + "</td>"; }

// The duration is taken as markup and not escaped: MakeDeviceRow passes a mark here that it has to
// find again unchanged. The cells must keep the order of kColumns in DeviceList.
Html DeviceRow(const ScPeerInfo& device, const Html& duration) {
  Html status = device.accepted ? StatusPill("pass", "Connected") : StatusPill("warn", "TLS only");
  // What LeftOutText gives is added under the pill in the same cell; when it is empty, the line
  // break is left out too.
  if (const std::string leftOut = LeftOutText(device); !leftOut.empty())
    status += "<br>" + Text("span", "muted", leftOut);
  Html cells = Cell(status);
  cells += Text("td", "mono", device.address);
  cells += Text("td", "mono", OrElse(device.vmac, "-"));
  cells += Text("td", "mono", OrElse(device.uuid, "waiting for its Connect-Request"));
  cells += Cell(Element("span", {{"data-cell", "duration"}}, duration) + "<br>" +
                Text("span", "muted", "since " + ConnectedSinceText(device)));
  cells += Cell(HtmlEscape(OrElse(device.certificateSubject, "-")));
  // The address is also the row's key in data-peer, by which a script can find the row of a
  // device.
  return Element("tr", {{"data-peer", device.address}}, cells);
}

// Every text from the device is escaped, so none holds the mark.
DeviceRowHtml MakeDeviceRow(const ScPeerInfo& device) {
  constexpr std::string_view kDurationMark = "<!--duration-->";
  const Html row = DeviceRow(device, Html(kDurationMark));
  const size_t mark = row.find(kDurationMark);
  // The head ends just inside the duration's span and the tail begins with that span's closing
  // tag, so a plain duration can be set between them without rebuilding the row.
  return {row.substr(0, mark), row.substr(mark + kDurationMark.size())};
}

// Without devices this is a hint with the address to dial, otherwise the scrollable table. Either
// result can go into Around, but only the table comes with reserved room.
Html DeviceList(const HubSnapshot& hub, DeviceRowTexts& texts) {
  if (hub.devices->empty()) {
    return Element("p", {{"class", "muted"}}, "None. Devices dial " + Text("span", "mono", hub.hubUri) + ".");
  }
  constexpr const char* kColumns[] = {"Status", "Address", "VMAC", "Device UUID", "Connected", "Certificate subject"};
  const Html headings = Each(kColumns, [](const char* title) { return Element("th", {{"scope", "col"}}, title); });
  // The loop below pairs these rows with the devices by index, so they have to be in the same
  // order and equally many.
  const std::vector<const DeviceRowHtml*>& made = texts.Of(hub.devices);
  // Two rows with heads of 300 bytes and tails of 200 give 65536 + 2 * (300 + 200 + 24) = 66584
  // bytes.
  size_t size = kRoomAround;
  for (const DeviceRowHtml* row : made) size += row->head.size() + row->tail.size() + kUptimeRoom;
  Html rows;
  rows.reserve(size);
  for (size_t index = 0; index < made.size(); ++index) {
    // Only the duration is worked out anew, from the snapshot's own time, so all rows of a page
    // are measured against the same moment.
    rows.append(made[index]->head).append(ConnectedForText((*hub.devices)[index], hub.now)).append(made[index]->tail);
  }
  // The mark stands where the rows belong. Element leaves content unescaped, so it comes through
  // whole for Around.
  const Html table = Element("table", {{"class", "vq-table hub-devices"}},
                             "<thead><tr>" + headings + "</tr></thead><tbody>" + Html(kInnerMark) + "</tbody>");
  return Around(
      std::move(rows),
      Element(
          "div",
          {{"class", "vq-table__scroll"}, {"tabindex", "0"}, {"role", "region"}, {"aria-labelledby", "devices-title"}},
          table));
}

Html DevicesAreaHtml(const HubSnapshot& hub, DeviceRowTexts& devices) {
  const Html head =
      PanelHead("devices-title", "Connected devices", LinkButton("#devices", Icon("plug") + "Add a device"));
  // The second layer around the list, with a mark of its own; the one in the table has been
  // replaced by the time DeviceList returns.
  const Html list = Element("div", {{"id", "devicelist"}, {"data-hub-uri", hub.hubUri}}, kInnerMark);
  return Around(
      DeviceList(hub, devices),
      Element("section", {{"class", "vq-shell__panel"}, {"aria-labelledby", "devices-title"}}, head + list) + "\n");
}

// A row without a pill shows its value alone: its note is left out, even when there is one.
Html StatusRowHtml(const StatusRow& row) {
  Html value = HtmlEscape(row.value);
  if (!row.pill.empty()) {
    value = StatusPill(row.pill, value);
    if (!row.note.empty()) value += " " + Text("span", "muted", row.note);
  }
  return Element("div", {{"class", "vq-kv__row"}, {"data-row", row.key}},
                 Text("span", "vq-kv__label", row.label) + Element("span", {{"class", "vq-kv__value"}}, value));
}

Html SystemPanel(const HealthModel& model) {
  return ReadingsPanel("system-title", "System health",
                       Element("div", {{"class", "vq-kv"}, {"id", "rows-system"}}, Each(model.system, StatusRowHtml)));
}

// A tile uses the same type as a status row, but reads it differently: the note names the icon,
// and any pill at all, whichever it is, gives the warning look.
Html StatusTileHtml(const StatusRow& tile) {
  const char* classes = tile.pill.empty() ? "vq-stattile" : "vq-stattile vq-stattile--warning";
  return Element("div", {{"class", classes}, {"data-tile", tile.key}},
                 Icon(tile.note, "vq-stattile__icon") + Text("code", "vq-stattile__value", tile.value) +
                     Text("span", "vq-stattile__label", tile.label));
}

Html TrafficPanel(const HealthModel& model) {
  const Html tiles =
      Element("div", {{"class", "hub-tiles"}, {"id", "traffic-tiles"}}, Each(model.tiles, StatusTileHtml));
  const Html note =
      Element("p", {{"class", "hub-tiles__note muted"}, {"id", "traffic-note"}}, HtmlEscape(model.trafficNote));
  return ReadingsPanel("traffic-title", "Traffic", tiles + note);
}

// Why the counts add up to fewer than the rows: these are counted under the failure they follow from.
std::string FollowingText(uint32_t following, const std::vector<std::string>& causes) {
  std::string text =
      std::to_string(following) + (following == 1 ? " more row follows from " : " more rows follow from ");
  // The causes "A", "B" and "C" with a count of 3 give: 3 more rows follow from "A", "B" and "C".
  // The first name gets no separator, the last one "and", those between a comma. The names are
  // still unescaped here; the caller does that through Text.
  for (size_t index = 0; index < causes.size(); ++index) {
    text += (index == 0 ? "\"" : index + 1 == causes.size() ? " and \"" : ", \"") + causes[index] + "\"";
  }
  return text;
}

// The number passed is shown even when it is 0, the others only above 0: 9 passed, 1 warning and
// no failure give two pills.
Html ChecklistSummaryHtml(const HealthModel& model) {
  Html pills = StatusPill("pass", std::to_string(model.passCount) + " passed");
  if (model.warnCount > 0) {
    pills += StatusPill("warn", std::to_string(model.warnCount) + (model.warnCount == 1 ? " warning" : " warnings"));
  }
  if (model.failCount > 0) pills += StatusPill("fail", std::to_string(model.failCount) + " failed");
  if (model.followingCount > 0)
    pills += Text("span", "muted", FollowingText(model.followingCount, model.followedNames));
  return pills;
}

// "Follows from "<name>".", for an item that fails or warns because another one failed; the headline counts it there.
std::string CauseText(const std::vector<CheckItem>& checks, const CheckItem& item) {
  if (item.followsFrom.empty()) return {};
  // followsFrom holds an id, while the reader knows the item by its name. When no item has that
  // id, the id itself is shown.
  const auto cause = std::ranges::find(checks, item.followsFrom, &CheckItem::id);
  return "Follows from \"" + (cause == checks.end() ? item.followsFrom : cause->name) + "\".";
}

// The cause is plain text, empty when there is none, and is escaped here like the item's other
// texts.
Html CheckRowHtml(const CheckItem& item, const std::string& cause) {
  const char* state = CheckStateName(item.state);
  Html finding = Text("span", "vq-kv__check-name", item.name) + " " + Text("span", "vq-kv__check-detail", item.detail);
  if (!cause.empty()) finding += " " + Text("span", "vq-kv__check-cause", cause);
  if (!item.fix.empty()) finding += Text("span", "vq-kv__check-todo", item.fix);

  Html content = Element("span", {{"class", "vq-kv__state"}}, StatusPill(state, CheckStateWord(item.state)));
  content += Element("span", {{"class", "vq-kv__check"}}, finding);
  // The link's words are used only when there is a link to go with them.
  if (!item.fixLink.empty()) {
    content += Element("a", {{"class", "vq-kv__fix"}, {"href", item.fixLink}}, HtmlEscape(item.fixLinkText));
  }
  return Element("li", {{"class", "vq-kv__row vq-kv__row--check"}, {"data-check", item.id}, {"data-status", state}},
                 content);
}

Html ChecklistPanel(const HealthModel& model) {
  // With aria-live set to polite, a screen reader announces changed counts without interrupting
  // what it is reading.
  const Html summary = Element("span", {{"class", "vq-kv__summary"}, {"id", "summary"}, {"aria-live", "polite"}},
                               ChecklistSummaryHtml(model));
  const Html checks =
      Element("ul", {{"class", "vq-kv"}, {"id", "checks"}}, Each(model.checks, [&model](const CheckItem& item) {
                // The whole list is needed for each row, as the cause may stand anywhere in it.
                return CheckRowHtml(item, CauseText(model.checks, item));
              }));
  return Element("section", {{"class", "vq-shell__panel"}, {"id", "checklist"}, {"aria-labelledby", "checklist-title"}},
                 PanelHead("checklist-title", "Health checklist", summary) + checks) +
         "\n";
}

Html StatusAreaHtml(const HealthModel& model, DeviceRowTexts& devices) {
  // The state line and the offline alert go ahead of the devices panel; nothing follows the mark,
  // since the other panels are appended next.
  Html html = Around(DevicesAreaHtml(model.hub, devices),
                     AreaStateHtml(model.statusArea.tone, model.statusArea.text) + OfflineAlert() + Html(kInnerMark));
  // These go behind the device list, into the room reserved there, so a long list is not copied
  // again.
  html += SystemPanel(model);
  html += TrafficPanel(model);
  html += ChecklistPanel(model);
  html += Element("p", {{"class", "hub-meta muted"}, {"id", "updated"}}, "Updates every 5 s.") + "\n";
  return html;
}

Html AddDeviceAreaHtml(const HealthModel& model) {
  // The alert is in the markup either way; a certificate in order only adds the class that hides
  // it.
  const std::string classes = Html("vq-alert vq-alert--warning hub-alert") + (model.hubCertificateOk ? " hide" : "");
  // Shown as well for a certificate that needs no new one: a CA missing from the folder, or a key it may not read.
  const Html message = "Devices can't connect until the hub's certificate passes its checks. " +
                       Element("a", {{"href", "#certificate"}}, "Go to Hub certificate") +
                       " to request and install one, or, where one is installed, to see in step 1 what mends it.";
  return AreaStateHtml(model.devicesArea.tone, model.devicesArea.text) +
         Element("div", {{"class", classes}, {"role", "status"}, {"id", "certfirst"}},
                 AlertContent("alert-triangle", "Set up the hub's certificate first.", message)) +
         "\n";
}

// Message and action are markup, so callers escape what they put in; id and tone end up in
// attributes, which Element escapes.
Html ContextBannerHtml(std::string_view id, const std::string& tone, std::string_view icon, const Html& message,
                       const Html& action) {
  const Html content = Icon(icon, "vq-ctxbanner__icon") +
                       Element("div", {{"class", "vq-ctxbanner__msg"}}, "<span>" + message + "</span>") +
                       Element("div", {{"class", "vq-ctxbanner__action"}}, action);
  return Element("div", {{"class", "vq-ctxbanner vq-ctxbanner--" + tone}, {"role", "status"}, {"id", id}}, content) +
         "\n";
}

// The script adds the banner for a newer version, but only while there is no other.
Html StatusBannerHtml(const HubSnapshot& hub) {
  // The area is then empty, but its name is still in the map.
  if (!hub.keyLogOn) return {};
  const Html message = "<strong>TLS key log is on:</strong> anyone with " + Text("span", "mono", hub.keyLogPath) +
                       " and a packet capture can read this hub's traffic. Restart the hub without --sc-keylog-file, "
                       "then delete the file.";
  return ContextBannerHtml("keylog-on", "warning", "alert-triangle", message,
                           LinkButton("#checklist", "Show the checks"));
}

}  // namespace

// The rows may serve later pages, so their maker has to leave out whatever changes from page to
// page.
DeviceRowTexts::DeviceRowTexts() : DeviceTexts(MakeDeviceRow) {}

// For a single page: the rows are made anew and dropped on return, which the fragments outlast
// because they own their text.
std::map<std::string, std::string> PageAreaFragments(const HealthModel& model) {
  DeviceRowTexts devices;
  return PageAreaFragments(model, devices);
}

std::map<std::string, std::string> PageAreaFragments(const HealthModel& model, DeviceRowTexts& devices) {
  std::map<std::string, std::string> fragments;
  // The finished string is moved into the map, so the device list isn't copied at this last step
  // either.
  fragments.emplace("status", StatusAreaHtml(model, devices));
  fragments.emplace("devices", AddDeviceAreaHtml(model));
  fragments.emplace("banner", StatusBannerHtml(model.hub));
  return fragments;
}
