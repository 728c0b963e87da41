// What the batch driver needs from the window, kept as two small interfaces so
// the driver's rules run and are tested without widgets.
#pragma once

#include <string>
#include <vector>

#include "tasks/TaskSettings.h"

namespace orbisk {

// The task list, row by row in list order.
class IBatchRows {
public:
    virtual ~IBatchRows() = default;
    virtual int RowCount() const = 0;
    virtual bool RowChecked(int row) const = 0;
    // The row's task record; nullptr when the row carries none.
    virtual const TaskSettings* RowTask(int row) const = 0;
};

// A task of the batch that failed: the file it was to write, and why.
struct BatchFailure {
    std::string File;    // the output's name, no folder
    std::string Reason;  // the engine's text, its cause first

    bool operator==(const BatchFailure&) const = default;
};

// Where a batch shows itself: the "Progress" cells of the list and the
// progress window. Calls for a progress window that is gone do nothing.
class IBatchView {
public:
    virtual ~IBatchView() = default;
    // tip: the cell's tooltip ("" for none), a failed task's whole reason.
    virtual void SetProgressCell(int row, const std::string& text, const std::string& tip) = 0;
    virtual void UpdateProgress(int percent, const std::string& output, const std::string& speed,
                                const std::string& remaining) = 0;
    virtual void SetProgressPercent(int percent) = 0;
    // failures: each failed task, in the order they ended.
    virtual void ShowCompleted(int errorCount, const std::vector<BatchFailure>& failures) = 0;
};

}  // namespace orbisk
