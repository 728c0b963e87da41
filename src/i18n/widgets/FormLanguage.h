// Applying a window's section of a language file to the window's objects:
// each line names an object by its objectName (letter case ignored) and one of
// the properties of i18n/FormSection, mapped onto the Qt widget it is.
#pragma once

#include "i18n/FormSection.h"

#include <QString>
#include <QStringList>

class QObject;
class QWidget;

namespace orbisk {

enum class PropertyOutcome { Applied, Ignored, BadValue };

// Sets one property of `target`. Ignored when the object has no such property
// (a label has no items); BadValue when the property exists and the value is
// not a number where one is needed. A widget's own Qt property of the same name
// (a radio group's Items and ItemIndex) wins over the mapping by widget kind.
PropertyOutcome SetComponentProperty(QObject* target, bool isForm, const FormAssignment& assignment);

// Applies the lines of a section to `form` in order. Lines naming no object,
// or a property the object lacks, are skipped; a bad value ends the section
// there, the lines before it staying applied. Returns the number of lines applied.
int ApplyFormSection(QWidget* form, const QStringList& lines);

// Applies the section named after the form's objectName from the language
// file at `islPath`; a missing file or section changes nothing. Then names the
// controls by their tips (NameControlsByTheirTips).
int ApplyFormLanguage(QWidget* form, const QString& islPath);

// Gives every control that shows no text of its own (a picture button, a
// slider, an entry field) and has a tip the tip as its accessible name, so a
// screen reader says what it is, in the language of the tip. A name the
// control got otherwise is kept.
void NameControlsByTheirTips(QWidget* form);

}  // namespace orbisk
