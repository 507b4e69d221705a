/*
 * Tests how a page fills the markers in its template and serves its assets. Areas come from a
 * provider, asked when the page is expanded, so it can be set later. The version and a hash of the
 * assets form the path that the stylesheet link uses and that ServeAsset accepts.
 */
#include "hub/portal/page/Page.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "hub/portal/page/Icons.h"

namespace WebUi {
namespace {

std::string Expand(std::string_view pageTemplate) {
  // The text of a is itself a marker for b, which shows whether filled-in text is read again.
  const auto areas = [] { return std::map<std::string, std::string>{{"a", "<!--@AREA:b@-->"}, {"b", "B"}}; };
  return Page({pageTemplate, "<logo/>", {}}, "", areas).ExpandAreas();
}

TEST(Page, FillsEachMarkerOnceAndLeavesBrokenOnesAlone) {
  // An unknown icon or area leaves nothing, while a marker without its end stays as it is. An
  // empty version gives dev, and 811c9dc5 is the FNV-1a hash of no bytes, as there are no assets.
  const std::pair<std::string, std::string> cases[] = {
      {"1<!--@VORNHOLT_LOGO@-->2<!--@VORNHOLT_LOGO@-->", "1<logo/>2<logo/>"},
      {"<!--@STYLESHEET@-->", R"(<link rel="stylesheet" href="/assets/dev-811c9dc5/vornholt.css">)"},
      {"1<!--@ICON:nope@-->2<!--@AREA:nope@-->3", "123"},
      {"<!--@ICON:plug@--><!--@ICON:plug x y@-->", Icon("plug") + Icon("plug", "x y")},
      {"<!--@AREA:a@--><!--@AREA:b@-->", "<!--@AREA:b@-->B"},
      {"<!--@AREA:b@--><!--@AREA:b", "B<!--@AREA:b"},
  };
  for (const auto& [pageTemplate, expected] : cases) EXPECT_EQ(Expand(pageTemplate), expected);
  EXPECT_THAT(Icon("plug", "x y"), testing::StartsWith(R"(<svg class="vq-icon x y" viewBox=)"));
  EXPECT_THAT(Expand("<!--@VERSION_BUTTON@-->"), testing::EndsWith("<code>v?</code></button>"));
}

TEST(Page, TakesANewProviderAndVersionAfterItIsMade) {
  Page page({"<!--@AREA:a@--><!--@STYLESHEET@-->", "", {}}, "", {});
  EXPECT_EQ(page.ExpandAreas(), R"(<link rel="stylesheet" href="/assets/dev-811c9dc5/vornholt.css">)");
  AreaProvider provider = [] { return std::map<std::string, std::string>{{"a", "A"}}; };
  page.SetAreaProvider(std::move(provider));
  EXPECT_FALSE(provider);
  page.SetProductInfo("Hub", "1.3.0");
  // Only the version changes the path: the assets, and so the hash, are the same.
  EXPECT_EQ(page.ExpandAreas(), R"(A<link rel="stylesheet" href="/assets/1.3.0-811c9dc5/vornholt.css">)");
  EXPECT_EQ(page.AssetPath(), "/assets/1.3.0-811c9dc5/");
}

TEST(Page, ServesAssetsOnlyUnderTheHashOfAllOfThem) {
  // The contents are hashed in order, foo then bar, so a change to either moves both to a new
  // path. That lets browsers keep them for a year, 31536000 s.
  const Page page({"", "", {{"a.css", "text/css", "foo"}, {"fonts/b", "font/woff2", "bar"}}}, "1.2.1", {});
  const auto serve = [&page](const char* method, const char* path) {
    QVRSc::HttpRequest request;
    request.method = method;
    request.path = path;
    QVRSc::HttpResponse response;
    return page.ServeAsset(request, response) ? response.body + "; " + response.headers.at(0).second : "not served";
  };
  // FNV-1a of "foobar" is bf9cf968.
  EXPECT_EQ(serve("GET", "/assets/1.2.1-bf9cf968/fonts/b"), "bar; public, max-age=31536000, immutable");
  // The method, the last digit of the hash or the case of a name is each enough to refuse.
  EXPECT_EQ(serve("POST", "/assets/1.2.1-bf9cf968/a.css"), "not served");
  EXPECT_EQ(serve("GET", "/assets/1.2.1-bf9cf969/a.css"), "not served");
  EXPECT_EQ(serve("GET", "/assets/1.2.1-bf9cf968/A.css"), "not served");
}

}  // namespace
}  // namespace WebUi
