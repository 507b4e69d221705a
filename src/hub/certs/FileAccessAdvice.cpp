/*
 * Turns a refused read into a reason and shell commands, chosen by what stands in the way: a
 * folder above the file, the file's own mode, or its owner.
 */
#include "hub/certs/FileAccessAdvice.h"

#include "common/Text.h"
#include "platform/FileReading.h"
#include "platform/Files.h"

std::string FileAccessAdvice::Cause(const std::string& what, const std::string& path) const {
  return what + " \"" + path + "\" can't be read: " + reason;
}

std::optional<FileAccessAdvice> AdviseOnReadDenial(const std::string& path, bool secret) {
  const std::optional<ReadDenial> denial = FindReadDenial(path);
  if (!denial) return std::nullopt;
  // Absolute and quoted for the shell, so that the command works from whatever folder it is pasted
  // into.
  const std::string file = ShellWord(AbsolutePath(path));
  const char* user = denial->user.c_str();
  // This case goes first: without a known owner the advice below has nothing to name, and a chmod
  // of the file would not open the folder above it.
  if (denial->owner.empty()) {
    return FileAccessAdvice{
        Format("the hub runs as %s, who may not enter a folder above it (permission denied)", user),
        Format("Keep the file, and let %s into each folder above it: namei -l %s shows the one it may not enter.", user,
               file.c_str())};
  }
  // The key stays the hub's alone; certificates are public.
  const char* mode = secret ? "600" : "644";
  const std::string keep =
      secret ? "Keep this key: the hub's certificate is for it, and a new key would need a new certificate. " : "";
  // The owner may give itself the right to read its own file, with no sudo.
  if (denial->ownedByUser) {
    return FileAccessAdvice{
        Format("the hub runs as %s, who owns the file, but its mode is %03o (permission denied)", user, denial->mode),
        Format("%sLet its owner read it: chmod %s %s", keep.c_str(), mode, file.c_str())};
  }
  return FileAccessAdvice{Format("the hub runs as %s, and the file belongs to %s with mode %03o (permission denied)",
                                 user, denial->owner.c_str(), denial->mode),
                          Format("%sGive it to the hub's user: sudo chown %s: %s && sudo chmod %s %s", keep.c_str(),
                                 user, file.c_str(), mode, file.c_str())};
}

std::string UnreadIssuer(const CertLayout::HubCertPaths& paths) {
  for (const auto& [unread, other] : {std::pair{&paths.issuer1, &paths.issuer2}, {&paths.issuer2, &paths.issuer1}}) {
    // Two unreadable files, or a readable but empty other one, give no result, as the hub then has
    // no second issuer to serve with.
    if (FindReadDenial(*unread) && !FindReadDenial(*other) && FileHasContent(*other)) return *unread;
  }
  return {};
}
