// What one line of a window's section in a language file asks for:
//   Component.Property=Value     (no component, or no '.', means the window itself)
// The window side (widgets/FormLanguage) finds the object and sets the property;
// the rules of reading a line live here.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace orbisk {

enum class FormProperty {
    Caption,  // text shown on a label, button, check box, group, tab, menu entry; a window's title
    Hint,     // tool tip
    Text,     // an edit box's text
    Items,    // the items of a combo box or list, the buttons of a radio group
    Columns,  // the header captions of a list view
    Left,
    Top,
    Width,
    Height,
    ItemIndex,  // the selected item
    Tag,        // a number the window keeps for its own use
    Other,      // anything else: ignored
};

struct FormAssignment {
    QString Component;  // empty: the window itself
    QString PropertyName;
    FormProperty Property = FormProperty::Other;
    QString Value;  // the value as written (trimmed)
    // Integer properties: the number, or none when the value is not one, which
    // ends the section when the property is applied.
    std::optional<int> Number;
    // Items and Columns: the value cut at every "||".
    QStringList Pieces;
};

// Which property a name means; letter case does not count.
FormProperty FormPropertyOf(const QString& name);
bool IsIntegerProperty(FormProperty property);

// A decimal integer as a language file writes it (an optional sign; "$" for
// hexadecimal is taken too); none for anything else or out of range.
std::optional<int> ParseIntegerValue(const QString& value);

// One line of a section.
FormAssignment ParseFormLine(const QString& line);
std::vector<FormAssignment> ParseFormSection(const QStringList& lines);

}  // namespace orbisk
