#pragma once

#include <string>

/// Why the listener is not running, as the last attempt to start it found.
struct ScListenFailure {
  enum class Cause {
    none,              ///< it runs, or no start was attempted
    port,              ///< the port could not be listened on
    certificates,      ///< the certificate files or the revocation list kept TLS from being set up
    revocationList,    ///< the revocation-list file holds no list, which keeps TLS from being set up
    fileAccess,        ///< the hub may not read its certificate, key or issuers file, which are to be kept
    unfinishedChange,  ///< a certificate change that stopped part-way could not be finished, so TLS may not read them
    keyPassword,       ///< the hub's key is encrypted and no password that it has unlocks it: only a restart can
  };

  Cause cause = Cause::none;
  int socketError = 0;   ///< the errno, for `port`
  std::string text;      ///< what is wrong, as a clause: "port 4443 is already in use by another program"
  std::string fix = {};  ///< for `port`, what lets the hub have it, as a sentence without its full stop; may be empty
};
