// The task list as the batch driver sees it, for benchmarks: every row checked.
#pragma once

#include <vector>

#include "convert/BatchPorts.h"

namespace orbisk::bench {

class AllCheckedRows : public IBatchRows {
public:
    int RowCount() const override { return static_cast<int>(tasks.size()); }
    bool RowChecked(int) const override { return true; }
    const TaskSettings* RowTask(int row) const override { return &tasks[static_cast<size_t>(row)]; }
    std::vector<TaskSettings> tasks;
};

}  // namespace orbisk::bench
