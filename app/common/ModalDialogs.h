// The window's modal boxes and dialogs, shown through replaceable hooks so that tests can answer
// them without a nested event loop. GUI thread only.
#pragma once

#include <QString>
#include <functional>

class QDialog;
class QWidget;

class ModalDialogs
{
public:
    ModalDialogs() = delete;

    using CriticalHook = std::function<void(QWidget* parent, const QString& title, const QString& text)>;
    using ExecHook = std::function<int(QDialog& dialog)>;

    // Shows a critical message box (QMessageBox::critical) and returns when it is closed, or hands
    // title and text to the hook when one is set.
    static void critical(QWidget* parent, const QString& title, const QString& text);

    // Runs the dialog modally (QDialog::exec) and returns its result code, or hands the dialog to
    // the hook when one is set and returns the hook's answer. The caller keeps the dialog.
    static int exec(QDialog& dialog);

    // Test seams: replace the real boxes and dialogs; an empty hook restores them.
    static void setCriticalHook(CriticalHook hook);
    static void setExecHook(ExecHook hook);
};
