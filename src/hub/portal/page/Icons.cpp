/*
 * Builds the svg icons and status pills that are written straight into the page's HTML. The shapes
 * come from a constant table and are looked up by name, and one svg frame is put round them. A
 * state is first turned into a tone and an icon name, so that the colour and the shape of a pill
 * follow from the same choice. Nothing here escapes its input: names, classes and words must be
 * fit for HTML when they arrive.
 */
#include "hub/portal/page/Icons.h"

#include <algorithm>

namespace {

// One icon: the name callers ask for, and the elements that go inside the svg frame. Long shapes
// are split over several literals, which are joined with nothing between them, so a space needed
// at a split must stand inside one of the parts. A shape may carry a class of its own, as the two
// thumbs do, so that a style can reach that one path.
struct IconShapes {
  std::string_view name;
  std::string_view shapes;
};

// From the Lucide icon set (web/licences/Lucide.txt): lines on a 24 by 24 grid.
constexpr IconShapes kIconTable[] = {
    {"activity",
     R"(<path d="M22 12h-2.48a2 2 0 0 0-1.93 1.46l-2.35 8.36a.25.25 0 0 1-.48 0L9.24 2.18a.25.25 0 0 0-.48 )"
     R"(0l-2.35 8.36A2 2 0 0 1 4.49 12H2"/>)"},
    {"alert-triangle",
     R"(<path d="m21.73 18-8-14a2 2 0 0 0-3.48 0l-8 14A2 2 0 0 0 4 21h16a2 2 0 0 0 1.73-3"/><path d="M12 9v4"/>)"
     R"(<path d="M12 17h.01"/>)"},
    {"arrow-down", R"(<path d="M12 5v14"/><path d="m19 12-7 7-7-7"/>)"},
    {"arrow-right", R"(<path d="M5 12h14"/><path d="m12 5 7 7-7 7"/>)"},
    {"arrow-up", R"(<path d="m5 12 7-7 7 7"/><path d="M12 19V5"/>)"},
    {"ban", R"(<circle cx="12" cy="12" r="10"/><path d="M4.929 4.929 19.07 19.071"/>)"},
    {"check", R"(<path d="M20 6 9 17l-5-5"/>)"},
    {"check-circle", R"(<circle cx="12" cy="12" r="10"/><path d="m16 9-5.5 5.5L8 12"/>)"},
    {"chevron-down", R"(<path d="m6 9 6 6 6-6"/>)"},
    {"copy", R"(<rect width="14" height="14" x="8" y="8" rx="2" ry="2"/>)"
             R"(<path d="M4 16c-1.1 0-2-.9-2-2V4c0-1.1.9-2 2-2h10c1.1 0 2 .9 2 2"/>)"},
    {"download",
     R"(<path d="M12 15V3"/><path d="M21 15v4a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2v-4"/><path d="m7 10 5 5 5-5"/>)"},
    {"external-link", R"(<path d="M15 3h6v6"/><path d="M10 14 21 3"/>)"
                      R"(<path d="M18 13v6a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2V8a2 2 0 0 1 2-2h6"/>)"},
    {"file-search",
     R"(<path d="M6 22a2 2 0 0 1-2-2V4a2 2 0 0 1 2-2h8a2.4 2.4 0 0 1 1.704.706l3.588 3.588A2.4 2.4 0 0 1 20 )"
     R"(8v12a2 2 0 0 1-2 2z"/><path d="M14 2v5a1 1 0 0 0 1 1h5"/><circle cx="11.5" cy="14.5" r="2.5"/>)"
     R"(<path d="M13.3 16.3 15 18"/>)"},
    {"file-text",
     R"(<path d="M6 22a2 2 0 0 1-2-2V4a2 2 0 0 1 2-2h8a2.4 2.4 0 0 1 1.704.706l3.588 3.588A2.4 2.4 0 0 1 20 )"
     R"(8v12a2 2 0 0 1-2 2z"/><path d="M14 2v5a1 1 0 0 0 1 1h5"/><path d="M10 9H8"/><path d="M16 13H8"/>)"
     R"(<path d="M16 17H8"/>)"},
    {"gauge", R"(<path d="m12 14 4-4"/><path d="M3.34 19a10 10 0 1 1 17.32 0"/>)"},
    {"help-circle",
     R"(<circle cx="12" cy="12" r="10"/><path d="M9 9.5a3 2.5 0 0 1 6 0c0 2-2 2-3 3.5"/><path d="M12 17h.01"/>)"},
    {"home",
     R"(<path d="M15 21v-8a1 1 0 0 0-1-1h-4a1 1 0 0 0-1 1v8"/>)"
     R"(<path d="M3 10a2 2 0 0 1 .709-1.528l7-6a2 2 0 0 1 2.582 0l7 6A2 2 0 0 1 21 10v9a2 2 0 0 1-2 2H5a2 2 0 0 )"
     R"(1-2-2z"/>)"},
    {"info", R"(<circle cx="12" cy="12" r="10"/><path d="M12 16v-4"/><path d="M12 8h.01"/>)"},
    {"keyboard", R"(<path d="M10 8h.01"/><path d="M12 12h.01"/><path d="M14 8h.01"/><path d="M16 12h.01"/>)"
                 R"(<path d="M18 8h.01"/><path d="M6 8h.01"/><path d="M7 16h10"/><path d="M8 12h.01"/>)"
                 R"(<rect width="20" height="16" x="2" y="4" rx="2"/>)"},
    {"life-buoy",
     R"(<circle cx="12" cy="12" r="10"/><path d="m4.93 4.93 4.24 4.24"/><path d="m14.83 9.17 4.24-4.24"/>)"
     R"(<path d="m14.83 14.83 4.24 4.24"/><path d="m9.17 14.83-4.24 4.24"/><circle cx="12" cy="12" r="4"/>)"},
    {"mail", R"(<path d="m22 7-8.991 5.727a2 2 0 0 1-2.009 0L2 7"/><rect x="2" y="4" width="20" height="16" rx="2"/>)"},
    {"message-square",
     R"(<path d="M22 17a2 2 0 0 1-2 2H6.828a2 2 0 0 0-1.414.586l-2.202 2.202A.71.71 0 0 1 2 21.286V5a2 2 0 0 1 )"
     R"(2-2h16a2 2 0 0 1 2 2z"/>)"},
    {"phone",
     R"(<path d="M13.832 16.568a1 1 0 0 0 1.213-.303l.355-.465A2 2 0 0 1 17 15h3a2 2 0 0 1 2 2v3a2 2 0 0 1-2 )"
     R"(2A18 18 0 0 1 2 4a2 2 0 0 1 2-2h3a2 2 0 0 1 2 2v3a2 2 0 0 1-.8 1.6l-.468.351a1 1 0 0 0-.292 1.233 14 14 )"
     R"(0 0 0 6.392 6.384"/>)"},
    {"plug", R"(<path d="M12 22v-5"/><path d="M15 8V2"/>)"
             R"(<path d="M17 8a1 1 0 0 1 1 1v4a4 4 0 0 1-4 4h-4a4 4 0 0 1-4-4V9a1 1 0 0 1 1-1z"/><path d="M9 8V2"/>)"},
    {"refresh", R"(<path d="M3 12a9 9 0 0 1 9-9 9.75 9.75 0 0 1 6.74 2.74L21 8"/><path d="M21 3v5h-5"/>)"
                R"(<path d="M21 12a9 9 0 0 1-9 9 9.75 9.75 0 0 1-6.74-2.74L3 16"/><path d="M8 16H3v5"/>)"},
    {"send",
     R"(<path d="M10.03 15.76a3 3 0 0 0-1.8-1.8l-5.71-2.08a1 1 0 0 1 .1-1.8l17-7a1 1 0 0 1 1.3 1.3l-7 17a1 1 0 )"
     R"(0 1-1.86-.04z"/><path d="M20.7 3.3 9.34 14.66"/>)"},
    {"server", R"(<rect width="20" height="8" x="2" y="2" rx="2" ry="2"/>)"
               R"(<rect width="20" height="8" x="2" y="14" rx="2" ry="2"/><line x1="6" x2="6.01" y1="6" y2="6"/>)"
               R"(<line x1="6" x2="6.01" y1="18" y2="18"/>)"},
    {"shield-check",
     R"(<path d="M20 13c0 5-3.5 7.5-7.66 8.95a1 1 0 0 1-.67-.01C7.5 20.5 4 18 4 13V6a1 1 0 0 1 1-1c2 0 4.5-1.2 )"
     R"(6.24-2.72a1.17 1.17 0 0 1 1.52 0C14.51 3.81 17 5 19 5a1 1 0 0 1 1 1z"/><path d="m9 12 2 2 4-4"/>)"},
    {"sliders", R"(<path d="M10 5H3"/><path d="M12 19H3"/><path d="M14 3v4"/><path d="M16 17v4"/><path d="M21 12h-9"/>)"
                R"(<path d="M21 19h-5"/><path d="M21 5h-7"/><path d="M8 10v4"/><path d="M8 12H3"/>)"},
    {"thumbs-down",
     R"(<path class="vq-feedback__thumb" d="M9 18.12 10 14H4.17a2 2 0 0 1-1.92-2.56l2.33-8A2 2 0 0 1 6.5 2H20a2 )"
     R"(2 0 0 1 2 2v8a2 2 0 0 1-2 2h-2.76a2 2 0 0 0-1.79 1.11L12 22a3.13 3.13 0 0 1-3-3.88"/>)"
     R"(<path d="M17 14V2"/>)"},
    {"thumbs-up",
     R"(<path class="vq-feedback__thumb" d="M15 5.88 14 10h5.83a2 2 0 0 1 1.92 2.56l-2.33 8A2 2 0 0 1 17.5 )"
     R"(22H4a2 2 0 0 1-2-2v-8a2 2 0 0 1 2-2h2.76a2 2 0 0 0 1.79-1.11L12 2a3.13 3.13 0 0 1 3 3.88"/>)"
     R"(<path d="M7 10v12"/>)"},
    {"unplug", R"(<path d="m19 5 3-3"/><path d="m2 22 3-3"/>)"
               R"(<path d="M6.3 20.3a2.4 2.4 0 0 0 3.4 0L12 18l-6-6-2.3 2.3a2.4 2.4 0 0 0 0 3.4Z"/>)"
               R"(<path d="M7.5 13.5 10 11"/><path d="M10.5 16.5 13 14"/>)"
               R"(<path d="m12 6 6 6 2.3-2.3a2.4 2.4 0 0 0 0-3.4l-2.6-2.6a2.4 2.4 0 0 0-3.4 0Z"/>)"},
    {"upload", R"(<path d="M12 3v12"/><path d="m17 8-5-5-5 5"/><path d="M21 15v4a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2v-4"/>)"},
    {"wrench",
     R"(<path d="M14.7 6.3a1 1 0 0 0 0 1.4l1.6 1.6a1 1 0 0 0 1.4 0l3.106-3.105c.32-.322.863-.22.983.218a6 6 0 0 )"
     R"(1-8.259 7.057l-7.91 7.91a1 1 0 0 1-2.999-3l7.91-7.91a6 6 0 0 1 7.057-8.259c.438.12.54.662.219.984z"/>)"},
    {"x-circle", R"(<circle cx="12" cy="12" r="10"/><path d="m15 9-6 6"/><path d="m9 9 6 6"/>)"},
};

