/*
 * Takes configuration text and command-line arguments through option checking, file loading and
 * the two resolving steps, then compares what comes out. The fixture's Resolve does one such
 * start-up from empty results, so a test can call it repeatedly. Values are read from `settings`,
 * the reason for a failed load from `file.error`, and messages from `output` and `errors`, which
 * keep standard output and standard error apart.
 */
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include "hub/app/CommandLine.h"
#include "hub/app/EffectiveSettings.h"
#include "hub/app/HubSettings.h"
#include "hub/support/TemporaryFolder.h"

namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

/// Takes a configuration file and a command line through start-up, keeping what that prints.
struct SettingsTest : testing::Test {
  // True when all steps succeed. The chain stops at the first failure, so after a failed load
  // `settings` still holds its defaults.
  bool Resolve(std::string_view config, std::vector<std::string> arguments = {}, mode_t mode = 0600,
               gid_t group = static_cast<gid_t>(-1)) {
    chmod(folder.Write("hub.conf", config).c_str(), mode);
    // An id of -1 leaves the owner or group as it is, so without a group argument this changes
    // nothing.
    if (chown(path.c_str(), static_cast<uid_t>(-1), group) != 0) ADD_FAILURE() << "cannot change the group";
    const CommandLine options(std::move(arguments));
    file = {};
    settings = {};

    // The result is kept in `usable` so that both captures end even when a step fails; a capture
    // left open would break the next call.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const bool usable = options.CheckKnownOptions() && LoadConfigFile(path, file) &&
                        ResolveIdentitySettings(options, file, settings) &&
                        ResolveServingSettings(options, file, settings);
    output = testing::internal::GetCapturedStdout();
    errors = testing::internal::GetCapturedStderr();
    return usable;
  }

  // `folder` comes before `path`, whose initialiser uses it; members are initialised in order of
  // declaration.
  TemporaryFolder folder;
  std::string path = folder.Path("hub.conf");
  HubSettings file;
  EffectiveSettings settings;
  std::string output;
  std::string errors;
};

TEST_F(SettingsTest, CommandLineWinsOverFileAndFileOverDefault) {
  // In the file the last of two device-id lines counts, while of two --sc-hub-uri options the
  // first does. The empty --device-name gives way to the file's name.
  ASSERT_TRUE(
      Resolve("  # comment\r\n"
              "device-id = 7\r\n"
              "device-id = 4194302\n"
              "\tdevice-name=Plant # 2 = north \n"
              "sc-port = 1000\n"
              "sc-rate-limit = 0\n"
              "http-rate-limit = 0\n"
              "http-rate-limit-total = 9\n"
              "http-bind =\n"
              "http-tls = Yes\n"
              "log-messages = on\n"
              "check-for-updates = no",
              {"--sc-port", "+2000", "--device-name", "", "--log-messages", "OFF", "--sc-send-without-hello",
               "--sc-hub-uri", "wss://first/", "--sc-hub-uri", "wss://second/", "--http-rate-limit-total", "7"}));

  EXPECT_EQ(settings.deviceInstance, 4194302U);
  // Blanks around the value go, but a "#" inside it stays: only one at the start of a line begins
  // a comment.
  EXPECT_EQ(settings.deviceName, "Plant # 2 = north");
  EXPECT_EQ(settings.scPort, 2000);
  EXPECT_FALSE(settings.scPortIsDefault);
  EXPECT_EQ(settings.rateLimit, 0);
  EXPECT_EQ(settings.rateLimitTotal, 50);
  EXPECT_EQ(settings.httpRateLimit, 0);
  EXPECT_EQ(settings.httpRateLimitTotal, 7);
  EXPECT_EQ(settings.httpBind, "127.0.0.1");
  EXPECT_EQ(settings.hubUri, "wss://first/");
  EXPECT_TRUE(settings.httpTls);
  EXPECT_TRUE(settings.sendWithoutHello);
  EXPECT_FALSE(settings.logMessages);
  EXPECT_FALSE(settings.checkForUpdates);
  EXPECT_THAT(output + errors, Not(HasSubstr("ignoring")));
}

