#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// The folders and files of a CARI request or response (ANSI/ASHRAE 135-2024 Annex AA.2), in memory.
namespace Cari {

// Paths are relative, use "/" and do not end with one. `folders` holds every parent of every entry.
struct Tree {
  std::map<std::string, std::string> files;
  std::set<std::string> folders;

  bool operator==(const Tree&) const = default;
};

void AddFile(Tree& tree, std::string_view path, std::string content);
void AddFolder(Tree& tree, std::string_view path);

// The parts between "/" characters, as views of `path`. A trailing "/" starts no further part.
std::vector<std::string_view> SplitPath(std::string_view path);

// What precedes the last "/" (nothing when there is none), and what follows it.
std::string_view ParentPath(std::string_view path);
std::string_view FileName(std::string_view path);

bool HasControlCharacter(std::string_view text);

// Whether the text may be the <id> of a port folder or the <name> of a PEM file.
bool IsSafeName(std::string_view text);

// The <name> of "<prefix><name>.pem".
std::optional<std::string_view> ParsePemName(std::string_view fileName, std::string_view prefix);

// What macOS puts into a zip that it makes beside the files packed: AppleDouble files ("._<name>", in a "__MACOSX/"
// folder or beside their file) that keep a file's Finder attributes, and Finder's ".DS_Store" folder settings. They are
// no part of a CARI tree, and the hub leaves them alone wherever they are. `path` is a file's or a folder's.
bool IsMacOwn(std::string_view path);

// Checks names and sizes by the rules for a request or a response, passing over the Mac's own files. Gives one line for
// each problem.
bool Validate(const Tree& tree, bool asResponse, std::vector<std::string>& problems);

// A tree packed one folder too deep (from the folder that holds cert1/) or too shallow (from inside cert1/), as a file
// manager packs one, with how to pack it again; both empty for a tree whose cert1/ is at its top, or that has none.
inline constexpr char kPackedOneFolderOff[] = "the zip is packed one folder off:";
struct RootProblem {
  std::string problem;
  std::string fix;
};
RootProblem FindRootProblem(const Tree& tree);

// One certificate signing request in a tree.
struct CsrEntry {
  std::string deviceFolderName;
  uint32_t deviceInstance = 0;
  std::string portFolderName;
  std::string name;
  std::string csrPath;
  std::string oprPath;  // where its certificate belongs, whether or not the tree holds it
  std::string keyPath;  // empty when the tree holds no key for it
  bool isHubPort = false;
  bool hasRouter = false;
};

// The requests in a tree, in the order of their paths.
std::vector<CsrEntry> Inventory(const Tree& tree);

}  // namespace Cari
