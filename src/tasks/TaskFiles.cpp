/*
 * Sorts task-list files by extension and builds the video filter. The icon test looks for the
 * upper-cased extension inside the semicolon-separated lists, while the dialog filter and
 * MatchesVideoFilter share the same any-case globs from VideoPatterns, so a name the dialog shows
 * also passes the match.
 */
#include "tasks/TaskFiles.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>

#include "base/ArgumentText.h"

namespace orbisk {

const char* const kVideoExtensions =
    "*.3GP;*.ASF;*.AVI;*.AVM;*.AVS;*.DAT;*.FLV;*.MKV;*.MOV;*.MP4;*.MPEG;*.MPG;*.NSV;*.OGM;*.RM;*.RMVB;*.TP;*.TS;"
    "*.VOB;*.WMV;";
const char* const kAudioExtensions =
    "*.AAC;*.AC3;*.APE;*.DTS;*.FLAC;*.M4A;*.MKA;*.MP2;*.MP3;*.MPA;*.MPC;*.OFR;*.OGG;*.RA;*.TTA;*.WAV;*.WMA;";
const char* const kPictureExtensions = "*.BMP;*.GIF;*.JPEG;*.JPG;*.PNG;";

namespace {

// "*.MP4" becomes "*.[mM][pP]4": a glob both Qt's and the desktop's dialogs read
// without regard to the case of the name.
QString AnyCasePattern(const QString& pattern) {
    QString result;
    // Only letters are bracketed; '*', '.' and digits are copied, so "*.3GP" becomes
    // "*.3[gG][pP]".
    for (QChar c : pattern) {
        if (c.isLetter())
            result += u'[' + c.toLower() + c.toUpper() + u']';
        else
            result += c;
    }
    return result;
}

QStringList VideoPatterns() {
    QStringList patterns;
    // The list ends in ';', so skipping empty parts drops the empty last entry.
    for (const QString& entry : QString::fromLatin1(kVideoExtensions).split(u';', Qt::SkipEmptyParts))
        patterns << AnyCasePattern(entry);
    return patterns;
}

}  // namespace

int IconForFile(const QString& fileName) {
    const QString name = QFileInfo(fileName).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0 || dot == name.size() - 1) return IconUnusable;  // "name." has no extension either
    // The dot is kept so the test matches ".TS" and not just the letters TS inside another
    // extension.
    const QString extension = name.mid(dot).toUpper();
    if (QString::fromLatin1(kVideoExtensions).contains(extension)) return IconVideo;
    if (QString::fromLatin1(kAudioExtensions).contains(extension)) return IconAudio;
    if (QString::fromLatin1(kPictureExtensions).contains(extension)) return IconPicture;
    return IconUnusable;
}

QStringList WithoutFolders(const QStringList& files) {
    QStringList kept;
    for (const QString& file : files) {
        struct stat info {};
        // A name that stat cannot read is kept as a file.
        if (stat(EncodeArgument(file).c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
        kept << file;
    }
    return kept;
}

QStringList DropAddOrder(const QStringList& droppedFiles) {
    if (droppedFiles.isEmpty()) return {};
    // With ["a","b","c"] this gives ["b","c","a"]; a single file stays as it is.
    QStringList order = droppedFiles.mid(1);
    order << droppedFiles.first();
    return order;
}

QString VideoDialogFilter(const QString& videoWord) {
    return videoWord + u'(' + QString::fromLatin1(kVideoExtensions) + QStringLiteral(") (") +
           VideoPatterns().join(u' ') + u')';
}

bool MatchesVideoFilter(const QString& fileName) {
    const QString name = QFileInfo(fileName).fileName();
    for (const QString& pattern : VideoPatterns()) {
        // The glob's regular expression is anchored to the whole name, and it is rebuilt for each
        // pattern on every call.
        const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(pattern));
        if (re.match(name).hasMatch()) return true;
    }
    return false;
}

}  // namespace orbisk
