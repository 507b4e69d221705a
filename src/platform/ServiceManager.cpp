#include "platform/ServiceManager.h"

#include <grp.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/Process.h"

namespace ServiceManager {
namespace {

int statusSocket = -1;

/// The ids of "nobody", for a system that lacks the name.
constexpr uid_t kNobody = 65534;

std::error_code LastError() { return {errno, std::generic_category()}; }

std::string Environment(const char* name) {
  const char* const value = std::getenv(name);
  return value ? value : "";
}

/// The folders that ProtectHome= hides.
constexpr std::string_view kHomeFolders[] = {"/home", "/root", "/run/user"};

std::string UnitName(const std::string& name) { return name + ".service"; }

std::string UnitPath(const std::string& name) { return UnitFolder() + "/" + UnitName(name); }

std::error_code Control(const char* verb, const std::string& name) {
  return RunCommand({kControlProgram, verb, UnitName(name)});
}

std::error_code ReloadUnits() { return RunCommand({kControlProgram, "daemon-reload"}); }

/// In a unit, "%" opens a specifier and "$" a variable unless doubled; a backslash guards itself and a quote.
std::string Escaped(std::string_view text, std::string_view doubled) {
  std::string escaped;
  for (const char character : text) {
    if (doubled.find(character) != std::string_view::npos) escaped += character;
    if (character == '"' || character == '\\') escaped += '\\';
    escaped += character;
  }
  return escaped;
}

bool HasControlCharacter(const std::string& text) {
  return std::ranges::any_of(text, [](unsigned char character) { return std::iscntrl(character); });
}

/// A line break would end the setting, and systemd runs no program with a quote or a backslash in its path, nor
/// takes one in a path it mounts.
bool FitsInUnit(const Registration& service) {
  const auto plainPath = [](const std::string& path) {
    return path.find_first_of("\"'\\") == std::string::npos && !HasControlCharacter(path);
  };
  return plainPath(service.program) && std::ranges::all_of(service.writableFolders, plainPath) &&
         std::ranges::none_of(service.arguments, HasControlCharacter);
}

std::string Quoted(const std::string& path) { return '"' + Escaped(path, "%") + '"'; }

bool LiesIn(const std::string& path, std::string_view folder) {
  return path == folder || (path.starts_with(folder) && path[folder.size()] == '/');
}

bool UsesHomeFolders(const Registration& service) {
  std::vector<std::string> paths = service.writableFolders;
  paths.insert(paths.end(), service.readFiles.begin(), service.readFiles.end());
  paths.push_back(service.program);
  return std::ranges::any_of(paths, [](const std::string& path) {
    return std::ranges::any_of(kHomeFolders, [&](std::string_view home) { return LiesIn(path, home); });
  });
}

/// The sandbox: the service sees the system read-only apart from its own folders, holds no capability beyond binding
/// a port below 1024 when it must, and may make only the calls and sockets that a network server needs (AF_NETLINK
/// for the list of adapters and for name look-ups, AF_UNIX for the notify socket).
std::string SandboxText(const Registration& service) {
  std::string writable;
  for (const std::string& folder : service.writableFolders) writable += (writable.empty() ? "" : " ") + Quoted(folder);
  const std::string capabilities = service.bindsPrivilegedPort ? "CAP_NET_BIND_SERVICE" : "";

  std::string text = "User=" + service.user + "\nGroup=" + service.user + "\n";
  text += "UMask=0077\n";
  text += "NoNewPrivileges=yes\n";
  text += "CapabilityBoundingSet=" + capabilities + "\n";
  text += "AmbientCapabilities=" + capabilities + "\n";
  text += "ProtectSystem=strict\n";
  if (!writable.empty()) text += "ReadWritePaths=" + writable + "\n";
  text += std::string("ProtectHome=") + (UsesHomeFolders(service) ? "read-only" : "yes") + "\n";
  text += "PrivateTmp=yes\n";
  text += "PrivateDevices=yes\n";
  text += "DevicePolicy=closed\n";
  text += "PrivateIPC=yes\n";
  text += "PrivateMounts=yes\n";
  text += "ProtectClock=yes\n";
  text += "ProtectHostname=yes\n";
  text += "ProtectKernelTunables=yes\n";
  text += "ProtectKernelModules=yes\n";
  text += "ProtectKernelLogs=yes\n";
  text += "ProtectControlGroups=yes\n";
  text += "ProtectProc=invisible\n";
  text += "ProcSubset=pid\n";
  text += "RestrictAddressFamilies=AF_UNIX AF_INET AF_INET6 AF_NETLINK\n";
  text += "RestrictNamespaces=yes\n";
  text += "RestrictRealtime=yes\n";
  text += "RestrictSUIDSGID=yes\n";
  text += "LockPersonality=yes\n";
  text += "MemoryDenyWriteExecute=yes\n";
  text += "RemoveIPC=yes\n";
  text += "SystemCallArchitectures=native\n";
  text += "SystemCallFilter=@system-service\n";
  text += "SystemCallFilter=~@privileged\n";
  text += "SystemCallErrorNumber=EPERM\n";
  return text;
}

std::string UnitText(const Registration& service) {
  const std::string program = Escaped(service.program, "%");
  std::string command = '"' + program + '"';
  for (const std::string& argument : service.arguments) command += " \"" + Escaped(argument, "%$") + '"';

  std::string unit = "# " + service.description + "\n";
  unit += "[Unit]\n";
  unit += "Description=" + service.displayName + "\n";
  unit += "Wants=network-online.target\n";
  unit += "After=network-online.target\n";
  unit += "\n[Service]\n";
  unit += "Type=notify\n";
  unit += "ExecStart=" + command + "\n";
  unit += "WorkingDirectory=" + program.substr(0, program.rfind('/') + 1) + "\n";
  unit += "Restart=on-failure\n";
  unit += "RestartSec=" + std::to_string(service.restartDelay.count()) + "\n";
  unit += "TimeoutStopSec=" + std::to_string(service.stopTimeout.count()) + "\n";
  unit += SandboxText(service);
  unit += "\n[Install]\n";
  unit += "WantedBy=multi-user.target\n";
  return unit;
}

std::error_code WriteAndClose(std::FILE* file, const std::string& text) {
  const bool written = std::fputs(text.c_str(), file) >= 0;
  return std::fclose(file) == 0 && written ? std::error_code() : LastError();
}

void Report(std::string_view status) {
  const int interrupted = errno;
  send(statusSocket, status.data(), status.size(), MSG_DONTWAIT);
  errno = interrupted;
}

}  // namespace

std::error_code CheckRunning() { return RunCommand({kControlProgram, "show", "--property=Version"}); }

std::error_code CheckMayChange() { return access(UnitFolder().c_str(), W_OK) == 0 ? std::error_code() : LastError(); }

/// The first folder of systemd's search path when that has been overridden, else the administrator's usual one.
std::string UnitFolder() {
  const std::string searchPath = Environment("SYSTEMD_UNIT_PATH");
  const std::string first = searchPath.substr(0, searchPath.find(':'));
  return first.empty() ? "/etc/systemd/system" : first;
}

std::error_code CreateSystemUser(const std::string& user, const std::string& comment) {
  if (getpwnam(user.c_str())) return {};
  return RunCommand({"useradd", "--system", "--user-group", "--no-create-home", "--home-dir", "/nonexistent", "--shell",
                     "/usr/sbin/nologin", "--comment", comment, "--", user});
}

std::error_code HandOverFolder(const std::string& folder, const std::string& user) {
  std::error_code error;
  std::filesystem::path existing = folder;
  while (existing.has_relative_path() && !std::filesystem::exists(existing, error)) existing = existing.parent_path();
  if (std::filesystem::create_directories(folder, error)) {
    // Root's umask may have closed the folders made on the way, which the user must pass through.
    for (std::filesystem::path made = folder; made != existing && made.has_relative_path(); made = made.parent_path()) {
      chmod(made.c_str(), made == folder ? 0750 : 0755);
    }
  }
  if (error) return error;
  // Recursive and physical: a link in the folder is given away itself, and what it points to is left alone.
  return RunCommand({"chown", "--recursive", "--no-dereference", "--", user + ":", folder});
}

std::error_code CheckUserMayAccess(const std::string& user, const std::string& path, int mode) {
  if (geteuid() != 0) return {};
  const passwd* const account = getpwnam(user.c_str());
  const passwd* const stranger = account ? account : getpwnam("nobody");
  const uid_t uid = stranger ? stranger->pw_uid : kNobody;
  const gid_t gid = stranger ? stranger->pw_gid : kNobody;

  // access(2) asks with the real ids, which only a process of its own may change.
  const pid_t child = fork();
  if (child < 0) return LastError();
  if (child == 0) {
    const bool asUser = setgroups(0, nullptr) == 0 && setgid(gid) == 0 && setuid(uid) == 0;
    _exit(!asUser ? EPERM : access(path.c_str(), mode) == 0 ? 0 : errno);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return LastError();
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::make_error_code(std::errc::permission_denied);
  return {};
}

std::error_code LetGroupRead(const std::string& file, const std::string& group) {
  if (const std::error_code error = RunCommand({"chgrp", "--", group, file})) return error;
  return RunCommand({"chmod", "g+r,g-w", "--", file});
}

std::error_code CheckFits(const Registration& service) {
  return FitsInUnit(service) ? std::error_code() : std::make_error_code(std::errc::invalid_argument);
}

std::error_code Create(const Registration& service) {
  if (const std::error_code error = CheckFits(service)) return error;
  const std::string path = UnitPath(service.name);
  std::FILE* const file = std::fopen(path.c_str(), "wxe");
  if (!file) return LastError();

  std::error_code error = WriteAndClose(file, UnitText(service));
  if (!error) error = ReloadUnits();
  if (!error) error = Control("enable", service.name);
  if (error) unlink(path.c_str());
  return error;
}

std::error_code Find(const std::string& name) {
  return access(UnitPath(name).c_str(), F_OK) == 0 ? std::error_code() : LastError();
}

void StopAndWait(const std::string& name) { Control("stop", name); }

std::error_code Delete(const std::string& name) {
  if (const std::error_code error = Control("disable", name)) return error;
  if (unlink(UnitPath(name).c_str()) != 0) return LastError();
  return ReloadUnits();
}

std::error_code ConnectAsService() {
  const std::string path = Environment("NOTIFY_SOCKET");
  sockaddr_un address{};
  if (path.empty() || path.size() > sizeof address.sun_path) return std::make_error_code(std::errc::not_connected);

  address.sun_family = AF_UNIX;
  path.copy(address.sun_path, path.size());
  if (path.starts_with('@')) address.sun_path[0] = '\0';  // A name in the abstract namespace.

  statusSocket = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  const socklen_t length = offsetof(sockaddr_un, sun_path) + path.size();
  if (statusSocket < 0 || connect(statusSocket, reinterpret_cast<sockaddr*>(&address), length) != 0) return LastError();
  return {};
}

void ReportRunning() { Report("READY=1"); }

void ReportStopPending() { Report("STOPPING=1"); }

}  // namespace ServiceManager
