// File names are bytes on this system, not necessarily UTF-8, while Qt's file
// classes name files by QString and cannot name a file whose bytes are not
// UTF-8 (Qt 6 decodes them lossily). So the rules touch files through the
// byte paths here, and turn a path into a QString only to show or compare it,
// through the file-name codec.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <string>

namespace orbisk {

// The path as text, by the file-name codec (for display and comparison only:
// bytes that are not UTF-8 do not survive the way back).
QString PathToQString(const std::string& path);

// The bytes of the file name a text names, by the file-name codec.
std::string QStringToPath(const QString& path);

// True while anything exists under path, a dangling link included: writing
// there would replace it or write through the link.
bool PathTaken(const std::string& path);

// The whole file; nothing when it cannot be read or is no regular file (a
// FIFO or a device is never waited for).
std::optional<QByteArray> ReadWholeFile(const std::string& path);

enum class NewFile { Written, Taken, Failed };

// Creates path exclusively and writes bytes into it. Taken when something
// already has the name; a file that could not be written completely is removed.
// Failed leaves the system's reason in errno.
NewFile WriteNewFile(const std::string& path, const QByteArray& bytes);

// "dir/name", with the "/" only where dir lacks it; name alone for an empty dir.
std::string JoinPath(const std::string& dir, const std::string& name);

}  // namespace orbisk
