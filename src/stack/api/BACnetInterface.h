#pragma once

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "stack/application/client/ClientRequest.h"
#include "stack/enums/NetworkEnums.h"
#include "stack/host/BACnetStackCallbacks.h"
#include "stack/log/BACnetStackLog.h"

namespace QVRBACnetStack {

class BACnetConfirmedServiceRequest;
class BACnetDatabase;
class BACnetDataLink;
class BACnetDataLinkLayer;
class BACnetDataLinkMSTP;
class BACnetDataLinkSC;
class BACnetDBDevice;
class BACnetNetworkLayer;
class BACnetPacket;
class BACnetStackNetworkPortSC;
class BACnetStackRemoteFileProcedures;
struct ChangedLog;
struct NetworkPortClaim;
struct PropertyArrays;
enum class FileAccess : uint8_t;

// The File objects that hold a BACnet/SC port's certificates, by instance.
struct SCCertificateFiles {
  std::optional<uint32_t> operationalCertificate;
  std::optional<uint32_t> certificateSigningRequest;
  std::span<const uint32_t> issuerCertificates;
};

// The root of the stack: it owns the layers, the database and the host's callbacks, and every call of the host lands
// on it. The stack is passive, and does nothing between two calls. An operation that fails logs why and answers false.
class BACnetInterface {
 public:
  static constexpr size_t kReceiveBufferLength = 6144;

  BACnetInterface();
  ~BACnetInterface();

  BACnetStackCallbacks& GetCallbacks() { return callbacks_; }
  BACnetNetworkLayer& GetNetworkLayer() { return *networkLayer_; }
  BACnetDataLinkLayer& GetDataLinkLayer() { return *dataLinkLayer_; }
  BACnetDatabase& GetDatabase() { return *database_; }

  // Running

  // Takes in at most one frame from the host, and runs every layer and every device once. True when it did any work.
  bool Tick();
  // The host has called the stack. Once this has been said, the host says it at every call but the tick: a tick that
  // only relays a frame then leaves out the steps that have nothing due.
  void NoteHostCall() { hostCallsNoted_ = hostCalled_ = true; }
  void ProcessForPort(Octets frame, Octets source, Octets localEndpoint, uint32_t networkPortInstance);
  // The host tells that a property which it serves has changed.
  bool UpdateValue(uint32_t deviceInstance, BACnetObjectIdentifier object, PropertyId property);

  // The device and its objects

  bool AddDevice(uint32_t deviceInstance);
  static bool IsServiceExecutionCompiled(ServicesSupported service);
  bool SetServiceEnabled(uint32_t deviceInstance, ServicesSupported service, bool enabled);
  bool AddObject(uint32_t deviceInstance, BACnetObjectIdentifier object);
  // The access method is 0 for records, 1 for a stream.
  bool AddFileObject(uint32_t deviceInstance, uint32_t instance, bool writable, bool configurationFile,
                     uint8_t accessMethod);
  bool SetPropertyEnabled(uint32_t deviceInstance, BACnetObjectIdentifier object, PropertyId property, bool enabled);
  bool UpdateDeviceInstance(uint32_t oldInstance, uint32_t newInstance);
  void UpdateDataLinkDeviceInstance(uint32_t oldInstance, uint32_t newInstance);

  // Network Ports

  bool AddNetworkPortObjectWithNetworkNumber(uint32_t deviceInstance, uint32_t port, NetworkType type,
                                             ProtocolLevel level, uint16_t networkNumber, NetworkNumberQuality quality,
                                             uint32_t referencePort = BACNET_NETWORK_PORT_DEFAULT);
  // BACNET_NETWORK_PORT_DEFAULT stands for every port of the device.
  bool ActivateNetworkPortPendingChanges(uint32_t deviceInstance, uint32_t port);
  void RenumberVirtualNetworkPorts(uint16_t oldNetwork, uint16_t newNetwork);
  // What the port's Command reads until the host says again: idle once the command is done.
  bool SetNetworkPortCommandInProgress(uint32_t deviceInstance, uint32_t port, NetworkPortCommand command);

  // BACnet/SC

  bool SetBACnetSCUuid(Octets uuid);
  // The role is 0 for the hub function, 1 for direct connections.
  bool AddBACnetSCAcceptUri(uint32_t deviceInstance, uint32_t port, uint8_t connectionRole, std::string_view uri);
  bool SetBACnetSCHubFunctionConfig(uint32_t deviceInstance, uint32_t port, bool enable, uint16_t maxConnections);
  bool SetBACnetSCCompatibilityFlags(uint8_t flags);
  // The values stay pending until they are activated.
  bool SetBACnetSCCertificateFileObjects(uint32_t deviceInstance, uint32_t port, const SCCertificateFiles& files);
  // An empty VMAC takes the one derived from the UUID; an empty failover URI means no failover hub.
  bool SetBACnetSCHubConnector(uint32_t deviceInstance, uint32_t port, Octets vmac, std::string_view primaryUri,
                               std::string_view failoverUri);
  // False, without a log line, also when nothing knows the connection.
  bool SetBACnetSCWebSocketStatus(std::string_view connectionString, uint8_t status, uint32_t closeCode);

