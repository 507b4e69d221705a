#pragma once

#include <deque>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "hub/sc_transport/ScTransportStats.h"

// What an answer or the page writes of each connected device, kept from one request to the next while the device
// stays as it was. With thousands of devices joined, writing every one anew for each request held the relay up for
// tens of milliseconds; a request now writes only the devices that came or changed since the one before.
template <typename Texts>
class DeviceTexts {
 public:
  using Make = std::function<Texts(const ScPeerInfo&)>;

  explicit DeviceTexts(Make make) : make_(std::move(make)) {}

  // The texts of each device of the list, in its order; they hold until the next call.
  const std::vector<const Texts*>& Of(const ScPeerList& devices) {
    if (devices == list_) return texts_;
    std::unordered_map<std::string, Entry> kept;
    kept.reserve(devices->size());
    std::deque<Entry> unnamed;
    texts_.clear();
    texts_.reserve(devices->size());
    for (const ScPeerInfo& device : *devices) {
      const auto earlier = entries_.find(device.name);
      const bool same = earlier != entries_.end() && earlier->second.Shows(device);
      Entry entry = same ? std::move(earlier->second) : Entry(device, make_(device));
      // Names are the connections' own, so only a list made by hand has one twice.
      auto [place, added] = kept.try_emplace(device.name, std::move(entry));
      texts_.push_back(added ? &place->second.texts : &unnamed.emplace_back(device, make_(device)).texts);
    }
    entries_ = std::move(kept);
    unnamed_ = std::move(unnamed);
    list_ = devices;
    return texts_;
  }

 private:
  struct Entry {
    Entry(const ScPeerInfo& device, Texts made) : shown(device), texts(std::move(made)) {}
    // Only its Connect-Request and its acceptance change a connected device today; a text is written again whatever
    // of the device changes, lest one be shown stale.
    bool Shows(const ScPeerInfo& device) const { return shown == device; }

    ScPeerInfo shown;
    Texts texts;
  };

  Make make_;
  ScPeerList list_;
  std::unordered_map<std::string, Entry> entries_;
  std::deque<Entry> unnamed_;
  std::vector<const Texts*> texts_;
};
