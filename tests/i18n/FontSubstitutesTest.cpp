// The designed font names stand for installed families, and no text of the
// shipped languages shows as boxes in any of them.
#include "i18n/FontSubstitutes.h"

#include "base/IniFile.h"
#include "i18n/LanguageIndex.h"
#include "i18n/TextSplitting.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QRawFont>
#include <QSet>
#include <QTextLayout>
#include <memory>

std::unique_ptr<QCoreApplication> OrbiskMakeTestApplication(int& argc, char** argv) {
    // Only sets the platform when the environment leaves it empty, so a caller's own choice is
    // kept; a QGuiApplication, not just a core one, is built because the font database and text
    // layout below need it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    return std::make_unique<QGuiApplication>(argc, argv);
}

namespace orbisk {
namespace {

// Compares against the full list of family names without regard to letter case.
bool Installed(const QString& family) {
    // Exact names: QFontDatabase::hasFamily would also accept what fontconfig
    // merely aliases to another family.
    return QFontDatabase::families().contains(family, Qt::CaseInsensitive);
}

// Every text the shipped language files give (values of every section).
QString ShippedTexts() {
    QString texts;
    // The macro gives the program folder; the index there decides which language files are read,
    // in its order.
    const LanguageIndex index = LanguageIndex::Read(QString::fromUtf8(ORBISK_APP_DIR) + "/Languages/");
    for (const LanguageEntry& language : index.Entries()) {
        const IniFile file = IniFile::Load(language.IslPath);
        // Only these four sections are gathered; each line is cut at its first "=" by SplitAtFirst
        // and the first piece is appended, with no separator, which is harmless because the texts
        // are later checked one character at a time.
        for (const char* section : {"Messages", "FrmDUruzazivu", "FrmPress", "FrmAutoCut"})
            for (const QString& line : file.SectionLines(section)) texts += SplitAtFirst(line, "=").first;
    }
    return texts;
}

// The characters of `text` that `font` lays out as the missing-glyph box.
QString CharactersShownAsBoxes(const QFont& font, const QString& text) {
    QString boxes;
    // Each code point is laid out once: for "aa b" only 'a' and 'b' are tried, the repeat and the
    // blank being skipped.
    QSet<uint> seen;
    for (const uint code : text.toUcs4()) {
        if (seen.contains(code) || QChar::isSpace(code)) continue;
        seen.insert(code);
        // Builds a one-character string from the single 32-bit code point, so characters outside
        // the basic plane are tried whole.
        const QString character = QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
        QTextLayout layout(character, font);
        // glyphRuns reports nothing until a line has been created between beginLayout and
        // endLayout.
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        // Glyph index 0 is the font's missing-glyph box; a character adds itself once for each
        // such glyph it yields.
        for (const QGlyphRun& run : layout.glyphRuns())
            for (const quint32 glyph : run.glyphIndexes())
                if (glyph == 0) boxes += character;
    }
    return boxes;
}

TEST(FontSubstitutes, EachDesignedNameShowsItsFirstInstalledStandIn) {
    // Called twice on purpose; the substitute count checked below proves the second call added
    // nothing.
    InstallFontSubstitutes();
    InstallFontSubstitutes();
    for (const FontSubstitute& entry : DesignFontSubstitutes()) {
        SCOPED_TRACE(entry.Family.toStdString());
        // The designed family counts when it is itself installed; otherwise the first installed
        // substitute in list order, e.g. substitutes {A, B} with only B installed give B.
        QString expected = Installed(entry.Family) ? entry.Family : QString();
        for (const QString& candidate : entry.Substitutes)
            if (expected.isEmpty() && Installed(candidate)) expected = candidate;
        ASSERT_FALSE(expected.isEmpty()) << "scripts/setup installs a stand-in for every designed family";
        // QFontInfo names the family the font actually resolved to.
        EXPECT_EQ(QFontInfo(QFont(entry.Family)).family().toStdString(), expected.toStdString());
        EXPECT_EQ(QFont::substitutes(entry.Family).size(), entry.Substitutes.size()) << "a second call adds nothing";
    }
}

TEST(FontSubstitutes, NoShippedTextShowsAsBoxesInAnyDesignedFont) {
    InstallFontSubstitutes();
    const QString texts = ShippedTexts();
    // Guards against a vacuous pass: with no language files found the text would be empty and no
    // character could show as a box.
    ASSERT_TRUE(texts.contains(QString::fromUtf8("视频"))) << "the shipped Chinese file is in the program folder";
    for (const FontSubstitute& entry : DesignFontSubstitutes()) {
        // Each designed family is checked at 9 points in both regular and bold.
        for (const bool bold : {false, true}) {
            QFont font(entry.Family);
            font.setPointSize(9);
            font.setBold(bold);
            EXPECT_EQ(CharactersShownAsBoxes(font, texts).toStdString(), "")
                << entry.Family.toStdString() << (bold ? " bold" : "") << " shown as "
                << QFontInfo(font).family().toStdString();
        }
    }
}

}  // namespace
}  // namespace orbisk
