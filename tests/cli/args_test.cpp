/*
 * Checks the command-line parser on its own: argument lists go in and the parsed result is
 * compared, with no link or device involved. A parse yields either an invocation, made of global
 * options and one command's own argument struct, or an error text. The accepting tests mostly go
 * through a helper that unwraps the expected struct, while those that look at global options or
 * confirmation use the parse result directly. The last test runs a table of bad lines and looks
 * for a telling piece of text in each error.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/cli_args.h"

namespace lumetra::cli {
namespace {

using Args = std::vector<std::string>;

// Parses args and returns the command as T. A refused line or another command type marks the test
// failed and gives back a default T, so the caller's own checks still run and may fail as well.
// gtest's ASSERT macros need a void function, which is why this uses EXPECT followed by a plain
// return.
template <typename T>
T CommandOf(const Args& args) {
  // The list starts at the first real argument: no program name comes before the command.
  const ParsedArguments p = ParseArguments(args);
  EXPECT_TRUE(p.invocation.has_value()) << p.error;
  if (!p.invocation) return T{};
  EXPECT_TRUE(std::holds_alternative<T>(p.invocation->command));
  // std::get throws when the variant holds another type, so the type is tested again before it is
  // used.
  if (!std::holds_alternative<T>(p.invocation->command)) return T{};
  return std::get<T>(p.invocation->command);
}

// The one MAC that the accepted spellings must give: colons, dashes or twelve bare hex digits. Its
// last four bytes are hex letters, so upper and lower case input are both exercised.
constexpr MacAddress kMac = {0x02, 0x11, 0xAA, 0xBB, 0xCC, 0xDD};

TEST(CliArgs, GlobalOptionsBeforeOrAfterTheCommand) {
  for (const Args& args :
       {Args{"--local", "127.0.0.1", "--mask=255.0.0.0", "--json", "--verbose", "scan"},
        Args{"scan", "--verbose", "--local=127.0.0.1", "--json", "--mask", "255.0.0.0"}}) {
    const ParsedArguments p = ParseArguments(args);
    ASSERT_TRUE(p.invocation) << p.error;
    // The address and mask are read through link just below, so an empty link has to end the test
    // here.
    ASSERT_TRUE(p.invocation->global.link);
    EXPECT_EQ(p.invocation->global.link->ip, Ipv4({127, 0, 0, 1}));
    EXPECT_EQ(p.invocation->global.link->mask, Ipv4({255, 0, 0, 0}));
    EXPECT_TRUE(p.invocation->global.json);
    EXPECT_TRUE(p.invocation->global.verbose);
    // 3 is the scan time when --time is not given.
    EXPECT_EQ(std::get<ScanArgs>(p.invocation->command).seconds, 3);
  }
  // Without the options link stays unset, which is different from an address of zeros, and both
  // flags are off.
  const ParsedArguments plain = ParseArguments({"scan"});
  ASSERT_TRUE(plain.invocation);
  EXPECT_FALSE(plain.invocation->global.link);
  EXPECT_FALSE(plain.invocation->global.json);
  EXPECT_FALSE(plain.invocation->global.verbose);
}

TEST(CliArgs, EveryCommandReadsItsArguments) {
  // Zero is a valid time and must not be taken for "not given", which would show up as the default
  // 3.
  EXPECT_EQ(CommandOf<ScanArgs>({"scan", "--time", "0"}).seconds, 0);
  EXPECT_EQ(CommandOf<ScanArgs>({"scan", "--time=12"}).seconds, 12);

  // The name is UTF-8 and must come through byte for byte.
  const NameArgs name = CommandOf<NameArgs>({"name", "02:11:aa:bb:cc:dd", "Lobby Ü"});
  EXPECT_EQ(name.device, DeviceRef{kMac});
  EXPECT_EQ(name.name, "Lobby Ü");
  // After "--" a name may look like an option.
  EXPECT_EQ(CommandOf<NameArgs>({"name", "0211AABBCCDD", "--", "--json"}).name, "--json");
  // An empty name is a value and is accepted, while an empty mode name or file name is refused in
  // the table of bad lines.
  EXPECT_EQ(CommandOf<NameArgs>({"name", "0211AABBCCDD", ""}).name, "");

  // 65535 and 255 are the top of their ranges: the refusal table has 65536 for the group and 256
  // for the id.
  const GroupArgs group = CommandOf<GroupArgs>({"group", "02-11-AA-BB-CC-DD", "65535"});
  EXPECT_EQ(group.device, DeviceRef{kMac});
  EXPECT_EQ(group.groupId, 65535);
  EXPECT_EQ(CommandOf<IdArgs>({"id", "0211aabbccdd", "255"}).deviceId, 255);
  EXPECT_EQ(CommandOf<RebootArgs>({"reboot", "0211aabbccdd"}).device, DeviceRef{kMac});
  EXPECT_EQ(CommandOf<FactoryResetArgs>({"factory-reset", "0211aabbccdd"}).device, DeviceRef{kMac});
  // --wait is off unless given, and may stand before or after the device.
  EXPECT_FALSE(CommandOf<RebootArgs>({"reboot", "0211aabbccdd"}).wait);
  EXPECT_TRUE(CommandOf<RebootArgs>({"reboot", "--wait", "0211aabbccdd"}).wait);
  EXPECT_TRUE(CommandOf<FactoryResetArgs>({"factory-reset", "0211aabbccdd", "--wait"}).wait);

  // With no setting to write, "ip" is a plain read. Changes() tells the two uses apart, and only
  // the changing one asks for confirmation.
  const IpArgs read = CommandOf<IpArgs>({"ip", "0211aabbccdd"});
  EXPECT_FALSE(read.Changes());
  const IpArgs set = CommandOf<IpArgs>(
      {"ip", "0211aabbccdd", "--ip", "10.0.0.5", "--gateway=10.0.0.1", "--dhcp", "off"});
  EXPECT_TRUE(set.Changes());
  EXPECT_EQ(set.ip, Ipv4({10, 0, 0, 5}));
  // A setting that was not named stays unset rather than getting a default, so a caller can tell
  // "leave it" from a new value.
  EXPECT_FALSE(set.netmask);
  EXPECT_EQ(set.gateway, Ipv4({10, 0, 0, 1}));
  EXPECT_EQ(set.dhcp, false);
  EXPECT_FALSE(set.force);
  EXPECT_EQ(set.seconds, 3);
  EXPECT_EQ(CommandOf<IpArgs>({"ip", "0211aabbccdd", "--dhcp", "on"}).dhcp, true);
  const IpArgs forced =
      CommandOf<IpArgs>({"ip", "0211aabbccdd", "--ip", "10.0.0.5", "--force", "--time", "0"});
  EXPECT_TRUE(forced.force);
  EXPECT_EQ(forced.seconds, 0);

  // Here --rx is a bare flag that picks the family; for "upgrade" the same word takes a file.
  const ShowArgs show = CommandOf<ShowArgs>({"show", "127.0.1.4", "--rx"});
  EXPECT_EQ(show.device, DeviceRef{Ipv4({127, 0, 1, 4})});
  EXPECT_EQ(show.family, DeviceFamily::kRx);

  // With the family given, the assignments are already turned into typed items while parsing:
  // groupId=9 becomes a number and deviceName=Lobby a string.
  const SetArgs s =
      CommandOf<SetArgs>({"set", "127.0.1.1", "--tx", "groupId=9", "deviceName=Lobby"});
  EXPECT_EQ(s.family, DeviceFamily::kTx);
  ASSERT_EQ(s.change.items.size(), 2u);
  EXPECT_EQ(s.change.Number(SetupField::kGroupId), 9u);
  EXPECT_EQ(std::get<std::string>(*s.change.Find(SetupField::kDeviceName)), "Lobby");
  EXPECT_FALSE(s.force);
  const SetArgs sf =
      CommandOf<SetArgs>({"set", "127.0.1.1", "--rx", "ip=10.0.0.5", "--force", "--time=1"});
  EXPECT_TRUE(sf.force);
  EXPECT_EQ(sf.seconds, 1);
  ASSERT_EQ(sf.change.items.size(), 1u);

  // The option's name chooses the firmware kind and its value is the file, so one option carries
  // both.
  const UpgradeArgs up = CommandOf<UpgradeArgs>({"upgrade", "127.0.1.1", "--encoder", "enc.bin"});
  EXPECT_EQ(up.kind, FirmwareKind::kEncoder);
  EXPECT_EQ(up.file, "enc.bin");
  EXPECT_EQ(CommandOf<UpgradeArgs>({"upgrade", "127.0.1.1", "--rx=rx.pkg"}).kind,
            FirmwareKind::kRx);
  EXPECT_EQ(CommandOf<UpgradeArgs>({"upgrade", "127.0.1.1", "--tx", "tx.pkg"}).kind,
            FirmwareKind::kTx);
  EXPECT_TRUE(up.Single());
  // Several targets, by address and by MAC, or whole families: the bulk form.
  const UpgradeArgs bulk = CommandOf<UpgradeArgs>(
      {"upgrade", "127.0.1.3", "02-11-AA-BB-CC-DD", "--rx", "rx.pkg", "--keep-going", "--time=1"});
  // The size is asserted first because the next lines index the list. std::get then also proves
  // which kind each target was read as, since it throws on the other one.
  ASSERT_EQ(bulk.targets.size(), 2u);
  EXPECT_EQ(std::get<Ipv4>(bulk.targets[0]), Ipv4({127, 0, 1, 3}));
  EXPECT_EQ(std::get<MacAddress>(bulk.targets[1]), kMac);
  EXPECT_TRUE(bulk.keepGoing);
  EXPECT_EQ(bulk.seconds, 1);
  EXPECT_FALSE(bulk.Single());
  // Whole families stand in for a target list, and both may be given with one package.
  const UpgradeArgs all = CommandOf<UpgradeArgs>({"upgrade", "--all-tx", "--all-rx", "--rx=r"});
  EXPECT_TRUE(all.allTx && all.allRx && all.targets.empty());
  EXPECT_FALSE(all.Single());
  EXPECT_FALSE(CommandOf<UpgradeArgs>({"upgrade", "0211AABBCCDD", "--rx", "r"}).Single());

  EXPECT_TRUE(CommandOf<ExportArgs>({"export", "--with-setup"}).withSetup);
  EXPECT_EQ(CommandOf<ExportArgs>({"export", "--time", "0"}).seconds, 0);
  const ImportArgs imp = CommandOf<ImportArgs>({"import", "site.json", "--dry-run"});
  EXPECT_EQ(imp.file, "site.json");
  EXPECT_TRUE(imp.dryRun);
  EXPECT_FALSE(imp.force);
  EXPECT_TRUE(CommandOf<ImportArgs>({"import", "site.json", "--force"}).force);
  // The result is dropped on purpose, because the helper's own checks are the test. --version also
  // wins over a command given before it.
  CommandOf<VersionArgs>({"--version"});
  CommandOf<VersionArgs>({"scan", "--version"});

  // "modes" without an action means list.
  EXPECT_EQ(CommandOf<ModesArgs>({"modes"}).action, ModesAction::kList);
  EXPECT_EQ(CommandOf<ModesArgs>({"modes", "list"}).action, ModesAction::kList);
  const ModesArgs apply =
      CommandOf<ModesArgs>({"modes", "apply", "Night & Day", "--dry-run", "--time", "1"});
  EXPECT_EQ(apply.action, ModesAction::kApply);
  EXPECT_EQ(apply.name, "Night & Day");
  EXPECT_TRUE(apply.dryRun);
  EXPECT_EQ(apply.seconds, 1);
  // An option may stand between the action and the name without being taken for the name.
  const ModesArgs save = CommandOf<ModesArgs>({"modes", "save", "--replace", "Ünïcode"});
  EXPECT_TRUE(save.replace);
  EXPECT_EQ(save.name, "Ünïcode");
  EXPECT_EQ(CommandOf<ModesArgs>({"modes", "delete", "x"}).action, ModesAction::kDelete);

  // An empty command stands for help in general; a named one asks for that command's help.
  EXPECT_EQ(CommandOf<HelpArgs>({"help"}).command, "");
  EXPECT_EQ(CommandOf<HelpArgs>({"-h"}).command, "");
  EXPECT_EQ(CommandOf<HelpArgs>({"--help", "modes"}).command, "modes");
  CommandOf<CompletionArgs>({"--completion", "bash"});
  CommandOf<CompletionArgs>({"--completion=bash"});
}

// Every command that names a device takes its IPv4 address or its MAC.
TEST(CliArgs, DeviceCommandsTakeAnAddressOrAMac) {
  const DeviceRef byIp = Ipv4({127, 0, 1, 3});
  const DeviceRef byMac = kMac;
  for (const auto& [text, want] :
       {std::pair{"127.0.1.3", byIp}, std::pair{"02:11:aa:bb:cc:dd", byMac}}) {
    const std::string t = text;
    EXPECT_EQ(CommandOf<NameArgs>({"name", t, "Lobby"}).device, want) << t;
    EXPECT_EQ(CommandOf<GroupArgs>({"group", t, "4"}).device, want) << t;
    EXPECT_EQ(CommandOf<IdArgs>({"id", t, "4"}).device, want) << t;
    EXPECT_EQ(CommandOf<IpArgs>({"ip", t, "--dhcp", "true"}).device, want) << t;
    EXPECT_EQ(CommandOf<RebootArgs>({"reboot", t, "--time", "0"}).device, want) << t;
    EXPECT_EQ(CommandOf<FactoryResetArgs>({"factory-reset", t}).device, want) << t;
    EXPECT_EQ(CommandOf<ShowArgs>({"show", t}).device, want) << t;
    EXPECT_EQ(CommandOf<SetArgs>({"set", t, "channel=4"}).device, want) << t;
    EXPECT_EQ(CommandOf<RouteArgs>({"route", t, "4"}).rx, want) << t;
    // at() throws if the parse failed and left no targets, where [] would read past the end of an
    // empty vector.
    EXPECT_EQ(CommandOf<UpgradeArgs>({"upgrade", t, "--rx", "f"}).targets.at(0), want) << t;
  }
  // Without --tx or --rx the family is the device's own (found by the scan); the assignments
  // are kept to be read again against it.
  const ShowArgs show = CommandOf<ShowArgs>({"show", "127.0.1.3", "--time", "0"});
  EXPECT_FALSE(show.family);
  EXPECT_EQ(show.seconds, 0);
  // osdMode is accepted here but refused together with --tx, so without a family the check against
  // the device's own family has to wait. A field that is unknown altogether, such as noSuchField,
  // is still refused at once.
  const SetArgs set = CommandOf<SetArgs>({"set", "127.0.1.3", "osdMode=2", "name=Hall"});
  EXPECT_FALSE(set.family);
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(set.assignments, (std::vector<std::string>{"osdMode=2", "name=Hall"}));
  EXPECT_EQ(CommandOf<ShowArgs>({"show", "127.0.1.3", "--tx"}).family, DeviceFamily::kTx);
  EXPECT_EQ(CommandOf<IpArgs>({"ip", "127.0.1.3", "--dhcp", "false"}).dhcp, false);
}

TEST(CliArgs, QuietAndYesAreGlobalWithShortForms) {
  // The short forms go before the command and the long ones after it; both must set the same two
  // flags.
  for (const Args& args :
       {Args{"-q", "-y", "reboot", "127.0.1.1"}, Args{"reboot", "127.0.1.1", "--quiet", "--yes"}}) {
    const ParsedArguments p = ParseArguments(args);
    ASSERT_TRUE(p.invocation) << p.error;
    EXPECT_TRUE(p.invocation->global.quiet);
    EXPECT_TRUE(p.invocation->global.yes);
  }
  const ParsedArguments plain = ParseArguments({"reboot", "127.0.1.1"});
  ASSERT_TRUE(plain.invocation);
  EXPECT_FALSE(plain.invocation->global.quiet);
  EXPECT_FALSE(plain.invocation->global.yes);
}

// The commands that take a device off the air ask first; the others do not.
TEST(CliArgs, CommandsThatTakeADeviceOffTheAirNeedConfirmation) {
  // What counts is the effect, not just the command: "set" asks for mask, dhcp or macAddress but
  // not for channel and name, "import" does not ask on a dry run, and "upgrade" asks for several
  // targets or a family but not for one address.
  const struct {
    Args args;
    bool asks;
  } cases[] = {
      {{"reboot", "127.0.1.1"}, true},
      {{"factory-reset", "0211AABBCCDD"}, true},
      {{"ip", "127.0.1.1", "--ip", "127.0.9.9"}, true},
      {{"ip", "127.0.1.1", "--dhcp", "on"}, true},
      {{"ip", "127.0.1.1"}, false},
      {{"set", "127.0.1.1", "mask=255.0.0.0"}, true},
      {{"set", "127.0.1.1", "--tx", "dhcp=off"}, true},
      {{"set", "127.0.1.1", "--tx", "macAddress=0211AABBCCDD"}, true},
      {{"set", "127.0.1.1", "--tx", "channel=3", "name=x"}, false},
      {{"import", "site.json"}, true},
      {{"import", "site.json", "--dry-run"}, false},
      {{"upgrade", "--all-rx", "--rx", "f"}, true},
      {{"upgrade", "127.0.1.1", "127.0.1.2", "--tx", "f"}, true},
      {{"upgrade", "127.0.1.1", "--tx", "f"}, false},
      {{"modes", "apply", "a"}, false},
      {{"group", "127.0.1.1", "3"}, false},
      {{"scan"}, false},
  };
  for (const auto& c : cases) {
    const ParsedArguments p = ParseArguments(c.args);
    // The command is read through invocation next, so a line that fails to parse ends the whole
    // test, not just this case.
    ASSERT_TRUE(p.invocation) << c.args[0] << ": " << p.error;
    std::string what;
    EXPECT_EQ(NeedsConfirmation(p.invocation->command, &what), c.asks)
        << c.args[0] << " " << c.args[1];
    // The text for the question is filled exactly when confirmation is needed; otherwise it stays
    // empty.
    EXPECT_EQ(what.empty(), !c.asks) << what;
  }
}

// Each bad command line is refused, with a message that names what is wrong.
TEST(CliArgs, RefusesWithAMessageNamingTheArgument) {
  const struct {
    Args args;
    // Text that must occur somewhere in the error, so the rest of the wording is free to change.
    const char* named;
  } cases[] = {
      {{}, "no command"},
      {{"frobnicate"}, "frobnicate"},
      {{"--bogus", "scan"}, "--bogus"},
      {{"scan", "--ip", "1.2.3.4"}, "--ip"},
      {{"--local", "127.0.0", "scan"}, "--local"},
      {{"--mask", "255.255.255.256", "scan"}, "--mask"},
      {{"--local"}, "--local"},
      // Both or neither, and a contiguous mask: the rule of the console and lumetrad.
      {{"--local", "127.0.0.1", "scan"}, "--local and --mask must be given together"},
      {{"--mask", "255.0.0.0", "scan"}, "--local and --mask must be given together"},
      {{"--local", "127.0.0.1", "--mask", "255.0.255.0", "scan"}, "contiguous"},
      {{"--json=yes", "scan"}, "--json"},
      {{"--json", "--json", "scan"}, "--json"},
      {{"scan", "--time", "-1"}, "--time"},
      {{"scan", "--time", "1.5"}, "--time"},
      {{"scan", "extra"}, "scan"},
      {{"group", "zz", "5"}, "MAC"},
      {{"group", "0211AABBCCD", "5"}, "MAC"},
      {{"group", "0211AABBCCDD", "65536"}, "N"},
      {{"group", "0211AABBCCDD", "-1"}, "N"},
      {{"group", "0211AABBCCDD"}, "group"},
      {{"id", "0211AABBCCDD", "256"}, "N"},
      {{"id", "0211AABBCCDD", "x"}, "N"},
      {{"name", "0211AABBCCDD", std::string(33, 'a')}, "TEXT"},
      {{"name", "0211AABBCCDD", "bad\xC3("}, "TEXT"},
      {{"ip", "0211AABBCCDD", "--ip", "1.2.3"}, "--ip"},
      {{"ip", "0211AABBCCDD", "--netmask", "x"}, "--netmask"},
      {{"ip", "0211AABBCCDD", "--dhcp", "maybe"}, "--dhcp"},
      {{"ip", "0211AABBCCDD", "--dhcp"}, "--dhcp"},
      {{"ip", "0211AABBCCDD", "--time", "soon"}, "--time"},
      {{"scan", "--force"}, "--force"},
      {{"show", "127.0.1.1", "--tx", "--force"}, "--force"},
      {{"reboot", "02:11:AA:BB:CC"}, "MAC"},
      {{"show", "127.0.1.1", "--tx", "--rx"}, "--tx"},
      {{"show", "host", "--tx"}, "IP"},
      {{"set", "0211AABBCCDD", "osdMode=1", "fHdKBitrate=5000"}, "osdMode"},
      {{"set", "127.0.1.1", "noSuchField=1"}, "noSuchField"},
      {{"route", "rx", "1"}, "RX"},
      {{"help", "frobnicate"}, "frobnicate"},
      {{"help", "scan", "show"}, "help"},
      {{"--completion", "zsh"}, "bash"},
      {{"--quiet", "--verbose", "scan"}, "--quiet"},
      {{"-q", "-q", "scan"}, "--quiet"},
      {{"set", "127.0.1.1", "--tx"}, "set"},
      {{"set", "127.0.1.1", "--tx", "osdMode=1"}, "osdMode"},
      {{"set", "127.0.1.1", "--rx", "groupId=70000"}, "groupId"},
      {{"upgrade", "127.0.1.1"}, "--tx FILE"},
      {{"upgrade", "127.0.1.1", "--tx", "a", "--rx", "b"}, "--tx FILE"},
      {{"upgrade", "127.0.1.1", "--tx", ""}, "file"},
      {{"upgrade", "--rx", "r"}, "--all-rx"},
      {{"upgrade", "127.0.1", "--rx", "r"}, "TARGET"},
      {{"upgrade", "--all-rx", "--rx", "r", "--time", "x"}, "--time"},
      {{"upgrade", "--all-rx", "--all-rx", "--rx", "r"}, "--all-rx"},
      {{"export", "extra"}, "export"},
      {{"export", "--dry-run"}, "--dry-run"},
      {{"import"}, "import"},
      {{"import", ""}, "file"},
      {{"import", "a.json", "--with-setup"}, "--with-setup"},
      {{"modes", "rename", "a"}, "rename"},
      {{"modes", "show"}, "NAME"},
      {{"modes", "list", "a"}, "NAME"},
      {{"modes", "delete", "a", "--dry-run"}, "--dry-run"},
      {{"modes", "apply", "a", "--replace"}, "--replace"},
      {{"modes", "show", "a", "--time", "1"}, "--time"},
      {{"modes", "save", ""}, "NAME"},
      {{"modes", "save", std::string(33, 'a')}, "NAME"},
      {{"modes", "save", "bell\x07"}, "control"},
  };
  for (const auto& c : cases) {
    const ParsedArguments p = ParseArguments(c.args);
    std::string line;
    // The arguments are joined only to show in a failure which case it was; for the empty list
    // this stays empty.
    for (const auto& a : c.args) line += a + " ";
    // Both halves matter: a refused line must leave no invocation that a caller could run, and
    // must also say why.
    EXPECT_FALSE(p.invocation.has_value()) << line;
    EXPECT_NE(p.error.find(c.named), std::string::npos) << line << "-> " << p.error;
  }
}

}  // namespace
}  // namespace lumetra::cli