  // Client requests (_Client.cpp). A BACnet/SC peer on the local network must be named with its VMAC, after ";" in the
  // connection string or as its address. The outcome reaches the host's hooks, unless the request is given an owner.

  SentRequest SendConfirmedRequestWithNetworkControl(std::unique_ptr<BACnetConfirmedServiceRequest> request,
                                                     const PeerFields& peer, const NetworkControl& control,
                                                     const RequestOptions& options = {});
  SentRequest SendConfirmedRequest(std::unique_ptr<BACnetConfirmedServiceRequest> request, const PeerFields& peer,
                                   const RequestOptions& options = {});
  bool TrackSentConfirmedRequest(const SentConfirmedRequestKey& request, uint32_t ownerId,
                                 bool datatypeRefusalsSucceed);
  // `service` is the plain one or its ...Multiple form.
  SentRequest SendReadProperty(ConfirmedService service, const PeerFields& peer, const PropertyArrays& properties);
  SentRequest SendWriteProperty(ConfirmedService service, const PeerFields& peer, const PropertyArrays& properties,
                                const RequestOptions& options = {});
  SentRequest SendAtomicReadFile(const PeerFields& peer, uint32_t file, FileAccess access, int32_t start,
                                 uint32_t count);
  // Records stand end to end in `data`, each after its length in two octets, most significant first.
  SentRequest SendAtomicWriteFile(const PeerFields& peer, uint32_t file, FileAccess access, int32_t start, Octets data);
  // An empty password is none.
  SentRequest SendReinitializeDevice(const PeerFields& peer, ReinitializedStateOfDevice state, HostText password);
  // The whole range of instances goes without limits. A BACnet/IP broadcast needs no connection string.
  bool SendWhoIsWithLimits(uint32_t lowLimit, uint32_t highLimit, const PeerFields& peer, bool broadcast);
  // An empty packet with the header of that kind of link.
  static std::unique_ptr<BACnetPacket> PreparePacket(DataLinkType type, bool broadcast);

  BACnetStackRemoteFileProcedures& GetRemoteFileProcedures() { return *remoteFileProcedures_; }

 private:
  void InstallTransactionHooks();

  // The steps of a tick. Each answers whether it did any work.
  bool RunTick();
  bool ReceiveFrame();
  bool RunMstpLinks();
  bool RunMstpLink(BACnetDataLinkMSTP& link);
  bool DeliverInternalMessages();
  bool EndExpiredCommunicationControl();
  bool AreTimedStepsDue(bool quietTick);
  bool RunTimedSteps();
  bool RunClientTransactions();
  bool RunDevices(int64_t now);
  bool ProbeAddressBindings(BACnetDBDevice& device, int64_t now);
  bool RunChannels(BACnetDBDevice& device, int64_t now);
  void UpdateRouterPorts();
  void PublishRoutingTables();
  bool AcceptsFrame(Octets frame, const LogSite& site = {}) const;

  bool HasSendPath(const LogSite& site = {}) const;
  bool CanSendTo(const PeerFields& peer, const LogSite& site = {}) const;
  const BACnetDataLink* ResolveDataLink(uint32_t networkPortInstance, const LogSite& site = {});
  SentRequest SendBuiltRequest(std::unique_ptr<BACnetConfirmedServiceRequest> request, const PeerFields& peer,
                               const RequestOptions& options = {}, const LogSite& site = {});

  // Event reporting
  void CheckForAlarms(BACnetDBDevice& device, BACnetObjectIdentifier object, PropertyId property);
  void CheckChangedLogs();
  void RunMarkedEvaluations();
  void RunTimeDelays();

  bool ResolveNetworkPortReAddProtocolLevel(const BACnetDBDevice& device, uint32_t port, NetworkType type,
                                            ProtocolLevel& level) const;
  bool ClaimDataLinkForNewNetworkPortObject(NetworkPortClaim claim, NetworkType type);
  bool ClaimIpv4DataLinkForNewNetworkPortObject(NetworkPortClaim claim);
  void ApplyRouterNetworkNumberWritability(uint32_t deviceInstance);
  BACnetStackNetworkPortSC* FindSCNetworkPort(NetworkPortClaim claim, const LogSite& site = {});
  BACnetDataLinkSC* ClaimSCDataLink(NetworkPortClaim claim, const LogSite& site = {});

  BACnetStackCallbacks callbacks_;
  std::unique_ptr<BACnetNetworkLayer> networkLayer_;
  std::unique_ptr<BACnetDataLinkLayer> dataLinkLayer_;
  std::unique_ptr<BACnetDatabase> database_;
  std::unique_ptr<BACnetStackRemoteFileProcedures> remoteFileProcedures_;
  std::array<uint8_t, kReceiveBufferLength> receiveBuffer_{};

  // Kept from tick to tick, so that an idle one allocates nothing.
  std::vector<ChangedLog> changedLogs_;
  std::vector<uint8_t> routingSignature_;
  std::vector<uint8_t> publishedRoutingSignature_;
  bool deliveringInternally_ = false;

  // What tells whether the timed steps are due.
  bool hostCallsNoted_ = false;
  bool hostCalled_ = false;
  std::optional<uint64_t> lastTimedStepsSecond_;
  bool timedStepsBusy_ = false;
};

}  // namespace QVRBACnetStack
