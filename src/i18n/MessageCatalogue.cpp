/*
 * Holds the message texts in a hash seeded from a fixed table of 29 keys with their English texts.
 * The same table supplies the key list and each key's English fallback. SetText only overwrites
 * keys the table put there, so the set of keys in the hash stays the table's own.
 */
#include "i18n/MessageCatalogue.h"

#include <array>
#include <utility>

namespace orbisk {

namespace {

struct DefaultText {
    const char* Key;
    const char* Text;
};

// In the order a language file's Messages section lists them.
constexpr std::array<DefaultText, 29> kDefaults{{
    {"MS_Auto", "Auto"},
    {"MS_Preview", "Preview"},
    {"MS_Ready", "Ready"},
    {"MS_Pause", "Pause"},
    {"MS_Resume", "Resume"},
    {"MS_Close", "Ok"},
    {"MS_Error", "Error"},
    {"MS_ErrorLib", "Can not load library!"},
    {"MS_ErrorOpen", "File open error:"},
    {"MS_ErrorCvt", "Cannot do convert, error:"},
    {"MS_ErrorSettings", "The settings could not be saved:"},
    {"MS_ErrorWatermark", "the watermark is on, but no image is chosen for it."},
    {"MS_Info", "Information"},
    {"MS_InfoWait", "Please wait for the last task to complete"},
    {"MS_InfoNoFile", "Please add and select video files."},
    {"MS_InfoNoTask", "No conversion tasks!"},
    {"MS_InfoCancelTask", "Really want to cancel all the tasks?"},
    {"MS_InfoComplet", "Completed all the tasks."},
    {"MS_InfoSeek", "Can not be positioned correctly!"},
    {"MS_InfoConfirm", "1% conversion tasks are about to start:2%Are you sure?"},
    {"MS_InfoDelAll", "Remove all tasks, are you sure?"},
    {"MS_InfoDelSel", "Remove checked tasks, are you sure?"},
    {"MS_InfoDelUnSel", "Remove unchecked tasks, are you sure?"},
    {"MS_InfoLocat", "Locating..."},
    {"MS_InfoStopping", "Stopping..."},
    {"MS_Video", "Video"},
    {"MS_Yes", "Yes"},
    {"MS_No", "No"},
    {"MS_OK", "OK"},
}};

}  // namespace

MessageCatalogue::MessageCatalogue() { Reset(); }

QString MessageCatalogue::Text(const QString& key) const { return m_texts.value(key); }

void MessageCatalogue::SetText(const QString& key, const QString& text) {
    auto it = m_texts.find(key);
    // find is used instead of operator[] so that an unknown key is not inserted.
    if (it != m_texts.end()) *it = text;
}

void MessageCatalogue::Reset() {
    // Clearing first drops any language's texts before the defaults go back in.
    m_texts.clear();
    for (const DefaultText& entry : kDefaults)
        m_texts.insert(QString::fromLatin1(entry.Key), QString::fromUtf8(entry.Text));
}

QStringList MessageCatalogue::Keys() {
    // The list is built from the table rather than the hash, so it keeps the order of kDefaults.
    QStringList keys;
    for (const DefaultText& entry : kDefaults) keys << QString::fromLatin1(entry.Key);
    return keys;
}

QString MessageCatalogue::EnglishText(const QString& key) {
    // A linear search of the table; an unknown key gives an empty string.
    for (const DefaultText& entry : kDefaults)
        if (key == QLatin1String(entry.Key)) return QString::fromUtf8(entry.Text);
    return {};
}

}  // namespace orbisk
