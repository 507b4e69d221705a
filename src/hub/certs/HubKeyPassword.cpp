#include "hub/certs/HubKeyPassword.h"

#include <openssl/err.h>
#include <openssl/pem.h>

#include <cstdio>
#include <cstring>
#include <optional>

#include "common/Log.h"
#include "common/OpenSslHandles.h"
#include "hub/certs/Messages.h"
#include "platform/FileReading.h"
#include "platform/Terminal.h"

namespace {

constexpr int kPromptTries = 3;

// One for the process, like the key: OpenSSL asks for it through a plain function wherever the key is loaded.
std::optional<std::string> knownPassword;
// The configured password was tried and does not unlock the key.
bool configuredPasswordWrong = false;

// Remembers the password when it unlocks the key.
bool TryPassword(const std::string& pem, std::string password) {
  const OpenSsl::BioPtr bio = OpenSsl::ReadingBio(pem);
  // Without a callback, OpenSSL takes the last argument as the password.
  const OpenSsl::KeyPtr key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, password.data()) : nullptr);
  ERR_clear_error();
  if (key) knownPassword = std::move(password);
  return key != nullptr;
}

// Input that is no terminal may still bring a password, as a script pipes one in: it is read without a prompt, which
// no one would see.
std::optional<std::string> AskForPassword(const std::string& keyPath, bool terminal) {
  if (terminal) {
    std::printf(
        "The private key \"%s\" is password protected.\n"
        "Enter its password (it is kept in memory only, and asked for once): ",
        keyPath.c_str());
    std::fflush(stdout);
  } else if (!InputIsReady()) {
    // A pipe that stays open with nothing in it would hold the start with no word of why.
    Print(LogLevel::info, stdout,
          "The private key \"%s\" is password protected: waiting for its password on standard input, which is no "
          "terminal (close it to go on without).\n",
          keyPath.c_str());
  }
  std::optional<std::string> line = ReadLineWithoutEcho();
  if (terminal) {
    std::printf("\n");
    std::fflush(stdout);
  }
  if (line && line->ends_with('\r')) line->pop_back();
  return line;
}

enum class Asked { unlocked, refused, nothingCame };

Asked UnlockAtPrompt(const std::string& keyPath, const std::string& pem, bool terminal) {
  for (int attempt = 1; attempt <= kPromptTries; ++attempt) {
    const std::optional<std::string> password = AskForPassword(keyPath, terminal);
    if (!password) return attempt == 1 && !terminal ? Asked::nothingCame : Asked::refused;
    if (TryPassword(pem, *password)) return Asked::unlocked;
    Print(LogLevel::warning, stdout, "That password does not unlock the key%s\n",
          attempt < kPromptTries ? ". Try again." : ".");
  }
  return Asked::refused;
}

// Nothing can be asked, or nothing came where it was asked: only the config file can give the password.
bool FailWithoutAsking(std::string& message, const std::string& key) {
  if (configuredPasswordWrong) {
    return Fail(message, "sc-key-password in the config file does not unlock the " + key +
                             ". BACnet/SC can't start until it is corrected: set it to the key's password, which the "
                             "hub reads only as it starts.");
  }
  return Fail(message, key +
                           " is password protected and there is no console to ask on. Put its password in the "
                           "config file as sc-key-password, which the hub reads only as it starts.");
}

}  // namespace

bool LoadHubKeyPassword(const std::string& keyPath, const std::string& configuredPassword, bool console,
                        std::string& message) {
  message.clear();
  knownPassword.reset();
  configuredPasswordWrong = false;
  const std::string pem = ReadWholeFile(keyPath);
  if (!IsEncryptedKeyText(pem)) return true;

  const std::string key = "private key " + Quoted(keyPath);
  const bool terminal = console && IsTerminal(StandardStream::input);
  if (!configuredPassword.empty()) {
    if (TryPassword(pem, configuredPassword)) {
      message = key + " is password protected; using sc-key-password from the config file.";
      return true;
    }
    configuredPasswordWrong = true;
    // The prompt gets the hub going for this run; only the file can fix the next start.
    if (terminal) {
      Print(LogLevel::error, stdout,
            "sc-key-password in the config file does not unlock \"%s\". Type the key's password below for this run, "
            "and correct sc-key-password in the config file for the next start.\n",
            keyPath.c_str());
    }
  }
  if (!console) return FailWithoutAsking(message, key);
  switch (UnlockAtPrompt(keyPath, pem, terminal)) {
    case Asked::unlocked:
      if (configuredPasswordWrong) {
        message = key +
                  " is unlocked with the password typed at the prompt; sc-key-password in the config file is "
                  "still wrong, so correct it before the next start (a service cannot be asked).";
      }
      return true;
    case Asked::nothingCame:
      return FailWithoutAsking(message, key);
    case Asked::refused:
      break;
  }
  return Fail(message, "no password that unlocks the " + key + " was entered. BACnet/SC can't start until the hub is " +
                           (configuredPasswordWrong
                                ? "restarted with sc-key-password in the config file corrected to the key's password "
                                  "(or the right password typed when it asks)."
                                : "restarted with the right password (or sc-key-password is set in the config file)."));
}

const char* HubKeyPassword() { return knownPassword ? knownPassword->c_str() : nullptr; }

bool ConfiguredKeyPasswordIsWrong() { return configuredPasswordWrong; }

std::string LockedHubKeyText(const std::string& keyPath) {
  const std::string pem = ReadWholeFile(keyPath);
  if (!IsEncryptedKeyText(pem) || (knownPassword && TryPassword(pem, *knownPassword))) return {};
  const std::string key = "the hub's private key " + Quoted(keyPath) + " is encrypted, and ";
  if (knownPassword) return key + "the password that the hub was given does not unlock it (the key was replaced)";
  if (configuredPasswordWrong) return key + "sc-key-password in the config file is not its password";
  return key + "no password was given for it (sc-key-password is not set, and no password was entered at a terminal)";
}

int HubKeyPasswordCallback(char* buffer, int size, int /*writing*/, void* /*user*/) {
  if (!knownPassword || !buffer || size <= 0 || knownPassword->size() >= static_cast<size_t>(size)) return 0;
  std::memcpy(buffer, knownPassword->c_str(), knownPassword->size() + 1);
  return static_cast<int>(knownPassword->size());
}

bool IsEncryptedKeyText(std::string_view pem) {
  return pem.find("BEGIN ENCRYPTED PRIVATE KEY") != std::string_view::npos ||
         pem.find("Proc-Type: 4,ENCRYPTED") != std::string_view::npos;
}
