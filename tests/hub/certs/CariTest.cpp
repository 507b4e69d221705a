/*
 * Checks the zip reader and writer and the rules for the folder tree that a zip carries. The zip
 * tests mostly write a sound zip, change some of its octets through Patched and compare the reason
 * that ReadZip gives for refusing it. The tree tests work on a Tree directly, handing it to
 * Validate or Inventory with no zip between.
 */
#include <gmock/gmock.h>

#include "hub/certs/cari/CariZip.h"

namespace Cari {
namespace {

using namespace std::string_literals;
using testing::ElementsAre;
using testing::StartsWith;

Tree TreeOf(std::initializer_list<std::string> paths, size_t fileSize = 3) {
  Tree tree;
  for (const std::string& path : paths) {
    path.ends_with('/') ? AddFolder(tree, path) : AddFile(tree, path, std::string(fileSize, 'x'));
  }
  return tree;
}

// Empty when the zip is read.
std::string Refusal(std::string_view zip) {
  Tree tree;
  std::string error;
  return ReadZip(zip, tree, error) ? "" : error;
}

// A zip of just this entry, whatever its name.
std::string ZipOfOne(const std::string& name, std::string content = "content") {
  return WriteZip({{{name, std::move(content)}}, {}});
}

// Overwrites octets at an offset from the last record with the signature.
std::string Patched(std::string zip, const char* signature, size_t offset, const std::string& octets) {
  // rfind picks the last such record, so with two entries the second is changed. As many octets
  // are replaced as are written, so later offsets stay right. The signature has to be in the zip.
  return zip.replace(zip.rfind(signature) + offset, octets.size(), octets);
}

// These open the three kinds of record: the local header before an entry's data, its entry in the
// central directory, and the end record.
constexpr char kLocal[] = "PK\x03\x04";
constexpr char kCentral[] = "PK\x01\x02";
constexpr char kEnd[] = "PK\x05\x06";

TEST(CariZip, ReadsWhatItWrote) {
  Tree written = TreeOf({"cert1/device-1/port-2/hub/", "cert1/d\xC3\xA9j\xC3\xA0"}, 70000);
  AddFile(written, "cert1/empty", "");
  Tree read = TreeOf({"stale"});
  std::string error;
  // 65535 octets is the longest comment that a zip can end with, so the end record has to be found
  // that far from the end of the file.
  ASSERT_TRUE(ReadZip(WriteZip(written) + std::string(65535, 'c'), read, error)) << error;
  EXPECT_EQ(read, written);
}

TEST(CariTree, AFolderBringsEachOfItsParents) {
  Tree tree;
  // The folder is present without its parent. A climb that stopped at the first folder already
  // there would leave "cert1" out.
  tree.folders = {"cert1/device-5"};
  AddFolder(tree, "cert1/device-5/port-2/");
  EXPECT_THAT(tree.folders, ElementsAre("cert1", "cert1/device-5", "cert1/device-5/port-2"));
}

TEST(CariZip, NamesTheFirstProblem) {
  const std::string zip = ZipOfOne("f");
  // Fields are little-endian: "\x01\x10" is 0x1001, or 4097 entries, and "\x01\0\0\x01" is
  // 16777217, one octet over the limit. The content has 7 octets, so sizes of 6 and 8 miss it on
  // either side. The last case renames "g" to "f", its name starting 46 octets into the central
  // entry.
  const std::pair<std::string, const char*> cases[] = {
      {std::string(4194305, 'x'), "the file is 4194305 bytes; the limit is 4194304"},
      {WriteZip({}), "not a zip file"},
      {Patched(zip, kEnd, 8, "\0\0\0\0"s), "the zip file is empty"},
      {zip + std::string(65536, 'c'), "the zip file is damaged (no end-of-central-directory record)"},
      {Patched(zip, kEnd, 4, "\x01"), "multi-part zip files are not supported"},
      {Patched(zip, kEnd, 8, "\x01\x10\x01\x10"), "the zip has 4097 entries; the limit is 4096"},
      {Patched(zip, kEnd, 16, "\xff\xff\xff\xff"), "the zip file is damaged (central directory out of range)"},
      {Patched(zip, kEnd, 8, "\x02\0\x02\0"s), "the zip file is damaged (central directory entry 1)"},
      {Patched(zip, kCentral, 28, "\x02"), "the zip file is damaged (entry name out of range)"},
      {Patched(zip, kCentral, 8, "\x01"), "\"f\" is encrypted; CARI files are not"},
      {Patched(zip, kCentral, 24, "\xff\xff\xff\xff"), "zip64 files are not supported"},
      {Patched(zip, kCentral, 10, "\x63"), "\"f\" uses compression method 99;"},
      {Patched(zip, kCentral, 24, "\x01\0\0\x01"s), "the zip unpacks to more than 16777216 bytes"},
      {Patched(zip, kCentral, 42, "\x01"), "the zip file is damaged (local header for \"f\")"},
      {Patched(zip, kLocal, 28, "\xff\xff"), "the zip file is damaged (data for \"f\" out of range)"},
      {Patched(zip, kCentral, 10, "\0"s), "the zip file is damaged (size of \"f\")"},
      {Patched(zip, kCentral, 24, "\x06"), "could not decompress \"f\""},
      {Patched(zip, kCentral, 24, "\x08"), "could not decompress \"f\""},
      {Patched(zip, kCentral, 16, "bad!"), "\"f\" is damaged (CRC mismatch)"},
      {Patched(WriteZip(TreeOf({"f", "g"})), kCentral, 46, "f"), "\"f\" appears twice in the zip"},
  };
  for (const auto& [damaged, reason] : cases) EXPECT_THAT(Refusal(damaged), StartsWith(reason));
}

TEST(CariZip, RefusesNamesThatLeaveTheTree) {
  for (const std::string name : {"cert1/../x", "./x", "/cert1", "cert1\\x", "c:", "cert1//x", "a\tb", "a\x7f"}) {
    EXPECT_EQ(Refusal(ZipOfOne(name)), "unsafe path in the zip: \"" + name + "\"");
  }
  // One trailing slash marks a folder and is gone from the message: "/" leaves an empty name and
  // "a//" leaves "a/".
  EXPECT_EQ(Refusal(ZipOfOne("/")), "unsafe path in the zip: \"\"");
  EXPECT_EQ(Refusal(ZipOfOne("a//")), "unsafe path in the zip: \"a/\"");
}

TEST(CariZip, ParentFoldersCountTowardsTheUnpackedSize) {
  // The name grows to 65535 characters, the most that its 16-bit length can hold. Its 32767 parent
  // folders have names of 1, 3, 5 and so on up to 65533 characters, together over 1000 million,
  // while the file itself has 7 octets.
  std::string name = "a";
  while (name.size() < 65535) name += "/a";
  EXPECT_EQ(Refusal(ZipOfOne(name)), "the zip unpacks to more than 16777216 bytes");
}

TEST(CariZip, EntriesCannotShareTheirData) {
  Tree tree = TreeOf({"a", "b"}, 0);
  // Pseudo-random octets hardly compress, so the data of "a" fill most of the zip; counted for
  // both entries they are more than it holds.
  for (unsigned value = 1; tree.files["a"].size() < 1000; value = value * 1103515245 + 12345) {
    tree.files["a"] += static_cast<char>(value >> 16);
  }
  // The header of "b" becomes that of "a" in all but the name.
  const std::string zip = WriteZip(tree);
  // find gives the first central entry, that of "a", and Patched overwrites the last, that of "b".
  // The 46 octets stop just before the name.
  EXPECT_EQ(Refusal(Patched(zip, kCentral, 0, zip.substr(zip.find(kCentral), 46))),
            "the zip file is damaged (data for \"b\" out of range)");
}

TEST(CariZip, NoDamagedOctetYieldsOtherContent) {
  const std::string zip = ZipOfOne("cert1/file");
  for (size_t offset = 0; offset < zip.size(); ++offset) {
    EXPECT_NE(Refusal(zip.substr(0, offset)), "");
    for (const char octet : {'\0', '\x7f', '\xff'}) {
      std::string damaged = zip;
      damaged[offset] = octet;
      Tree tree;
      std::string error;
      // Damage may pass where it leaves the content alone, as when the octet already had that
      // value. The name is not compared.
      if (!ReadZip(damaged, tree, error)) continue;
      for (const auto& [name, content] : tree.files) EXPECT_EQ(content, "content") << offset;
    }
  }
}

TEST(CariTree, JudgesEachEntryByTheRulesForRequestsAndResponses) {
  const std::string port = "cert1/device-1/port-2/";
  // Null means the same outcome as in a request, whereas an empty string means no problem in a
  // response.
  const char* const kSame = nullptr;
  const struct {
    std::string path;
    size_t size;
    const char* inRequest;  // how the path's problem begins; empty for none
    const char* inResponse;
  } cases[] = {
      {port + "hub/", 0, "", kSame},
      {"cert1/device-1/router/", 0, "", kSame},
      {"other/", 0, "everything must be inside the cert1/ folder", kSame},
      {"loose", 0, "everything must be inside the cert1/ folder", kSame},
      {"cert1/issuer/", 0, "issuer/ belongs in a response", ""},
      {"cert1/device-4194303/", 0, "a folder in cert1/ must be device-<instance>", kSame},
      {"cert1/device-1/port-a|b/", 0, "a folder in a device folder must be router or port-<id>", kSame},
      {"cert1/device-1/router/x/", 0, "a folder in a device folder must be router or port-<id>", kSame},
      {port + "hub/x/", 0, "unexpected folder", kSame},
      {"cert1/device-5/", 0, "a device folder must contain at least one port-<id> folder", kSame},
      {"cert1/vendor-data", 1048576, "", kSame},
      {"cert1/vendor-data", 1048577, "larger than 1 MB", kSame},
      {"cert1/request-notes.txt", 10240, "", kSame},
      {"cert1/response-notes.txt", 10241, "not a CARI file name", "larger than 10 kB"},
      {"cert1/errors.txt", 20000, "not a CARI file name (cert1/ may hold vendor-data, request-notes.txt)", ""},
      {"cert1/issuer/iss-2.pem", 0, "issuer files belong in a response", ""},
      {"cert1/issuer/iss-3.pem", 0, "issuer files belong in a response", "the issuer folder may only hold"},
      {port + "key-a.pem", 65536, "", kSame},
      {port + "csr-a.pem", 65537, "larger than 64 kB", kSame},
      {port + "opr-a.pem", 0, "a port folder may only hold csr-<name>.pem, key-<name>.pem (no", ""},
      {port + "csr-.pem", 0, "a port folder may only hold", kSame},
      {port + "csr-" + std::string(129, 'n') + ".pem", 0, "a port folder may only hold", kSame},
      {"cert1/device-1/csr-a.pem", 0, "not a place a CARI file can be", kSame},
      // What a Mac adds to a zip that it makes is no part of the tree.
      {"__MACOSX/cert1/issuer/._iss-1.pem", 0, "", kSame},
      {port + "._csr-a.pem", 0, "", kSame},
      {"cert1/.DS_Store", 0, "", kSame},
      {"__MACOSX-not/x", 0, "everything must be inside the cert1/ folder", kSame},
  };
  for (const auto& test : cases) {
    for (const bool asResponse : {false, true}) {
      const std::string expected = asResponse && test.inResponse ? test.inResponse : test.inRequest;
      std::vector<std::string> problems;
      // `port` is in each tree so that device-1 does not add a problem of its own for having no
      // port folder.
      EXPECT_EQ(Validate(TreeOf({port, test.path}, test.size), asResponse, problems), expected.empty()) << test.path;
      if (expected.empty() || problems.empty()) continue;
      const std::string shown = test.path.substr(0, test.path.size() - test.path.ends_with('/'));
      EXPECT_THAT(problems.back(), StartsWith(shown + ": " + expected));
    }
  }

  std::vector<std::string> problems = {"stale"};
  EXPECT_FALSE(Validate({}, true, problems));
  EXPECT_THAT(problems, ElementsAre("cert1/: there is no device-<instance> folder"));
}

TEST(CariTree, ListsRequestsWithWhatLiesBesideThem) {
  const std::vector<CsrEntry> entries = Inventory(
      TreeOf({"cert1/device-01/port-2/csr-hub.pem", "cert1/device-01/port-2/hub/", "cert1/device-2/port-a/csr-x.pem",
              "cert1/device-2/port-a/key-x.pem", "cert1/device-2/router/", "cert1/device-2/port-a/sub/csr-y.pem"}));
  // The folder name is kept as written while its number is parsed: "device-01" gives 1. The key
  // path is empty where no key lies beside the request. The two flags tell of a hub folder in the
  // port and a router folder in the device. The request in "sub" is not listed.
  EXPECT_THAT(entries,
              ElementsAre(testing::FieldsAre("device-01", 1u, "port-2", "hub", "cert1/device-01/port-2/csr-hub.pem",
                                             "cert1/device-01/port-2/opr-hub.pem", "", true, false),
                          testing::FieldsAre("device-2", 2u, "port-a", "x", "cert1/device-2/port-a/csr-x.pem",
                                             "cert1/device-2/port-a/opr-x.pem", "cert1/device-2/port-a/key-x.pem",
                                             false, true)));
}

}  // namespace
}  // namespace Cari
