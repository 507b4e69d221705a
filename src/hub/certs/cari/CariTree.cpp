/*
 * Judges a request or response, held as file and folder paths, by where each path lies. Validate
 * splits each path into parts, picks a rule by their number and names, and gathers the problems as
 * text; Inventory applies the same path tests to turn csr- files into entries. Both look up
 * device, port or marker folders in the folder set, so a tree must be filled through AddFile and
 * AddFolder, which put in every parent. FindRootProblem looks at file paths alone.
 */
#include "hub/certs/cari/CariTree.h"

#include <algorithm>

#include "common/Text.h"
#include "hub/certs/CertLayout.h"

namespace Cari {
namespace {

using CertLayout::kCariRoot;
using CertLayout::kHubMarker;
using CertLayout::ParseDeviceFolderName;

using Parts = std::vector<std::string_view>;
using Problem = std::optional<std::string>;

constexpr std::string_view kIssuerFolder = "issuer";
constexpr std::string_view kRouterMarker = "router";
constexpr std::string_view kPortPrefix = "port-";
constexpr std::string_view kPemSuffix = ".pem";
constexpr size_t kMaxNameLength = 128;
constexpr char kOutsideRoot[] = "everything must be inside the cert1/ folder";

struct SizeLimit {
  size_t octets;
  const char* problem;

  // The limit itself still passes: of kNotesLimit, 10240 octets are accepted and 10241 give the
  // problem.
  Problem Check(size_t size) const { return size > octets ? Problem(problem) : std::nullopt; }
};

constexpr SizeLimit kVendorDataLimit{1024 * 1024, "larger than 1 MB"};
constexpr SizeLimit kNotesLimit{10 * 1024, "larger than 10 kB"};
constexpr SizeLimit kPemLimit{64 * 1024, "larger than 64 kB"};

bool IsInsideRoot(const Parts& parts) { return !parts.empty() && parts[0] == kCariRoot; }

// cert1/device-<n>
bool IsDeviceFolder(const Parts& parts) {
  return parts.size() == 2 && IsInsideRoot(parts) && ParseDeviceFolderName(parts[1]);
}

bool IsPortFolderName(std::string_view name) {
  return name.starts_with(kPortPrefix) && IsSafeName(name.substr(kPortPrefix.size()));
}

// cert1/device-<n>/port-<anything>/<file>
bool IsPortFile(const Parts& parts) {
  // Only the prefix of the port folder is tested here. A bad id is reported once, by
  // FolderProblem, and not again for each file in the folder.
  return parts.size() == 4 && IsInsideRoot(parts) && ParseDeviceFolderName(parts[1]) &&
         parts[2].starts_with(kPortPrefix);
}

// Works from the top down and returns at the first rule that settles the path, so later lines rely
// on earlier ones: parts[2] is read only once there are at least three parts.
Problem FolderProblem(const Parts& parts, bool asResponse) {
  if (!IsInsideRoot(parts)) return kOutsideRoot;
  if (parts.size() == 1) return std::nullopt;
  if (parts.size() == 2 && parts[1] == kIssuerFolder) {
    return asResponse ? std::nullopt : Problem("issuer/ belongs in a response, not a request");
  }
  if (!ParseDeviceFolderName(parts[1])) return "a folder in cert1/ must be device-<instance> (0..4194302) or issuer";
  if (parts.size() == 2 || (parts.size() == 3 && parts[2] == kRouterMarker)) return std::nullopt;
  if (!IsPortFolderName(parts[2])) {
    return R"(a folder in a device folder must be router or port-<id> (no < > : " / \ | ? *))";
  }
  if (parts.size() == 3 || (parts.size() == 4 && parts[3] == kHubMarker)) return std::nullopt;
  return "unexpected folder (a port folder may only contain hub/)";
}

Problem RootFileProblem(std::string_view name, size_t size, bool asResponse) {
  if (name == "vendor-data") return kVendorDataLimit.Check(size);
  if (name == "request-notes.txt" || (asResponse && name == "response-notes.txt")) return kNotesLimit.Check(size);
  if (asResponse && name == "errors.txt") return std::nullopt;
  return std::string("not a CARI file name (cert1/ may hold vendor-data, request-notes.txt") +
         (asResponse ? ", response-notes.txt, errors.txt" : "") + ")";
}

Problem IssuerFileProblem(std::string_view name, bool asResponse) {
  if (!asResponse) return "issuer files belong in a response, not a request";
  if (name == "iss-1.pem" || name == "iss-2.pem") return std::nullopt;
  return "the issuer folder may only hold iss-1.pem and iss-2.pem";
}

