/*
 * Each dialog call goes to the answerer when one is set, and otherwise to the matching QFileDialog
 * function, parented to the stored widget. The single-path kinds take the first path of the
 * answer, and an empty answer gives an empty string.
 */
#include "base/widgets/FileDialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <utility>

namespace orbisk {

FileDialogs::FileDialogs(QWidget* parent) : m_parent(parent) {}

void FileDialogs::SetAnswerer(Answerer answerer) { m_answerer = std::move(answerer); }

QStringList FileDialogs::GetOpenFileNames(const QString& filter) {
    if (m_answerer) return m_answerer(OpenFiles, filter);
    return QFileDialog::getOpenFileNames(m_parent, QString(), QString(), filter);
}

QString FileDialogs::GetOpenFileName(const QString& filter) {
    if (m_answerer) {
        const QStringList answer = m_answerer(OpenFile, filter);
        return answer.isEmpty() ? QString() : answer.first();
    }
    return QFileDialog::getOpenFileName(m_parent, QString(), QString(), filter);
}

QString FileDialogs::GetExistingDirectory(const QString& start) {
    // A start that names no folder is no start at all.
    const QString initial = QFileInfo(start).isDir() ? start : QString();
    if (m_answerer) {
        const QStringList answer = m_answerer(ChooseFolder, initial);
        return answer.isEmpty() ? QString() : answer.first();
    }
    return QFileDialog::getExistingDirectory(m_parent, QString(), initial, QFileDialog::ShowDirsOnly);
}

}  // namespace orbisk
