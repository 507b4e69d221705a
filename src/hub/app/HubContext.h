#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "common/WorkPacer.h"
#include "hub/app/CommandLine.h"
#include "hub/app/EffectiveSettings.h"
#include "hub/app/TlsReloader.h"
#include "hub/app/TransportWiring.h"
#include "hub/certs/HubCertificates.h"
#include "hub/http/HttpServer.h"
#include "hub/portal/WebInterface.h"
#include "hub/sc_transport/ScStackGlue.h"
#include "hub/sc_transport/ScTransport.h"
#include "hub/update/FeedbackSender.h"
#include "hub/update/UpdateChecker.h"
#include "log/LogSender.h"
#include "platform/net/PollList.h"

/// The instance of the Network Port object that stands for BACnet/SC.
inline constexpr uint32_t kScNetworkPort = 2;

/// Everything that lives for one run of the hub. Main thread only.
struct HubContext {
  explicit HubContext(CommandLine options) : commandLine(std::move(options)) {}

  CommandLine commandLine;
  EffectiveSettings settings;
  HubCertificates certificates;

  /// What the main loop waits on. It outlives the servers, which are declared after it.
  PollList pollList;

  ScTransport transport{pollList};
  ScStackGlue stackGlue{transport, kScNetworkPort};
  TlsReloader tlsReloader{[this] { return ReloadTransportTls(*this); }};
  /// Why the last reload of BACnet/SC's TLS refused the folder's files; empty once one took them.
  std::string tlsReloadRefusal;

  UpdateChecker updateChecker;
  FeedbackSender feedbackSender;

  std::optional<WebInterface> web;  ///< Made once the settings and the certificate folder are known.
  QVRSc::HttpServer httpServer{pollList};

  /// When start-up began to wire the hub; the uptime counts from here.
  std::chrono::steady_clock::time_point hubStartTime;

  /// What the certificate procedures over BACnet keep between two requests.
  struct CertificateCommands {
    /// Who asked for the key in the making: its end is a line that the device drove, limited as one.
    std::optional<QVRLog::LogSender> keyRequester;
    /// A check of a staged change may cost tens of milliseconds: activations get a tenth of the loop, after a burst.
    WorkPacer stageChecks{9, std::chrono::milliseconds(20)};
  } certificateCommands;

  /// Present_Value of Analog Input 1.
  float analogValue = 21.5F;

  /// A background thread was still inside a network call when the hub stopped.
  bool stopWasStuck = false;
};
