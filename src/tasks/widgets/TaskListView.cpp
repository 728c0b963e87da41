/*
 * Implements the task list: a five-column QTreeWidget whose top-level rows are TaskItems, each
 * holding its own task record by value, plus the handling of files dropped onto it. AppendRow
 * fills a new row and sets its icon and check box, and Row and SelectedRow cast the stored items
 * back to TaskItem, which assumes every row was added as one. The three drag handlers all run
 * DroppedLocalFiles on the drag's data, so a drag is accepted only when it would give at least one
 * file. dropEvent adds no rows itself; it passes the names on through FilesDropped.
 */
#include "tasks/widgets/TaskListView.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

#include "base/ArgumentText.h"
#include "base/FilePath.h"
#include "tasks/TaskFiles.h"
#include "tasks/widgets/TaskIcons.h"

namespace orbisk {

// The record is made from the source name passed through EncodeArgument. The flags leave out
// editing and dragging, so a row can be checked and selected but never edited or dragged away.
TaskItem::TaskItem(const QString& sourceFile) : m_record(NewTaskSettings(EncodeArgument(sourceFile))) {
    setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemNeverHasChildren);
}

// The index is kept beside the icon so IconIndex can report which picture the row shows.
void TaskItem::SetIconIndex(int index) {
    m_iconIndex = index;
    setIcon(ColFile, TaskIcon(index));
}

// Only Qt::Checked counts; a partially checked box reads as unchecked.
bool TaskItem::Checked() const { return checkState(ColFile) == Qt::Checked; }

void TaskItem::SetChecked(bool checked) { setCheckState(ColFile, checked ? Qt::Checked : Qt::Unchecked); }

TaskListView::TaskListView(QWidget* parent) : QTreeWidget(parent) {
    setObjectName("ListViewFiles");
    setColumnCount(5);
    setHeaderLabels({"Video File", "Output Format", "Total Time", "Clip Time", "Progress"});
    const int widths[] = {150, 90, 80, 80, 80};
    // One width for each of the five headers, in the same order.
    for (int column = 0; column < 5; ++column) setColumnWidth(column, widths[column]);
    header()->setSectionsClickable(false);
    header()->setStretchLastSection(false);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSortingEnabled(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setIconSize(QSize(16, 16));
    setAllColumnsShowFocus(true);
    setContextMenuPolicy(Qt::CustomContextMenu);
    // The selection stays visible while the list has no focus.
    QPalette pal = palette();
    pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, pal.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(pal);
    // Item views receive drag events through their viewport, so the viewport must accept drops as
    // well as the widget; DropOnly keeps rows from being dragged out.
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
}

TaskItem* TaskListView::AppendRow(const QString& sourceFile, const QString& formatText, const QString& totalTime,
                                  const QString& clipTime) {
    auto* item = new TaskItem(sourceFile);
    // Shown readable: bytes that are not UTF-8 show as replacement characters.
    item->setText(ColFile, PathToQString(EncodeArgument(sourceFile.mid(sourceFile.lastIndexOf(u'/') + 1))));
    item->SetIconIndex(IconForFile(sourceFile));
    item->setText(ColFormat, formatText);
    item->setText(ColTotalTime, totalTime);
    item->setText(ColClipTime, clipTime);
    // Progress starts blank.
    item->setText(ColProgress, QString());
    item->SetChecked(true);
    // Added at the end of the list, and left unselected.
    addTopLevelItem(item);
    return item;
}

// topLevelItem gives nullptr for an index out of range, and the cast keeps it null.
TaskItem* TaskListView::Row(int index) const { return static_cast<TaskItem*>(topLevelItem(index)); }

TaskItem* TaskListView::SelectedRow() const {
    const QList<QTreeWidgetItem*> items = selectedItems();
    // Selection mode is single, so the first selected item is the only one.
    return items.isEmpty() ? nullptr : static_cast<TaskItem*>(items.first());
}

// clear() deletes every item, and because each TaskItem holds its record by value, the records go
// with the rows.
void TaskListView::FreeAllTasks() { clear(); }

void TaskListView::mousePressEvent(QMouseEvent* event) {
    // A press on empty space clears the selection and is not passed on to the base view.
    if (!indexAt(event->position().toPoint()).isValid()) {
        clearSelection();
        return;
    }
    QTreeWidget::mousePressEvent(event);
}

QStringList DroppedLocalFiles(const QMimeData* mime) {
    QStringList files;
    // A null data object, or one without addresses, gives an empty list.
    if (!mime || !mime->hasUrls()) return files;
    for (const QUrl& url : mime->urls()) {
        if (!url.isLocalFile()) continue;
        // Such names go through Qt's text conversion, not the byte-keeping decode below.
        if (!url.host().isEmpty()) {  // "//host/path", as Qt reads it
            files << url.toLocalFile();
            continue;
        }
        // The name's own bytes, which need not be UTF-8: a file manager sends
        // them percent-encoded, and decoding the address as text would lose them.
        const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
        files << DecodeArgument(bytes.toStdString());
    }
    // Folders are filtered out only after all names are decoded.
    return WithoutFolders(files);
}

void TaskListView::dragEnterEvent(QDragEnterEvent* event) {
    if (!DroppedLocalFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void TaskListView::dragMoveEvent(QDragMoveEvent* event) {
    // Answered the same way as the enter event, so whether the drop is accepted does not depend on
    // which row the pointer is over.
    if (!DroppedLocalFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void TaskListView::dropEvent(QDropEvent* event) {
    const QStringList files = DroppedLocalFiles(event->mimeData());
    if (files.isEmpty()) {
        event->ignore();
        return;
    }
    // Handled here in full: the view's own drop handling would try to move rows.
    event->acceptProposedAction();
    // Emitted only after the event is accepted, and only with a list that is not empty.
    emit FilesDropped(files);
}

}  // namespace orbisk
