// Messages from the chosen language file, English where it says nothing.
#include "i18n/LanguageMessages.h"

#include "support/MediaFixtures.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

using orbisk::LoadMessages;
using orbisk::MessageCatalogue;

// Writes the bytes into the temp dir under the given name and returns the full path.
QString WriteFile(const char* name, const QByteArray& bytes) {
    const QString path = QString::fromStdString(orbisk::test::TempDir()) + "/" + name;
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

// A key in another section is ignored, while the section and key names match regardless of case;
// an empty value is kept, an absent key falls back to English, an unknown key is not stored, and
// whatever was set before loading is gone.
TEST(LoadMessages, PresentKeysAbsentKeysAndEmptyValues) {
    const QString path = WriteFile("German.isl",
                                   "[FrmDUruzazivu]\nMS_Auto=wrong section\n[messages]\n"
                                   "ms_auto=Automatisch\nMS_Ready=\nMS_Unknown=x\n");
    MessageCatalogue catalogue;
    catalogue.SetText("MS_Error", "left over from the language before");
    LoadMessages(catalogue, path);
    EXPECT_EQ(catalogue.Text("MS_Auto"), "Automatisch");
    EXPECT_EQ(catalogue.Text("MS_Ready"), "") << "present but empty shows an empty status line";
    EXPECT_EQ(catalogue.Text("MS_Preview"), "Preview") << "absent gives English";
    EXPECT_EQ(catalogue.Text("MS_Error"), "Error") << "nothing stays from the language before";
    EXPECT_EQ(catalogue.Text("MS_Unknown"), "");
}

TEST(LoadMessages, GbkFileAndMissingFile) {
    // 就绪 in GBK
    const QString path = WriteFile("Chinese.isl", "[Messages]\r\nMS_Ready=\xbe\xcd\xd0\xf7\r\n");
    MessageCatalogue catalogue;
    LoadMessages(catalogue, path);
    EXPECT_EQ(catalogue.Text("MS_Ready"), QString::fromUtf8("就绪"));
    // A missing file leaves every message at its English text, dropping the Chinese loaded just
    // before.
    LoadMessages(catalogue, path + ".missing");
    EXPECT_EQ(catalogue.Text("MS_Ready"), "Ready");
}

}  // namespace
