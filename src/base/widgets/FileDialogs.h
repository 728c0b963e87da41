// The file and folder dialogs the main window opens, behind one seam so that
// tests can answer them as they answer message boxes. An empty answer is a
// Cancel.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace orbisk {

class FileDialogs {
public:
    enum Kind { OpenFiles, OpenFile, ChooseFolder };

    // Given the kind, the filter (files) or the starting folder (folder), returns
    // the chosen paths; none for Cancel.
    using Answerer = std::function<QStringList(Kind kind, const QString& filterOrStart)>;

    explicit FileDialogs(QWidget* parent = nullptr);

    void SetAnswerer(Answerer answerer);

    // Several files, in the order the dialog gives them.
    QStringList GetOpenFileNames(const QString& filter);
    QString GetOpenFileName(const QString& filter);
    // A folder, starting at `start` when that names one; "" for Cancel.
    QString GetExistingDirectory(const QString& start);

private:
    QWidget* m_parent;
    Answerer m_answerer;
};

}  // namespace orbisk
