/*
 * Fills the page template in two stages and serves the files that the page loads. What depends
 * only on the version, such as the stylesheet link, the version button and the icons, is put in
 * once by SetProductInfo. The areas are put in by ExpandAreas each time, from fragments that the
 * provider makes at that moment. Assets lie under a path that carries the version and a hash of
 * their content, so that browsers may keep them for long.
 */
#include "hub/portal/page/Page.h"

#include <algorithm>
#include <utility>

#include "common/Html.h"
#include "common/Text.h"
#include "hub/http/Answers.h"
#include "hub/portal/EmbeddedFiles.h"
#include "hub/portal/page/Icons.h"

namespace WebUi {
namespace {

constexpr std::string_view kMarkerEnd = "@-->";
// Names the asset and also ends the link in StylesheetLink, so that the two cannot drift apart.
constexpr char kStylesheetName[] = "vornholt.css";

// Goes on behind the text just put in, so a replacement that contains the marker cannot cause an
// endless loop. The marker must not be empty.
void ReplaceAll(std::string& text, std::string_view marker, std::string_view replacement) {
  for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + replacement.size())) {
    text.replace(at, marker.size(), replacement);
  }
}

// Replaces each marker that begins with `opening` by what `expand` makes of the rest of it. What is put in is never
// searched, so text from outside cannot bring markers of its own.
std::string ExpandMarkers(std::string_view text, std::string_view opening,
                          const std::function<void(std::string_view, std::string&)>& expandInto, size_t expected = 0) {
  std::string result;
  // `expected` only saves growing the string; a wrong estimate does not change the result.
  result.reserve(text.size() + expected);
  for (size_t start = text.find(opening); start != std::string_view::npos; start = text.find(opening)) {
    const size_t argument = start + opening.size();
    const size_t end = text.find(kMarkerEnd, argument);
    // A marker without an end stays in the page with all that follows it. Being an HTML comment,
    // it has to be looked for in the source.
    if (end == std::string_view::npos) break;
    result.append(text.substr(0, start));
    expandInto(text.substr(argument, end - argument), result);
    text.remove_prefix(end + kMarkerEnd.size());
  }
  return result.append(text);
}

// "name", or "name extra classes".
void AddIconOfMarker(std::string_view argument, std::string& html) {
  // Only the first space divides: "refresh a b" gives the icon "refresh" with the classes "a b".
  const size_t space = argument.find(' ');
  html +=
      space == std::string_view::npos ? Icon(argument) : Icon(argument.substr(0, space), argument.substr(space + 1));
}

std::string VersionButtonHtml(const std::string& version) {
  // Escaped once for both places, the attribute and the visible text. Without a version the button
  // reads "v?".
  const std::string shown = version.empty() ? "?" : HtmlEscape(version);
  return R"(<button class="vq-appfooter__version" type="button" id="versionbtn" aria-label="Version )" + shown +
         R"(: open About"><code>v)" + shown + "</code></button>";
}

}  // namespace

PageFiles EmbeddedPageFiles() {
  return {Embedded::PageTemplate(),
          Embedded::Logo(),
          {
              {kStylesheetName, "text/css; charset=utf-8", Embedded::Stylesheet()},
              {"fonts/Lato-Regular.woff2", "font/woff2", Embedded::LatoRegular()},
              {"fonts/Lato-Bold.woff2", "font/woff2", Embedded::LatoBold()},
              {"fonts/DroidSansMono.woff2", "font/woff2", Embedded::DroidSansMono()},
          }};
}

// The 32-bit FNV-1a hash of all the contents in order, always as eight digits; no assets at all
// give 811c9dc5. Names and content types do not count.
std::string AssetHash(std::span<const Asset> assets) {
  constexpr uint32_t kOffsetBasis = 2166136261;
  constexpr uint32_t kPrime = 16777619;
  uint32_t hash = kOffsetBasis;
  for (const Asset& asset : assets) {
    // Unsigned, since a negative char would be widened with set bits and change the hash from one
    // platform to another.
    for (const unsigned char octet : asset.content) hash = (hash ^ octet) * kPrime;
  }
  return Format("%08x", hash);
}

Page::Page(PageFiles files, const std::string& version, AreaProvider areaProvider)
    : files_(std::move(files)), areaProvider_(std::move(areaProvider)) {
  SetProductInfo(productName_, version);
}

void Page::SetProductInfo(std::string productName, const std::string& version) {
  productName_ = std::move(productName);
  // Must be set before the template is filled, because the stylesheet link contains it. Version
  // 2.1 gives a path such as /assets/2.1-811c9dc5/.
  assetPath_ = "/assets/" + (version.empty() ? "dev" : version) + "-" + AssetHash(files_.assets) + "/";
  filledTemplate_ = FillTemplate(version);
}

void Page::SetAreaProvider(AreaProvider&& areaProvider) {
  const std::lock_guard lock(providerMutex_);
  // The exchange leaves the caller's provider definitely empty, which a plain move does not
  // promise.
  areaProvider_ = std::exchange(areaProvider, nullptr);
}

std::string Page::StylesheetLink() const {
  return R"(<link rel="stylesheet" href=")" + assetPath_ + kStylesheetName + R"(">)";
}

std::string Page::FillTemplate(const std::string& version) const {
  std::string text(files_.pageTemplate);
  ReplaceAll(text, "<!--@STYLESHEET@-->", StylesheetLink());
  ReplaceAll(text, "<!--@VORNHOLT_LOGO@-->", files_.logo);
  ReplaceAll(text, "<!--@VERSION_BUTTON@-->", VersionButtonHtml(version));
  // Icons come last, so that markers within the logo are expanded too. The area markers stay for
  // ExpandAreas.
  return ExpandMarkers(text, "<!--@ICON:", AddIconOfMarker);
}

// The provider runs outside the lock, on a copy, so that one set meanwhile waits for nothing.
std::string Page::ExpandAreas() const {
  AreaProvider provider;
  {
    const std::lock_guard lock(providerMutex_);
    provider = areaProvider_;
  }
  std::map<std::string, std::string> fragments;
  if (provider) fragments = provider();
  // With thousands of devices joined the list of them runs to megabytes, which are written into the page once.
  size_t expected = 0;
  for (const auto& [name, fragment] : fragments) expected += fragment.size();
  // A name without a fragment gives an empty string, so its marker disappears from the page.
  return ExpandMarkers(
      filledTemplate_,
      "<!--@AREA:", [&](std::string_view name, std::string& html) { html += fragments[std::string(name)]; }, expected);
}

bool Page::ServeAsset(const QVRSc::HttpRequest& request, QVRSc::HttpResponse& response) const {
  const Asset* asset = request.method == "GET" ? FindAsset(request.path) : nullptr;
  if (!asset) return false;
  // A year, in seconds. This holds only because changed content gets a new path; a path from
  // before the change is no longer found.
  SendContent(response, asset->contentType, asset->content, "public, max-age=31536000, immutable");
  return true;
}

const Asset* Page::FindAsset(std::string_view path) const {
  if (!path.starts_with(assetPath_)) return nullptr;
  const auto asset = std::ranges::find(files_.assets, path.substr(assetPath_.size()), &Asset::name);
  return asset == files_.assets.end() ? nullptr : &*asset;
}

}  // namespace WebUi