TEST_F(SettingsTest, InvalidNumberYieldsToALaterOneOrTheFallback) {
  // 4294967296 is 2 to the 32nd and would become 0, a valid limit, if cut to 32 bits before the
  // range check. Refused, it leaves the file's 3 in force.
  ASSERT_TRUE(Resolve("sc-rate-limit = 3", {"--sc-port", "abc", "--sc-port", "5000", "--sc-rate-limit", "4294967296",
                                            "--deviceID", "4194303", "--sc-network-number", "0"}));
  EXPECT_EQ(settings.scPort, 5000);
  EXPECT_EQ(settings.rateLimit, 3);
  // The whole text is compared, so the order counts: the network number, last among the arguments,
  // is reported first.
  EXPECT_EQ(output,
            "Warning: ignoring invalid --sc-network-number \"0\" (want 1..65534).\n"
            "Warning: ignoring invalid --deviceID \"4194303\" (want 0..4194302); using 389022.\n"
            "Warning: ignoring invalid --sc-port \"abc\" (want 1..65535); using 4443.\n"
            "Warning: ignoring invalid --sc-rate-limit \"4294967296\" (want 0..65535); using 3.\n");
}

TEST_F(SettingsTest, PortIsTheDefaultOnlyWhenNoneIsGiven) {
  // An empty value counts as none given. An invalid one counts as given, although no port can be
  // taken from it.
  const std::pair<std::vector<std::string>, bool> cases[] = {
      {{}, true},
      {{"--sc-port", ""}, true},
      {{"--sc-port", "", "--sc-port", "5000"}, false},
      {{"--sc-port", "abc"}, false},
  };
  for (const auto& [arguments, isDefault] : cases) {
    SCOPED_TRACE(testing::PrintToString(arguments));
    ASSERT_TRUE(Resolve("", arguments));
    EXPECT_EQ(settings.scPortIsDefault, isDefault);
  }
  // A port in the file counts as given even when it equals the default of 4443.
  ASSERT_TRUE(Resolve("sc-port = 4443"));
  EXPECT_FALSE(settings.scPortIsDefault);
}

TEST_F(SettingsTest, WebServerAndHubFunctionMayNotShareAPort) {
  // The web server's default port is 8080, so this one line is enough for a clash.
  EXPECT_FALSE(Resolve("sc-port = 8080"));
  EXPECT_THAT(
      errors,
      HasSubstr("Error: the web server (--http-port / http-port) and BACnet/SC (--sc-port / sc-port) are both set to "
                "port 8080; each needs a port of its own. Change one of them."));
  EXPECT_FALSE(Resolve("http-port = 5000", {"--sc-port", "5000"}));
  EXPECT_TRUE(Resolve("sc-port = 8080", {"--http-port", "8081"}));
}

TEST_F(SettingsTest, RemovedOptionsAreSkippedWithTheirValues) {
  // --port takes its value along, while --xml and --bacnet-ip take none. If --bacnet-ip swallowed
  // the next argument, --sc-port would be lost and the port would not be 5000.
  ASSERT_TRUE(Resolve("", {"--port", "47808", "--xml", "--bacnet-ip", "--sc-port", "5000"}));
  EXPECT_EQ(settings.scPort, 5000);
  EXPECT_THAT(errors, testing::ContainsRegex("--port 47808 - BACnet/IP.*--xml - it was.*--bacnet-ip - BACnet/IP"));
}

