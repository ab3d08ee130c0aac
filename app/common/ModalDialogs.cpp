// Modal boxes and dialogs; see ModalDialogs.h.
#include "common/ModalDialogs.h"

#include <QDialog>
#include <QMessageBox>
#include <utility>

namespace {

ModalDialogs::CriticalHook& criticalHook()
{
    // Built on the first call, so a hook can be stored even while other statics are still being
    // initialised. Returning a reference lets setCriticalHook() replace the same object that
    // critical() tests.
    static ModalDialogs::CriticalHook hook;
    return hook;
}

ModalDialogs::ExecHook& execHook()
{
    static ModalDialogs::ExecHook hook;
    return hook;
}

} // namespace

void ModalDialogs::critical(QWidget* parent, const QString& title, const QString& text)
{
    if (criticalHook()) {
        criticalHook()(parent, title, text);
        return;
    }
    QMessageBox::critical(parent, title, text);
}

int ModalDialogs::exec(QDialog& dialog)
{
    // An empty std::function tests false, so the real dialog runs until setExecHook() has stored a
    // callable.
    if (execHook())
        return execHook()(dialog);
    return dialog.exec();
}

void ModalDialogs::setCriticalHook(CriticalHook hook)
{
    criticalHook() = std::move(hook);
}

void ModalDialogs::setExecHook(ExecHook hook)
{
    execHook() = std::move(hook);
}