Problem PortFileProblem(std::string_view name, size_t size, bool asResponse) {
  if (ParsePemName(name, "csr-") || ParsePemName(name, "key-") || (asResponse && ParsePemName(name, "opr-"))) {
    return kPemLimit.Check(size);
  }
  return std::string("a port folder may only hold csr-<name>.pem, key-<name>.pem") +
         (asResponse ? ", opr-<name>.pem" : "") + R"( (no < > : " / \ | ? * in <name>))";
}

// The number of parts chooses the rule: cert1/vendor-data has two, cert1/issuer/iss-1.pem three,
// cert1/device-5/port-1/csr-a.pem four. A file named just cert1 is refused, and one in router/
// reaches the last line.
Problem FileProblem(const Parts& parts, size_t size, bool asResponse) {
  if (!IsInsideRoot(parts) || parts.size() == 1) return kOutsideRoot;
  if (parts.size() == 2) return RootFileProblem(parts[1], size, asResponse);
  if (parts.size() == 3 && parts[1] == kIssuerFolder) return IssuerFileProblem(parts[2], asResponse);
  if (IsPortFile(parts)) return PortFileProblem(parts[3], size, asResponse);
  return "not a place a CARI file can be";
}

void AddProblem(std::vector<std::string>& problems, std::string_view path, const Problem& problem) {
  if (problem) problems.push_back(std::string(path) + ": " + *problem);
}

// One pass collects the device folders and the parents of port folders; then each device is looked
// up among those parents. The views point into the strings of tree.folders, so the tree must not
// change meanwhile.
void AddDeviceProblems(const Tree& tree, std::vector<std::string>& problems) {
  std::vector<std::string_view> devices;
  std::set<std::string_view> foldersWithPort;
  for (const std::string& folder : tree.folders) {
    if (IsDeviceFolder(SplitPath(folder))) devices.push_back(folder);
    if (IsPortFolderName(FileName(folder))) foldersWithPort.insert(ParentPath(folder));
  }
  if (devices.empty()) problems.push_back("cert1/: there is no device-<instance> folder");
  for (const std::string_view device : devices) {
    if (foldersWithPort.contains(device)) continue;
    AddProblem(problems, device, "a device folder must contain at least one port-<id> folder");
  }
}

}  // namespace

void AddFile(Tree& tree, std::string_view path, std::string content) {
  // For a file at the top the parent is empty and nothing is added. A second file with the same
  // path replaces the first, so callers must look for duplicates beforehand.
  AddFolder(tree, ParentPath(path));
  tree.files[std::string(path)] = std::move(content);
}

// Each leading run of parts, so that the parents are there whatever the tree held before.
void AddFolder(Tree& tree, std::string_view path) {
  const std::vector<std::string_view> parts = SplitPath(path);
  std::string run;
  for (size_t index = 0; index < parts.size(); ++index) {
    if (index != 0) run += '/';
    run += parts[index];
    // For cert1/device-5/port-1 this adds cert1, cert1/device-5 and the whole path. The run is
    // empty only at the first part of a path with a leading "/".
    if (!run.empty()) tree.folders.emplace(run);
  }
}

// Empty parts are kept, because IsSafeZipPath must see them: "a//b" gives a, an empty part and b.
// An empty path gives no parts.
std::vector<std::string_view> SplitPath(std::string_view path) {
  Parts parts;
  while (!path.empty()) {
    parts.push_back(path.substr(0, path.find('/')));
    // The last part has no "/" after it; without the min, one octet more than the view holds would
    // be removed, which is undefined.
    path.remove_prefix(std::min(parts.back().size() + 1, path.size()));
  }
  return parts;
}

