// The one way the windows talk to the user through message boxes: a notice
// (information icon, OK), a question (question icon, Yes/No, true for Yes) and
// an error (error icon, OK). Tests install an answerer in place of the boxes,
// which sees every box and answers the questions.
#pragma once

#include <QString>
#include <functional>
#include <memory>

class QMessageBox;
class QWidget;

namespace orbisk {

class MessageBoxes {
public:
    enum Kind { Notice, Question, Error };

    // Receives a box instead of the screen; its result answers a question
    // (true: Yes) and is ignored for the other kinds.
    using Answerer = std::function<bool(Kind kind, const QString& text, const QString& caption)>;

    explicit MessageBoxes(QWidget* parent = nullptr);

    void SetAnswerer(Answerer answerer);

    // The standard buttons' names in the current language; an empty one keeps Qt's.
    struct ButtonTexts {
        QString Ok;
        QString Yes;
        QString No;
    };
    void SetButtonTexts(const ButtonTexts& texts);

    // The box a kind shows, not yet shown (the answerer is not asked).
    std::unique_ptr<QMessageBox> MakeBox(Kind kind, const QString& text, const QString& caption) const;

    void ShowNotice(const QString& text, const QString& caption);
    bool AskQuestion(const QString& text, const QString& caption);
    void ShowError(const QString& text, const QString& caption);

private:
    bool Show(Kind kind, const QString& text, const QString& caption);

    QWidget* m_parent;
    Answerer m_answerer;
    ButtonTexts m_buttons;
};

}  // namespace orbisk
