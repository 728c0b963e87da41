#include "ToolCommandLine.h"

#include <QCommandLineParser>

#include <algorithm>

#include "base/ArgumentText.h"
#include "output/SettingsTable.h"

namespace orbisk {

namespace {

// The settings' names without dashes, as the parser knows them.
QStringList SettingNames() {
    QStringList names;
    for (const SettingRow& row : SettingsTable())
        names << QString::fromUtf8(row.Flag.substr(2).data(), row.Flag.size() - 2);
    return names;
}

// --raw counts only where it leads: "orbisk-convert [-q] --raw [-q] INPUT ...".
// A settings value or a FILE before it makes it a misplaced option instead.
bool RawLeads(const std::vector<std::string>& args) {
    for (const std::string& word : args) {
        if (word == "--raw") return true;
        if (word == "--" || word.size() < 2 || word[0] != '-') return false;
    }
    return false;
}

// The word as typed that holds the first unknown option ("-format" rather
// than the parser's "f").
std::string UnknownWord(const std::vector<std::string>& args, const QStringList& unknown) {
    for (const std::string& word : args) {
        if (word == "--") break;
        if (word.size() < 2 || word[0] != '-') continue;
        const bool longForm = word[1] == '-';
        const QString name = DecodeArgument(word.substr(longForm ? 2 : 1)).section(u'=', 0, 0);
        if (longForm ? unknown.contains(name)
                     : std::any_of(name.begin(), name.end(), [&](QChar c) { return unknown.contains(QString(c)); }))
            return word;
    }
    return unknown.isEmpty() ? std::string() : EncodeArgument(unknown.first());
}

std::string Quote(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

ToolCommandLine ReadToolCommandLine(const std::vector<std::string>& args) {
    ToolCommandLine result;
    const bool raw = RawLeads(args);

    QCommandLineParser parser;
    // "-q" is the only short option; "-qh" would be read as both.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    if (raw) parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    const QCommandLineOption quiet(QStringList{"q", "quiet"});
    const QCommandLineOption help(QStringList{"h", "help"});
    const QCommandLineOption version("version"), rawOption("raw"), plan("plan"), inspect("inspect");
    for (const QCommandLineOption& option : {quiet, help, version, rawOption, plan, inspect}) parser.addOption(option);
    const QStringList settingNames = SettingNames();
    for (const QString& name : settingNames) parser.addOption(QCommandLineOption(name, QString(), "value"));

    QStringList words = DecodeArguments(args);
    words.prepend("orbisk-convert");
    if (!parser.parse(words)) {
        if (!parser.unknownOptionNames().isEmpty()) {
            result.Error = "unknown option " + Quote(UnknownWord(args, parser.unknownOptionNames())) + " (see --help)";
        } else if (!args.empty() && parser.errorText().startsWith("Missing value")) {
            // Only the last word can lack its value: any word after an option is taken as one.
            result.Error = args.back() + " needs a value";
        } else {
            result.Error = parser.errorText().toStdString();
        }
        return result;
    }

    result.Quiet = parser.isSet(quiet);
    for (const QString& name : settingNames)
        if (parser.isSet(name)) result.Settings["--" + name.toStdString()] = EncodeArgument(parser.value(name));
    for (const QString& word : parser.positionalArguments()) result.Words.push_back(EncodeArgument(word));

    if (parser.isSet(help)) {
        result.Mode = ToolMode::Help;
    } else if (parser.isSet(version)) {
        result.Mode = ToolMode::Version;
    } else if (parser.isSet(rawOption)) {
        if (!raw) {
            result.Error = "--raw comes first, before its four words (see --help)";
            return result;
        }
        if (!result.Settings.empty() || parser.isSet(plan) || parser.isSet(inspect)) {
            result.Error = "--raw takes no settings, only -q (see --help)";
            return result;
        }
        result.Mode = ToolMode::Raw;
    } else if (parser.isSet(plan) && parser.isSet(inspect)) {
        result.Error = "--plan and --inspect cannot be combined";
        return result;
    } else {
        result.Mode = parser.isSet(plan)      ? ToolMode::Plan
                      : parser.isSet(inspect) ? ToolMode::Inspect
                                              : ToolMode::Convert;
    }
    result.Ok = true;
    return result;
}

}  // namespace orbisk
