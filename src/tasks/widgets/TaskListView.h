// ListViewFiles: one row per source file, each row owning its task record.
// A report view with check boxes, one selected row at most and the columns
// "Video File", "Output Format", "Total Time", "Clip Time", "Progress". Files
// dropped from a file manager onto this list (and only here) are announced
// with FilesDropped in the order they were dropped.
#pragma once

#include <QStringList>
#include <QTreeWidget>

#include "tasks/TaskSettings.h"

namespace orbisk {

enum TaskColumn : int { ColFile = 0, ColFormat = 1, ColTotalTime = 2, ColClipTime = 3, ColProgress = 4 };

// A row and its record; deleting the row releases the record with it. Source
// files are named by texts of ArgumentText.h, so the record gets the name's
// very bytes.
class TaskItem : public QTreeWidgetItem {
public:
    explicit TaskItem(const QString& sourceFile);

    TaskSettings& Record() { return m_record; }
    const TaskSettings& Record() const { return m_record; }

    int IconIndex() const { return m_iconIndex; }
    void SetIconIndex(int index);

    bool Checked() const;
    void SetChecked(bool checked);

private:
    TaskSettings m_record;
    int m_iconIndex = 0;
};

class TaskListView : public QTreeWidget {
    Q_OBJECT
public:
    explicit TaskListView(QWidget* parent = nullptr);

    // AddTaskRow's list part: a checked row with the file name, its icon by
    // extension, the four sub-items. Does not select it.
    TaskItem* AppendRow(const QString& sourceFile, const QString& formatText, const QString& totalTime,
                        const QString& clipTime);

    int RowCount() const { return topLevelItemCount(); }
    TaskItem* Row(int index) const;
    // The highlighted row, or nullptr.
    TaskItem* SelectedRow() const;

    // Releases every record and empties the list.
    void FreeAllTasks();

signals:
    // Local files (folders left out) dropped onto this list, first dropped first,
    // named as DroppedLocalFiles names them.
    void FilesDropped(const QStringList& files);

protected:
    // A click beside the rows clears the selection, so the row loses it.
    void mousePressEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

// The local files a drop carries, in order, as texts that keep every byte of
// their names (ArgumentText.h); folders and remote addresses left out.
QStringList DroppedLocalFiles(const QMimeData* mime);

}  // namespace orbisk