TEST_F(SettingsTest, BadLinesAreNamedAndLeaveEarlierValues) {
  const std::pair<std::string, std::string> cases[] = {
      {"sc-port =", path + ":3: ignoring \"sc-port = \" (want 1..65535)."},
      {"http-tls =", path + ":3: ignoring \"http-tls = \" (want true or false)."},
      {"sc-cert-dir = ./certs  # main",
       path + ":3: sc-cert-dir is \"./certs  # main\", as written. \"#\" starts a comment"},
      {"device-name = Plant#2 # hall",
       ":3: device-name is \"Plant#2 # hall\", as written. \"#\" starts a comment only at "
       "the start of a line: put \"# hall\" on a line of its own."},
      {"Sc-Port = 1", path + ":3: ignoring unrecognised key \"Sc-Port\"."},
      {"sc-port 1", path + ":3: ignoring line with no \"=\": \"sc-port 1\"."},
      {"port = 47808", path + ":3: ignoring \"port\" - BACnet/IP was removed"},
      {"dcc-password hunter2", "with no \"=\": \"dcc-password\"."},
      {"SC-Key-Password hunter2", "with no \"=\": \"SC-Key-Password\"."},
      {"http-upload-token: hunter2==", "unrecognised key \"http-upload-token\"."},
      {"dcc-password =", "dcc-password is empty"},
      {"dcc-password = hunter2 # office", ":3: dcc-password holds \"#\" after a space, which is part of it"},
      {"http-upload-token =", "http-upload-token is empty"},
      {"dcc-password = hunter2\nhttp-upload-token = hunter2", "http-upload-token is the same as dcc-password"},
  };
  for (const auto& [line, warning] : cases) {
    SCOPED_TRACE(line);
    // The case's line is the third, after two good ones, which gives the ":3:" in the warnings and
    // shows that the load goes on with the earlier values.
    ASSERT_TRUE(Resolve("sc-port = 1000\nhttp-tls = on\n" + line));
    EXPECT_THAT(errors, HasSubstr(warning));
    // A secret must not be printed even when its line is malformed. In "http-upload-token:
    // hunter2==" the text before the first "=" contains the secret, so the key shown has to end at
    // the colon.
    EXPECT_THAT(errors, Not(HasSubstr("hunter2")));
    EXPECT_TRUE(settings.scPort == 1000 && settings.httpTls);
  }
}

// Going on without such a value would run the hub as another device, or on another port, than the file names.
TEST_F(SettingsTest, ValueThatItsKeyCannotTakeFailsTheLoadAtItsLine) {
  const std::pair<std::string, std::string> cases[] = {
      {"device-id = 5002   # building 9",
       ":2: \"device-id = 5002   # building 9\" is not a number from 0 to 4194302. \"#\" starts a comment only at the "
       "start of a line: put \"# building 9\" on a line of its own."},
      {"sc-port = 65536", ":2: \"sc-port = 65536\" is not a number from 1 to 65535."},
      {"http-tls = Maybe", ":2: \"http-tls = Maybe\" is not true or false (or on/off, yes/no, 1/0)."},
      {"log-messages = on\t# for the tests", ":2: \"log-messages = on\t# for the tests\" is not true or false"},
  };
  for (const auto& [line, error] : cases) {
    SCOPED_TRACE(line);
    // The bad line stands between two ids. The 7 is kept and the 8 is not reached, since the load
    // stops there.
    EXPECT_FALSE(Resolve("device-id = 7\n" + line + "\ndevice-id = 8"));
    // 12 is the length of "config file ", so the comparison covers the prefix, the path and the
    // expected text, and leaves open what follows.
    EXPECT_EQ(file.error.substr(0, error.size() + path.size() + 12), "config file " + path + error);
    EXPECT_EQ(file.deviceId, 7U);
  }
}

