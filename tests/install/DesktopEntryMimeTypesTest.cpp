// The desktop entry offers the program for the files the Add dialog's video
// filter shows, as the shared MIME database names them: every type the
// database gives one of the filter's extensions is in the entry's MimeType
// list (text types aside: "*.ts" is also a translation source), and every
// listed type is one of those, never a type the dialog would not show.
#include <QFile>
#include <QMimeDatabase>
#include <QSet>

#include <gtest/gtest.h>

#include "tasks/TaskFiles.h"

namespace orbisk {
namespace {

QStringList EntryMimeTypes() {
    QFile file(QStringLiteral(ORBISK_DESKTOP_ENTRY));
    if (!file.open(QIODevice::ReadOnly)) return {};
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith("MimeType=")) return QString::fromUtf8(line.mid(9)).split(u';', Qt::SkipEmptyParts);
    return {};
}

// The filter's extensions as files usually carry them: "*.MP4;" becomes "mp4".
QStringList FilterExtensions() {
    QStringList extensions;
    for (const QString& entry : QString::fromLatin1(kVideoExtensions).split(u';', Qt::SkipEmptyParts))
        extensions << entry.mid(2).toLower();
    return extensions;
}

TEST(DesktopEntryMimeTypes, OfferTheTypesOfTheAddDialogsVideoFilter) {
    const QStringList offered = EntryMimeTypes();
    ASSERT_FALSE(offered.isEmpty()) << "no MimeType line in " << ORBISK_DESKTOP_ENTRY;
    EXPECT_EQ(offered.size(), QSet<QString>(offered.begin(), offered.end()).size()) << "a type is listed twice";

    const QMimeDatabase database;
    QSet<QString> filterTypes;
    int extensionsWithType = 0;
    for (const QString& extension : FilterExtensions()) {
        bool typed = false;
        for (const QMimeType& type : database.mimeTypesForFileName("clip." + extension)) {
            if (type.inherits("text/plain")) continue;
            typed = true;
            filterTypes << type.name();
            EXPECT_TRUE(offered.contains(type.name()))
                << "*." << extension.toStdString() << " is " << type.name().toStdString() << ", not offered";
        }
        extensionsWithType += typed;
    }
    // The database must have answered for most of the list, or this proves nothing.
    EXPECT_GE(extensionsWithType, 12);

    for (const QString& name : offered) {
        // Canonical names only: an alias is not what the database hands the desktop.
        EXPECT_EQ(database.mimeTypeForName(name).name(), name) << name.toStdString() << " is no canonical type";
        EXPECT_TRUE(filterTypes.contains(name))
            << name.toStdString() << " is offered, but the Add dialog shows no file of that type";
    }
}

}  // namespace
}  // namespace orbisk
