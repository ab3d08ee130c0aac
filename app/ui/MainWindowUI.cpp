/*
 * Sets the object name of the window the caller passes in.
 */
#include "ui/MainWindowUI.h"

#include <QMainWindow>

void MainWindowUI::setup(QMainWindow* MainWindow)
{
    MainWindow->setObjectName("MainWindow");
}
