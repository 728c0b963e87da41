/*
 * Turns each line of a window's language-file section into a FormAssignment: the line is cut at
 * its first '=', the key at its first '.', the property name is matched without regard to case,
 * and then the value is read as an integer or cut at "||", as that property needs.
 */
#include "i18n/FormSection.h"

#include "i18n/TextSplitting.h"

#include <limits>

namespace orbisk {

namespace {

const QString kListSeparator = QStringLiteral("||");

struct NamedProperty {
    const char* name;
    FormProperty property;
};

// FormPropertyOf searches this table in order; a name missing from it yields Other.
constexpr NamedProperty kProperties[] = {
    {"Caption", FormProperty::Caption}, {"Hint", FormProperty::Hint},
    {"Text", FormProperty::Text},       {"Items", FormProperty::Items},
    {"Columns", FormProperty::Columns}, {"Left", FormProperty::Left},
    {"Top", FormProperty::Top},         {"Width", FormProperty::Width},
    {"Height", FormProperty::Height},   {"ItemIndex", FormProperty::ItemIndex},
    {"Tag", FormProperty::Tag},
};

}  // namespace

FormProperty FormPropertyOf(const QString& name) {
    for (const NamedProperty& named : kProperties)
        if (name.compare(QLatin1String(named.name), Qt::CaseInsensitive) == 0) return named.property;
    return FormProperty::Other;
}

bool IsIntegerProperty(FormProperty property) {
    switch (property) {
        case FormProperty::Left:
        case FormProperty::Top:
        case FormProperty::Width:
        case FormProperty::Height:
        case FormProperty::ItemIndex:
        case FormProperty::Tag: return true;
        default: return false;
    }
}

// Example: "-$1F" sets negative, switches to base 16 and leaves digits "1F", so the magnitude is
// 31 and the result is -31; "+" alone leaves no digits and gives none.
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
    // The character check above lets only valid digits through, so a failure here means the digits
    // overflow qlonglong.
    const qlonglong magnitude = digits.toLongLong(&ok, base);
    if (!ok) return std::nullopt;
    const qlonglong number = negative ? -magnitude : magnitude;
    // The range check runs after the sign is applied, so "-2147483648" is accepted while
    // "2147483648" is not.
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()) return std::nullopt;
    return int(number);
}

FormAssignment ParseFormLine(const QString& line) {
    // SplitAtFirst returns {after, before}: "Caption=a=b" gives key "Caption" and value "a=b", and
    // a line without '=' becomes a key with an empty value.
    const auto [value, key] = SplitAtFirst(line, QStringLiteral("="));
    const QString trimmedKey = key.trimmed();
    FormAssignment assignment;
    assignment.Value = value.trimmed();
    // As everywhere in these files, a value in double quotes loses them (so it may keep blanks at its ends).
    if (assignment.Value.size() >= 2 && assignment.Value.startsWith(u'"') && assignment.Value.endsWith(u'"'))
        assignment.Value = assignment.Value.mid(1, assignment.Value.size() - 2);
    // Only the first '.' splits: "Button1.Caption" gives component "Button1" and property
    // "Caption", while "a.b.c" gives property "b.c", which matches nothing and becomes Other.
    if (trimmedKey.contains(u'.')) {
        const auto [property, component] = SplitAtFirst(trimmedKey, QStringLiteral("."));
        assignment.Component = component.trimmed();
        assignment.PropertyName = property.trimmed();
    } else {
        assignment.PropertyName = trimmedKey;
    }
    assignment.Property = FormPropertyOf(assignment.PropertyName);
    if (IsIntegerProperty(assignment.Property)) assignment.Number = ParseIntegerValue(assignment.Value);
    // The value is cut after its quotes are removed, so a "||" inside quotes still separates
    // pieces.
    if (assignment.Property == FormProperty::Items || assignment.Property == FormProperty::Columns)
        assignment.Pieces = SplitList(assignment.Value, kListSeparator);
    return assignment;
}

std::vector<FormAssignment> ParseFormSection(const QStringList& lines) {
    std::vector<FormAssignment> assignments;
    assignments.reserve(lines.size());
    for (const QString& line : lines) assignments.push_back(ParseFormLine(line));
    return assignments;
}

}  // namespace orbisk
