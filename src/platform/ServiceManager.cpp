#include "platform/ServiceManager.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include "platform/Process.h"

namespace ServiceManager {
namespace {

int statusSocket = -1;

std::error_code LastError() { return {errno, std::generic_category()}; }

std::string Environment(const char* name) {
  const char* const value = std::getenv(name);
  return value ? value : "";
}

/// The first folder of systemd's search path when that has been overridden, else the administrator's usual one.
std::string UnitFolder() {
  const std::string searchPath = Environment("SYSTEMD_UNIT_PATH");
  const std::string first = searchPath.substr(0, searchPath.find(':'));
  return first.empty() ? "/etc/systemd/system" : first;
}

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

/// A line break would end the setting, and systemd runs no program with a quote or a backslash in its path.
bool FitsInUnit(const Registration& service) {
  return service.program.find_first_of("\"'\\") == std::string::npos && !HasControlCharacter(service.program) &&
         std::ranges::none_of(service.arguments, HasControlCharacter);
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

std::error_code Open() {
  if (access(UnitFolder().c_str(), W_OK) != 0) return LastError();
  return RunCommand({kControlProgram, "show", "--property=Version"});
}

std::error_code Create(const Registration& service) {
  if (!FitsInUnit(service)) return std::make_error_code(std::errc::invalid_argument);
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
