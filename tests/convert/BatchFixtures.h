// A task list and a progress display for the batch driver without widgets,
// plus task records made from real sources the way the window makes them.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "convert/BatchPorts.h"
#include "engine/api/EngineEncoder.h"
#include "source/SourceProbe.h"
#include "support/MediaFixtures.h"

namespace orbisk::test {

// The engine module of the build's program folder.
inline bool LoadEngine(EngineEncoder& encoder) { return encoder.LoadLibraries(std::string(ORBISK_APP_DIR) + "/LibAV"); }

// A stored task for fileName in format formatIndex, with the facts its source gives
// (the window stores a task this way once its row has been shown).
inline TaskSettings StoredTask(EngineEncoder& prober, const std::string& fileName, int formatIndex,
                               const std::string& outputDir) {
    TaskSettings record = NewTaskSettings(fileName);
    IDecoder& decoder = *prober.Decoder();
    const SourceProbe probe = ProbeSource(decoder, fileName);
    record.Valid = probe.Outcome == ProbeVideo;
    if (record.Valid) ReadSourceFacts(decoder, record);
    decoder.CloseFile();
    record.Stored = true;
    record.FormatIndex = formatIndex;
    record.OutputDir = outputDir;
    return record;
}

struct ListRow {
    bool checked = true;
    TaskSettings task;
};

class ListStub : public IBatchRows {
public:
    int RowCount() const override { return static_cast<int>(rows.size()); }
    bool RowChecked(int row) const override { return rows.at(static_cast<size_t>(row)).checked; }
    const TaskSettings* RowTask(int row) const override { return &rows.at(static_cast<size_t>(row)).task; }
    std::vector<ListRow> rows;
};

class ViewRecorder : public IBatchView {
public:
    struct Update {
        int percent;
        std::string output, speed, remaining;
    };
    void SetProgressCell(int row, const std::string& text, const std::string& tip) override {
        cells[row] = text;
        tips[row] = tip;
    }
    void UpdateProgress(int percent, const std::string& output, const std::string& speed,
                        const std::string& remaining) override {
        updates.push_back({percent, output, speed, remaining});
    }
    void SetProgressPercent(int percent) override { lastPercent = percent; }
    void ShowCompleted(int errorCount, const std::vector<BatchFailure>& failures) override {
        completedErrors = errorCount;
        completedFailures = failures;
    }

    std::map<int, std::string> cells;
    std::vector<Update> updates;
    int lastPercent = -1;
    int completedErrors = -1;
    std::map<int, std::string> tips;
    std::vector<BatchFailure> completedFailures;
};

}  // namespace orbisk::test