std::string_view ParentPath(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

std::string_view FileName(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// One file below a top cert1/ settles it at once, whatever lies beside it. Otherwise the first
// path with /cert1/ inside names the holder: response/cert1/vendor-data gives "response". A holder
// is preferred to the signs of a shallow tree.
RootProblem FindRootProblem(const Tree& tree) {
  constexpr char kPack[] =
      "run python3 -m zipfile -c response.zip cert1 (or zip -r response.zip cert1), and give that zip";
  std::string holder;
  bool shallow = false;
  for (const auto& [name, content] : tree.files) {
    // Otherwise __MACOSX/response/cert1/._vendor-data, which sorts before response/, would make
    // "__MACOSX/response" the holder.
    if (IsMacOwn(name)) continue;  // "__MACOSX/" holds a copy of the packed folders
    if (name.starts_with("cert1/")) return {};
    if (const size_t inner = name.find("/cert1/"); inner != std::string::npos && holder.empty()) {
      holder = name.substr(0, inner);
    }
    shallow = shallow || name.starts_with("issuer/") || name.starts_with("device-");
  }
  if (!holder.empty()) {
    return {Format("%s its cert1/ folder is inside \"%s/\", where it belongs at the top of the zip",
                   kPackedOneFolderOff, holder.c_str()),
            Format("Unpack it, and in the folder \"%s\" that holds cert1/, %s.", holder.c_str(), kPack)};
  }
  if (shallow) {
    return {
        Format("%s it holds what goes inside cert1/ (issuer/, device-<n>/) without that folder", kPackedOneFolderOff),
        Format("Unpack it into a folder named cert1, and in the folder that holds cert1/, %s.", kPack)};
  }
  return {};
}

bool IsMacOwn(std::string_view path) {
  const std::string_view name = FileName(path);
  return path == "__MACOSX" || path.starts_with("__MACOSX/") || name.starts_with("._") || name == ".DS_Store";
}

bool HasControlCharacter(std::string_view text) {
  // The octet is unsigned because a plain char may be signed, and UTF-8 octets from 0x80 up would
  // then be negative and count as below a space.
  return std::ranges::any_of(text, [](unsigned char octet) { return octet < ' ' || octet == '\x7f'; });
}

bool IsSafeName(std::string_view text) {
  return !text.empty() && text.size() <= kMaxNameLength && !HasControlCharacter(text) &&
         text.find_first_of(R"(<>:"/\|?*)") == std::string_view::npos;
}

// The prefix is cut off before the suffix is tested, so the two cannot overlap: csr-a.pem gives a,
// while csr-.pem leaves an empty name, which IsSafeName refuses. The result is a view of fileName.
std::optional<std::string_view> ParsePemName(std::string_view fileName, std::string_view prefix) {
  if (!fileName.starts_with(prefix)) return std::nullopt;
  fileName.remove_prefix(prefix.size());
  if (!fileName.ends_with(kPemSuffix)) return std::nullopt;
  fileName.remove_suffix(kPemSuffix.size());
  return IsSafeName(fileName) ? std::optional(fileName) : std::nullopt;
}

// Goes on after a problem, so that the caller gets them all. Old lines are dropped first, because
// the result depends on whether there are any.
bool Validate(const Tree& tree, bool asResponse, std::vector<std::string>& problems) {
  problems.clear();
  for (const std::string& folder : tree.folders) {
    if (!IsMacOwn(folder)) AddProblem(problems, folder, FolderProblem(SplitPath(folder), asResponse));
  }
  for (const auto& [path, content] : tree.files) {
    if (!IsMacOwn(path)) AddProblem(problems, path, FileProblem(SplitPath(path), content.size(), asResponse));
  }
  AddDeviceProblems(tree, problems);
  return problems.empty();
}

// Works on a tree that was not validated too: a path that is no port file, or not named
// csr-<name>.pem, is passed over.
std::vector<CsrEntry> Inventory(const Tree& tree) {
  std::vector<CsrEntry> entries;
  for (const auto& [path, content] : tree.files) {
    const Parts parts = SplitPath(path);
    const auto name = IsPortFile(parts) ? ParsePemName(parts[3], "csr-") : std::nullopt;
    if (!name) continue;

    const std::string portFolder(ParentPath(path));
    const std::string deviceFolder(ParentPath(portFolder));
    CsrEntry& entry = entries.emplace_back();
    entry.deviceFolderName = parts[1];
    // Holds a value here, because IsPortFile has already parsed the same part.
    entry.deviceInstance = *ParseDeviceFolderName(parts[1]);
    entry.portFolderName = parts[2];
    entry.name = *name;
    entry.csrPath = path;
    entry.oprPath = portFolder + "/opr-" + entry.name + ".pem";
    const std::string keyPath = portFolder + "/key-" + entry.name + ".pem";
    if (tree.files.contains(keyPath)) entry.keyPath = keyPath;
    // Markers are folders, not files. The hub's is looked for in the port folder, the router's one
    // level up, so all requests of one device share hasRouter.
    entry.isHubPort = tree.folders.contains(CertLayout::JoinPath(portFolder, kHubMarker));
    entry.hasRouter = tree.folders.contains(CertLayout::JoinPath(deviceFolder, kRouterMarker));
  }
  return entries;
}

}  // namespace Cari