TEST_F(SettingsTest, SettingThatCannotBeUsedNamesItsLineInTheFile) {
  EXPECT_FALSE(Resolve("\nsc-port = 8080"));
  EXPECT_THAT(errors, HasSubstr("Change one of them. sc-port is set in config file " + path + ":2.\n"));
  EXPECT_FALSE(Resolve("sc-cert-dir ="));
  EXPECT_THAT(errors, HasSubstr("Error: config file " + path + ":1: the certificate folder"));
  EXPECT_TRUE(Resolve("ip-address = no-such-adapter"));
  EXPECT_THAT(errors, HasSubstr("config file " + path + ":1: ignoring \"ip-address = no-such-adapter\""));
  ASSERT_TRUE(Resolve("http-tls = on\nsc-hub-uri = ws://hub\nhttp-bind = ::1",
                      {"--sc-failover-uri", "wss://other/", "--http-tls"}));
  EXPECT_THAT(settings.filePlaces,
              ElementsAre(testing::Pair("http-bind", path + ":3"), testing::Pair("sc-hub-uri", path + ":2")));
  EXPECT_EQ(settings.hubUrisGiven,
            "sc-hub-uri = ws://hub in config file " + path + ":2, --sc-failover-uri \"wss://other/\"");
  EXPECT_FALSE(Resolve("device-name = " + std::string(129, 'n')));
  EXPECT_THAT(output, HasSubstr("Error: config file " + path + ":1: the device name must be"));
}

TEST_F(SettingsTest, PasswordThatBACnetCannotCarryFailsTheLoad) {
  EXPECT_TRUE(Resolve("dcc-password = " + std::string(20, 'p')));
  EXPECT_EQ(errors, "");

  EXPECT_FALSE(Resolve("\n\ndcc-password = " + std::string(21, 'p') + "\ndcc-password = short"));
  EXPECT_EQ(file.error, "config file " + path +
                            ":3: dcc-password is 21 characters; BACnet allows at most 20 "
                            "(DeviceCommunicationControl / ReinitializeDevice password).");
}

TEST_F(SettingsTest, OnlyASecretThatOthersCanReadIsReported) {
  // Resolve has to succeed as well: the report is a warning, not a reason to refuse the file.
  const auto isReported = [&](std::string_view config, mode_t mode) {
    return Resolve(config, {}, mode) && errors.find("appears readable") != std::string::npos;
  };
  EXPECT_TRUE(isReported("http-upload-token = t", 0604));
  EXPECT_TRUE(isReported("feedback-signing-key = k", 0644));
  EXPECT_FALSE(isReported("http-upload-token = t", 0600));
  EXPECT_FALSE(isReported("http-upload-token =", 0644));
}

// The service reads its configuration, root's file with mode 0640, through the private group of its user; a group that
// is no user's own still counts as others.
TEST_F(SettingsTest, GroupReadIsReportedUnlessTheGroupIsOneUsersOwn) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may give a file to another group";
  // Mode 0640 gives others nothing, so the group alone decides the outcome.
  const auto isReported = [&](gid_t group) {
    return Resolve("sc-key-password = p", {}, 0640, group) && errors.find("appears readable") != std::string::npos;
  };
  constexpr gid_t kNoGroup = 65534;  // Debian's "nogroup", which no user is named after.
  EXPECT_TRUE(isReported(kNoGroup));
  EXPECT_FALSE(isReported(0));  // root's own group
}

TEST_F(SettingsTest, UpdateServiceComesFromTheEnvironment) {
  setenv("VORNHOLT_UPDATE_BASE_URL", "https://updates.example/hub//", 1);
  EXPECT_TRUE(Resolve(""));
  // The environment belongs to the whole process, so the variable is removed before other tests
  // run. The EXPECT above carries on after a failure and lets this line run.
  unsetenv("VORNHOLT_UPDATE_BASE_URL");
  EXPECT_EQ(settings.updateBaseUrl, "https://updates.example/hub");
}

TEST_F(SettingsTest, HubsWithDifferentInstancesHaveDifferentIdentities) {
  const auto uuid = settings.DeviceUuid();
  EXPECT_EQ(std::string(uuid.begin(), uuid.end()), "SCHUB-DEMO-38902");

  settings.deviceInstance ^= 0x010203;
  // The expected octets are "-38902", the end of the default UUID, with the flipped bits applied
  // to the last three: 0x39 ^ 1 = 0x38, 0x30 ^ 2 = 0x32, 0x32 ^ 3 = 0x31.
  EXPECT_THAT(settings.HubConnectorVmac(), ElementsAre(0x2D, 0x33, 0x38, 0x38, 0x32, 0x31));
}

}  // namespace
