// Which files the task list takes and how it shows them: the icon a row gets
// from its file name, the order in which dropped files become rows, and the
// open dialog's video filter.
#pragma once

#include <QString>
#include <QStringList>

namespace orbisk {

// Extension lists as the list matches them: upper case, "*.EXT;" each.
extern const char* const kVideoExtensions;
extern const char* const kAudioExtensions;
extern const char* const kPictureExtensions;

// Pictures of ImageList16.
enum TaskIcon : int { IconVideo = 0, IconAudio = 1, IconPicture = 2, IconUnusable = 3 };

// The icon a new row gets before its source is probed: the extension, dot
// included and upper-cased, found inside the video list, else the audio list,
// else the picture list (a substring test, so ".MP" counts as video); a name
// without an extension is unusable.
int IconForFile(const QString& fileName);

// The files of a drop, folders left out (a link is taken as what it leads
// to). Names are texts of ArgumentText.h, so any bytes of a name survive.
QStringList WithoutFolders(const QStringList& files);

// Dropped files become rows in this order: the second to the last, then the
// first, so that the first dropped file ends up added last and selected.
QStringList DropAddOrder(const QStringList& droppedFiles);

// The open dialog's filter: "<word>(<video list>)" with patterns that match
// each extension in any letter case, since file names here are case sensitive
// and "clip.mp4" or "Clip.Mp4" must show as well as "CLIP.MP4".
QString VideoDialogFilter(const QString& videoWord);

// Whether a file name passes that filter's patterns.
bool MatchesVideoFilter(const QString& fileName);

}  // namespace orbisk
