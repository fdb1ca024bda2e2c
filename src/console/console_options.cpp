/*
 * Turns the console's arguments into a ParsedConsoleArgs and supplies the usage, help and version
 * texts. The table kOptions feeds both the Qt parser and the help page, so the two cannot list
 * different options; acting on a new option still takes code in ParseConsoleArgs. That function
 * notes help and version first, then returns at the first error it finds.
 */
#include "console/console_options.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>
#include <utility>

#include "args/help_text.h"

namespace lumetra {

namespace {

constexpr args::Option kOptions[] = {
    {"--local", "IP", "the console's own address: no adapter search", ""},
    {"--mask", "MASK", "its subnet mask (give both or neither)", ""},
    {"--scan", "", "scan once at start (the demo does)", ""},
    {"--help", "", "this text", "-h"},
    {"--version", "", "the version", ""},
};

constexpr args::Setting kSettings[] = {
    args::kAesKeySetting,     args::kAesIvSetting,   args::kModeFileSetting,
    args::kQuietDumpsSetting, args::kSubnetsSetting, args::kSubnetRateSetting,
};

constexpr args::ExitStatus kExits[] = {
    {0, "the window was closed; --help, --version"},
    {2, "bad arguments, or a bad LUMETRA_AES_KEY, LUMETRA_AES_IV or LUMETRA_SUBNETS setting"},
};

constexpr args::HelpPage kHelp = {
    .program = "lumetra",
    .summary =
        "The operator console for HDMI-over-IP extenders: scans the network, lists every\n"
        "transmitter and receiver, renames, renumbers and routes them, keeps routing\n"
        "presets (modes), sets up and upgrades each device.",
    .options = kOptions,
    .optionNotes =
        "Without --local and --mask the console chooses the Ethernet adapter itself. The\n"
        "toolkit's own options (-platform NAME, -style NAME, ...) are taken as well.",
    .settings = kSettings,
    .exits = kExits,
};

// Qt wants option names without their dashes: "--scan" becomes "scan" and "-h" becomes "h".
QString Bare(std::string_view dashed) {
  while (dashed.starts_with('-')) dashed.remove_prefix(1);
  return QString::fromUtf8(dashed.data(), static_cast<qsizetype>(dashed.size()));
}

// Either name finds the option afterwards: --help becomes the pair "h", "help". Setting a value
// name is what makes Qt expect a value; without it the option is a plain switch.
QCommandLineOption ToQt(const args::Option& o) {
  QStringList names{Bare(o.name)};
  if (!o.alias.empty()) names.prepend(Bare(o.alias));
  QCommandLineOption option(
      names, QString::fromUtf8(o.help.data(), static_cast<qsizetype>(o.help.size())));
  if (o.TakesValue()) {
    option.setValueName(QString::fromUtf8(o.value.data(), static_cast<qsizetype>(o.value.size())));
  }
  return option;
}

std::string Text(const QString& s) {
  return s.toStdString();
}

}  // namespace

// Check error before using options: after an error they may be half filled, for example
// scanAtStart set while local is still empty.
ParsedConsoleArgs ParseConsoleArgs(const std::vector<std::string>& args) {
  ParsedConsoleArgs parsed;
  QCommandLineParser parser;
  // "-name" is one option, as the toolkit spells its own, not a run of one-letter options.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  for (const args::Option& o : kOptions) parser.addOption(ToQt(o));

  // Qt skips the first element as the program's name, so args must hold only what follows it.
  QStringList list{QStringLiteral("lumetra")};
  for (const std::string& a : args) list << QString::fromStdString(a);
  // parse() reports failure through its result, whereas process() would print a message and end
  // the program.
  const bool clean = parser.parse(list);
  parsed.help = parser.isSet(QStringLiteral("help"));
  parsed.version = parser.isSet(QStringLiteral("version"));

  if (!clean) {
    // A value option as the last argument is the only way one of ours can lack its value.
    const QString last = list.constLast();
    for (const args::Option& o : kOptions) {
      if (o.TakesValue() && last == Bare(o.name).prepend(QStringLiteral("--"))) {
        // This wording fits because both options that take a value, --local and --mask, take an
        // address. An option with another kind of value needs its own text.
        parsed.error = std::string(o.name) + " needs an IPv4 address";
        return parsed;
      }
    }
    // An unknown option, named as it was written.
    const QStringList unknown = parser.unknownOptionNames();
    // Qt gives unknown names without dashes, so the list is searched for the original spelling.
    // For "--foo=3" the part before = is "--foo", its bare form "foo" matches, and the message
    // quotes "--foo". With no unknown name the loop is skipped and Qt's own error text is used.
    for (qsizetype i = 1; !unknown.isEmpty() && i < list.size(); ++i) {
      const QString& a = list[i];
      if (a.startsWith(u'-') && Bare(a.section(u'=', 0, 0).toStdString()) == unknown.constFirst()) {
        parsed.error = "unknown option \"" + Text(a.section(u'=', 0, 0)) + "\"";
        return parsed;
      }
    }
    parsed.error = Text(parser.errorText());
    return parsed;
  }
  if (!parser.positionalArguments().isEmpty()) {
    parsed.error =
        "unexpected argument \"" + Text(parser.positionalArguments().constFirst()) + "\"";
    return parsed;
  }
  parsed.options.scanAtStart = parser.isSet(QStringLiteral("scan"));
  const QString local = QStringLiteral("local");
  const QString mask = QStringLiteral("mask");
  for (const QString& name : {local, mask}) {
    // Qt's value() returns the last of several values, so without this check a repeated option
    // would silently override the earlier one.
    if (parser.values(name).size() > 1) {
      parsed.error = "--" + Text(name) + " given more than once";
      return parsed;
    }
  }
  // Keeps an option that was not given (nullopt) apart from one given with an empty value, as in
  // "--local=".
  const auto text = [&parser](const QString& name) -> std::optional<std::string> {
    if (!parser.isSet(name)) return std::nullopt;
    return Text(parser.value(name));
  };
  // ReadLinkAddress judges the two texts together; its error message is passed on unchanged.
  LinkAddressChoice link = ReadLinkAddress(text(local), text(mask));
  if (!link.error.empty()) {
    parsed.error = std::move(link.error);
    return parsed;
  }
  parsed.options.local = link.address;
  return parsed;
}

std::string ConsoleUsage() {
  return args::UsageLine(kHelp);
}

std::string ConsoleHelp() {
  return args::HelpText(kHelp);
}

std::string ConsoleVersion() {
  return args::VersionLine(kHelp.program);
}

}  // namespace lumetra
