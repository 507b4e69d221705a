#pragma once

#include <string>
#include <string_view>

// The password of the hub's private key: found once at start-up, then kept in memory only.

// Finds the password when the key is encrypted: the configured one, else by asking when `console` allows it. False
// when the key cannot be unlocked. A message is for the log, whatever the result.
bool LoadHubKeyPassword(const std::string& keyPath, const std::string& configuredPassword, bool console,
                        std::string& message);

// Null when no password is known.
const char* HubKeyPassword();

// Whether sc-key-password was given and does not unlock the key, even where a password typed at the prompt did.
bool ConfiguredKeyPasswordIsWrong();

// Why the encrypted key in `keyPath` stays locked: "the hub's private key "<path>" is encrypted, and no password was
// given for it (...)". Empty when the file holds no encrypted key, or the known password unlocks it.
std::string LockedHubKeyText(const std::string& keyPath);

inline constexpr char kLockedHubKeyFix[] =
    "Set sc-key-password in the hub's config file to the key's password, and restart the hub.";

// An OpenSSL pem_password_cb that supplies the known password and never prompts.
int HubKeyPasswordCallback(char* buffer, int size, int writing, void* user);

// Whether a PEM text holds an encrypted key, in PKCS#8 or the traditional form.
bool IsEncryptedKeyText(std::string_view pem);
