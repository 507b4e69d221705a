/*
 * Lays out small folder trees on the real disk and checks which certificate paths Detect picks
 * from them for device instance 7, and what it tells the user in the note or in wrongFolder. Most
 * files are empty, because here names and places decide, not contents. The last tests check the
 * parsing of device folder names and the spelling of paths.
 */
#include "hub/certs/CertLayout.h"

#include <gtest/gtest.h>

#include "hub/support/TemporaryFolder.h"

namespace CertLayout {
namespace {

TEST(CertLayout, ChoosesAmongHubPortFolders) {
  // The file "hub/_" is there only to make a hub/ folder, which marks a port folder as the hub's:
  // device-5 in the second case has none, so it is passed over and the default path is used. The
  // number in a name counts, not its spelling, so device-007 matches 7. The note counts the port
  // folders of other devices too: two of device 7 and one of device 8 make 3.
  const struct {
    std::vector<const char*> files;
    const char* portFolder;
    const char* note;
  } cases[] = {
      {{}, "cert1/device-7/port-2", ""},
      {{"cert1/device-5/port-2/opr-hub.pem", "hub.crt"}, "cert1/device-7/port-2", ""},
      {{"cert1/device-007/port-x/hub/_"}, "cert1/device-007/port-x", ""},
      {{"cert1/device-7/port-2/hub/_", "cert1/device-7/port-3/hub/_", "cert1/device-8/port-2/hub/_"},
       "cert1/device-7/port-3",
       "3 hub port folders found under cert1/, using cert1/device-7/port-3"},
      {{"cert1/device-6/port-2/hub/_", "cert1/device-5/port-2/hub/_"},
       "cert1/device-5/port-2",
       "the certificate folder cert1/device-5/port-2 is for device instance 5, but this device is 7; using it anyway "
       "(rename the folder to device-7 to match); 2 hub port folders found under cert1/, using cert1/device-5/port-2"},
  };
  for (const auto& test : cases) {
    TemporaryFolder folder;
    for (const char* file : test.files) folder.Write(file, "");
    const HubCertPaths paths = Detect(folder.Path(), 7);
    EXPECT_EQ(paths.kind, LayoutKind::cari);
    EXPECT_EQ(paths.opr, folder.Path(test.portFolder) + "/opr-hub.pem");
    EXPECT_EQ(paths.note, test.note);
  }
}

TEST(CertLayout, ResolvesOlderNamesFileByFile) {
  TemporaryFolder folder;
  folder.Write("cert1", "a file, so no tree");
  folder.Write("ca.crt", "");
  folder.Write("hub.key", "");
  HubCertPaths paths = Detect(folder.Path(), 7);
  EXPECT_EQ(paths.kind, LayoutKind::legacy);
  EXPECT_EQ(paths.issuer1, folder.Path("ca.crt"));
  EXPECT_EQ(paths.opr, folder.Path("hub.crt"));  // missing: the name that this layout gives it

  // This one file is enough to turn the layout from legacy to flat, yet the key is still found
  // under its older name, as each path is resolved by itself.
  folder.Write("issuer-certificate.pem", "");
  paths = Detect(folder.Path(), 7);
  EXPECT_EQ(paths.kind, LayoutKind::flat);
  EXPECT_EQ(paths.issuer1, folder.Path("issuer-certificate.pem"));
  EXPECT_EQ(paths.key, folder.Path("hub.key"));
}

// A setting that names a part of the tree would have the hub find no certificates, and make a second key beside them.
TEST(CertLayout, APartOfATreeNamedAsTheFolderIsToldTheFolderThatHoldsIt) {
  const struct {
    std::vector<const char*> files;
    const char* named;  // relative to the folder that holds cert1/
    const char* says;   // empty when nothing is wrong
  } cases[] = {
      {{"cert1/device-7/port-2/hub/_"}, "cert1", "looks like the cert1/ folder of a CARI tree"},
      {{"cert1/issuer/iss-1.pem"}, "cert1/", "looks like the cert1/ folder of a CARI tree"},
      {{"cert1/device-7/port-2/key-hub.pem"}, "cert1/device-7/port-2", "looks like the hub's port folder"},
      {{"site/hub/_", "site/issuer/notes.txt", "site/device-7/readme.txt"}, "site", ""},
      {{}, "new", ""},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.named);
    TemporaryFolder folder;
    for (const char* file : test.files) folder.Write(file, "");
    const HubCertPaths paths = Detect(folder.Path(test.named), 7);
    // Needs its own branch, because a search for an empty text would succeed in any message.
    if (*test.says == '\0') {
      EXPECT_EQ(paths.wrongFolder, "");
      continue;
    }
    EXPECT_NE(paths.wrongFolder.find(test.says), std::string::npos) << paths.wrongFolder;
    // However deep the named folder lies, the advice must lead to the folder above cert1/.
    EXPECT_NE(paths.wrongFolder.find("set sc-cert-dir (or --sc-cert-dir) to \"" + folder.Path() + "\""),
              std::string::npos)
        << paths.wrongFolder;
  }
}

TEST(CertLayout, DeviceFolderNames) {
  // The largest number accepted; the next one up is refused. Seven digits are the limit as well,
  // so 0000000 gives 0 while 00000001 is refused in spite of its small value.
  EXPECT_EQ(ParseDeviceFolderName("device-4194302"), 4194302u);
  EXPECT_EQ(ParseDeviceFolderName("device-0000000"), 0u);
  for (const char* name : {"device-4194303", "device-00000001", "device-", "device-1a", "device-+1", "device- 1"}) {
    EXPECT_FALSE(ParseDeviceFolderName(name)) << name;
  }
}

TEST(CertLayout, PathsUseForwardSlashesAndShowRelativeOnlyInsideTheFolder) {
  EXPECT_EQ(DefaultCariPaths("a\\b\\", 1).issuer2, "a/b/cert1/issuer/iss-2.pem");
  TemporaryFolder folder;
  EXPECT_EQ(DisplayPath(folder.Path() + "/", folder.Path("./x/y.pem")), "x/y.pem");
  EXPECT_EQ(DisplayPath(folder.Path("x"), folder.Path("y.pem")), folder.Path("y.pem"));
}

}  // namespace
}  // namespace CertLayout