// The tone ends the class name "vq-status--", so it needs a matching style. The icon must be a
// name from the table above, or the pill is left without one.
struct StateLook {
  std::string_view tone;
  std::string_view icon;
};

// The comparison is exact: "Pass" or an empty state is not recognised and gets the look for
// information. The literals live as long as the program, so the views returned stay valid.
StateLook LookOf(std::string_view state) {
  if (state == "pass") return {"success", "check-circle"};
  if (state == "warn") return {"warning", "alert-triangle"};
  if (state == "fail") return {"error", "x-circle"};
  return {"info", "info"};
}

}  // namespace

// Extra classes follow the fixed one: for "check" and "large" the element gets class="vq-icon
// large". They are written into the attribute as they are, so they must hold no quotation mark.
std::string Icon(std::string_view name, std::string_view extraClasses) {
  // Searches the table from the top, so its order does not matter, but of two entries with the
  // same name only the first would be found.
  const auto* icon = std::ranges::find(kIconTable, name, &IconShapes::name);
  // An unknown name leaves no trace in the page, neither an empty svg nor an error, so a misspelt
  // name shows only as a missing icon.
  if (icon == std::end(kIconTable)) return {};

  // The class attribute stays open here, so that the extra classes can be added before the next
  // literal closes it.
  std::string svg = R"(<svg class="vq-icon)";
  if (!extraClasses.empty()) svg.append(" ").append(extraClasses);
  // The view box matches the 24 by 24 grid of the shapes. No width or height is given, so the size
  // is up to the style, and currentColor takes the colour of the surrounding text. The icon is
  // hidden from screen readers and kept out of the tab order, so its meaning must also be given in
  // words.
  svg += R"(" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round")"
         R"( stroke-linejoin="round" aria-hidden="true" focusable="false">)";
  return svg.append(icon->shapes).append("</svg>");
}

// Gives only the shape; a caller that wants the state's colour passes the class for it, as
// StatusPill does.
std::string IconForState(std::string_view state, std::string_view extraClasses) {
  return Icon(LookOf(state).icon, extraClasses);
}

// For "warn" the look is the tone "warning" and the icon "alert-triangle", so the svg gets the
// classes "vq-icon vq-status__icon vq-status--warning" and the word follows in a span of its own.
// An unknown state still gives a complete pill, in the tone for information.
std::string StatusPill(std::string_view state, const std::string& wordHtml) {
  const std::string iconClasses = "vq-status__icon vq-status--" + std::string(LookOf(state).tone);
  return R"(<span class="vq-status vq-status--dense">)" + IconForState(state, iconClasses) + "<span>" + wordHtml +
         "</span></span>";
}
