#include "i18n/FormSection.h"

#include "i18n/TextSplitting.h"

#include <limits>

namespace orbisk {

namespace {

const QString kListSeparator = QStringLiteral("||");

struct NamedProperty {
    const char* name;
    TFormProperty property;
};

constexpr NamedProperty kProperties[] = {
    {"Caption", TFormProperty::Caption}, {"Hint", TFormProperty::Hint},
    {"Text", TFormProperty::Text},       {"Items", TFormProperty::Items},
    {"Columns", TFormProperty::Columns}, {"Left", TFormProperty::Left},
    {"Top", TFormProperty::Top},         {"Width", TFormProperty::Width},
    {"Height", TFormProperty::Height},   {"ItemIndex", TFormProperty::ItemIndex},
    {"Tag", TFormProperty::Tag},
};

}  // namespace

TFormProperty FormPropertyOf(const QString& name) {
    for (const NamedProperty& named : kProperties)
        if (name.compare(QLatin1String(named.name), Qt::CaseInsensitive) == 0) return named.property;
    return TFormProperty::Other;
}

bool IsIntegerProperty(TFormProperty property) {
    switch (property) {
        case TFormProperty::Left:
        case TFormProperty::Top:
        case TFormProperty::Width:
        case TFormProperty::Height:
        case TFormProperty::ItemIndex:
        case TFormProperty::Tag: return true;
        default: return false;
    }
}

std::optional<int> ParseIntegerValue(const QString& value) {
    QString digits = value;
    bool negative = false;
    if (digits.startsWith(u'-') || digits.startsWith(u'+')) {
        negative = digits.startsWith(u'-');
        digits.remove(0, 1);
    }
    int base = 10;
    if (digits.startsWith(u'$')) {
        base = 16;
        digits.remove(0, 1);
    }
    // toLongLong would also take blanks and a second sign; a language file's number has neither.
    if (digits.isEmpty()) return std::nullopt;
    for (const QChar c : digits) {
        const char16_t u = c.unicode();
        const bool decimal = u >= u'0' && u <= u'9';
        const bool hexLetter = (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
        if (!decimal && !(base == 16 && hexLetter)) return std::nullopt;
    }
    bool ok = false;
    const qlonglong magnitude = digits.toLongLong(&ok, base);
    if (!ok) return std::nullopt;
    const qlonglong number = negative ? -magnitude : magnitude;
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()) return std::nullopt;
    return int(number);
}

TFormAssignment ParseFormLine(const QString& line) {
    const auto [value, key] = SplitAtFirst(line, QStringLiteral("="));
    const QString trimmedKey = key.trimmed();
    TFormAssignment assignment;
    assignment.Value = value.trimmed();
    // As everywhere in these files, a value in double quotes loses them (so it may keep blanks at its ends).
    if (assignment.Value.size() >= 2 && assignment.Value.startsWith(u'"') && assignment.Value.endsWith(u'"'))
        assignment.Value = assignment.Value.mid(1, assignment.Value.size() - 2);
    if (trimmedKey.contains(u'.')) {
        const auto [property, component] = SplitAtFirst(trimmedKey, QStringLiteral("."));
        assignment.Component = component.trimmed();
        assignment.PropertyName = property.trimmed();
    } else {
        assignment.PropertyName = trimmedKey;
    }
    assignment.Property = FormPropertyOf(assignment.PropertyName);
    if (IsIntegerProperty(assignment.Property)) assignment.Number = ParseIntegerValue(assignment.Value);
    if (assignment.Property == TFormProperty::Items || assignment.Property == TFormProperty::Columns)
        assignment.Pieces = SplitList(assignment.Value, kListSeparator);
    return assignment;
}

std::vector<TFormAssignment> ParseFormSection(const QStringList& lines) {
    std::vector<TFormAssignment> assignments;
    assignments.reserve(lines.size());
    for (const QString& line : lines) assignments.push_back(ParseFormLine(line));
    return assignments;
}

}  // namespace orbisk
