// The texts of message boxes and of captions set by code, looked up by their
// MS_ key. Every key has a built-in English text, used until a language file
// gives another, so no box is ever shown empty.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace orbisk {

class MessageCatalogue {
public:
    // Filled with the English defaults.
    MessageCatalogue();

    // The text of `key`; a key the catalogue does not know gives "".
    QString Text(const QString& key) const;
    // Replaces the text of a known key (a language file may set it empty);
    // unknown keys are ignored.
    void SetText(const QString& key, const QString& text);
    // Back to the English defaults.
    void Reset();

    // Every key, in the order of the table below.
    static QStringList Keys();
    static QString EnglishText(const QString& key);

private:
    QHash<QString, QString> m_texts;
};

}  // namespace orbisk
