#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hub/http/HttpMessage.h"

namespace WebUi {

// Gives the HTML of each area of the page, by name, as the hub is at that moment.
using AreaProvider = std::function<std::map<std::string, std::string>()>;

// A file that browsers may keep for good, because its path changes with its content.
struct Asset {
  std::string_view name;
  std::string_view contentType;
  std::string_view content;
};

// What the page is made of.
struct PageFiles {
  std::string_view pageTemplate;
  std::string_view logo;
  std::vector<Asset> assets;
};

PageFiles EmbeddedPageFiles();

// The 32-bit FNV-1a hash of the contents, as eight hexadecimal digits.
std::string AssetHash(std::span<const Asset> assets);

// The one HTML page of the web interface, with its stylesheet and fonts. The template's markers are comments of the
// form <!--@NAME@-->. Those for the stylesheet, logo, version and icons are filled once, the areas for each request.
class Page {
 public:
  Page(PageFiles files, const std::string& version, AreaProvider areaProvider);
  Page(const Page&) = delete;
  Page& operator=(const Page&) = delete;

  // At start-up, before the server serves the page: the version shows on its button and names the asset path. The
  // page's title and brand words are the template's own.
  void SetProductInfo(std::string productName, const std::string& version);
  // Takes the provider over, leaving the caller's empty, in place of the one before; also while pages are served.
  void SetAreaProvider(AreaProvider&& areaProvider);

  std::string ExpandAreas() const;

  // "/assets/<version>-<hash>/"
  const std::string& AssetPath() const { return assetPath_; }

  // False unless the request is a GET of an asset under the current path.
  bool ServeAsset(const QVRSc::HttpRequest& request, QVRSc::HttpResponse& response) const;
  bool IsAsset(const std::string& path) const { return FindAsset(path) != nullptr; }

 private:
  std::string StylesheetLink() const;
  const Asset* FindAsset(std::string_view path) const;
  std::string FillTemplate(const std::string& version) const;

  PageFiles files_;
  std::string productName_ = "Vornholt BACnet SC Hub";
  mutable std::mutex providerMutex_;
  AreaProvider areaProvider_;
  std::string assetPath_;
  std::string filledTemplate_;
};

}  // namespace WebUi
