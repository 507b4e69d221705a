#include "hub/certs/PendingKeyRequest.h"

#include <gmock/gmock.h>

#include <filesystem>

#include "CertFolder.h"
#include "hub/certs/Messages.h"
#include "platform/FileReading.h"
#include "platform/Files.h"

namespace CertStore {
namespace {

struct RequestFolder : CertFolder {
  RequestFolder() {
    FileMap map = stage.Map();
    map.subjectAltName = "DNS:hub.example";
    stage.SetFileMap(std::move(map));
  }

  // As the hub does it: the order on its main thread, the work wherever.
  bool Generate() {
    KeyRequestOrder order;
    if (!OrderKeyRequest(stage, order, message)) return false;
    const KeyRequestResult result = MakeKeyRequest(order);
    message = result.message;
    return result.made;
  }

  std::string RequestPath() const { return stage.InstalledPath(stage.Map().csrFile); }

  // Nothing can be renamed over a folder.
  void Block(const std::string& path) const {
    std::filesystem::remove(path);
    Write(path + "/in-the-way", "");
  }

  std::string message;
};

TEST(PendingKeyRequest, SavesTheKeyBeforeItsRequestAndSaysWhenOnlyTheKeyWentIn) {
  RequestFolder folder;
  ASSERT_TRUE(folder.Generate()) << folder.message;
  const std::string firstKey = ReadWholeFile(folder.paths.pendingKey);
  EXPECT_FALSE(firstKey.empty());
  EXPECT_THAT(ReadWholeFile(folder.RequestPath()), testing::StartsWith("-----BEGIN CERTIFICATE REQUEST-----"));

  // A key that cannot be saved leaves the earlier pair as it was, and no temp file.
  folder.Block(folder.paths.pendingKey + ".tmp");
  const auto before = folder.Snapshot();
  EXPECT_FALSE(folder.Generate());
  EXPECT_EQ(folder.message, "could not write " + Quoted(folder.paths.pendingKey + ".tmp"));
  EXPECT_EQ(folder.Snapshot(), before);
  std::filesystem::remove_all(folder.paths.pendingKey + ".tmp");

  // A request that cannot be saved after its key is a failure that says the earlier request has lost its key.
  folder.Block(folder.RequestPath());
  EXPECT_FALSE(folder.Generate());
  EXPECT_EQ(folder.message, "could not replace " + Quoted(folder.RequestPath()) +
                                " - the new pending key is in place, so the request there is not for it: generate it "
                                "again");
  EXPECT_NE(ReadWholeFile(folder.paths.pendingKey), firstKey);
  EXPECT_FALSE(PathExists(folder.RequestPath() + ".tmp"));
}

TEST(PendingKeyRequest, NeverReplacesAPendingKeyThatTheInstalledCertificateWaitsFor) {
  RequestFolder folder;
  const TestKey pending;
  folder.Write(folder.paths.pendingKey, pending.Pem());
  folder.Write(folder.paths.opr, folder.ca.Issue(pending));  // an activation whose key could not be moved yet
  folder.Block(folder.paths.key);
  const auto before = folder.Snapshot();

  EXPECT_FALSE(folder.Generate());
  EXPECT_THAT(folder.message, testing::StartsWith("could not finish an earlier certificate change first: could not "
                                                  "replace " +
                                                  Quoted(folder.paths.key)));
  EXPECT_EQ(folder.Snapshot(), before);

  // Once the key can move, it is moved first, and only then is a new pending key made.
  std::filesystem::remove_all(folder.paths.key);
  ASSERT_TRUE(folder.Generate()) << folder.message;
  EXPECT_EQ(ReadWholeFile(folder.paths.key), pending.Pem());
  EXPECT_NE(ReadWholeFile(folder.paths.pendingKey), pending.Pem());
}

}  // namespace
}  // namespace CertStore
