// "Auto Cut": the small modal dialog that asks how many whole seconds to cut
// from the head and the end of the selected task, or of every task. Created
// for each use, so it always opens with 0, 0 and the box unchecked.
#pragma once

#include <QDialog>
#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace orbisk {

// What a confirmed dialog asks for.
struct AutoCutChoice {
    int Head = 0;  // seconds
    int End = 0;
    bool AllRows = false;
};

class AutoCutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AutoCutDialog(QWidget* parent = nullptr);

    // The seconds and the scope as the controls hold them now.
    AutoCutChoice Choice() const;

    static constexpr int kClientWidth = 324;
    static constexpr int kClientHeight = 152;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* m_headLabel = nullptr;
    QSpinBox* m_headSpin = nullptr;
    QLabel* m_headUnitLabel = nullptr;
    QLabel* m_endLabel = nullptr;
    QSpinBox* m_endSpin = nullptr;
    QLabel* m_endUnitLabel = nullptr;
    QCheckBox* m_allRowsCheck = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
};

// The current language on a new dialog: when languagesFolder + name + ".isl"
// is there, its section FrmAutoCut retitles the dialog, and "Chinese"
// takes its own font (Song 9 pt) in place of the designed Tahoma 8 pt.
void ApplyAutoCutLanguage(AutoCutDialog& dialog, const QString& languagesFolder, const QString& languageName);

// Shows the dialog modally over `owner`, centred on it, with `caption` as its
// title; `prepare` may relabel it (the current language) before it shows.
// Nothing unless it was closed with OK.
std::optional<AutoCutChoice> ShowAutoCutDialog(QWidget* owner, const QString& caption,
                                               const std::function<void(AutoCutDialog&)>& prepare = {});

}  // namespace orbisk
