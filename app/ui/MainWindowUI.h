// Builds the main window's widgets, layouts, menus and status bar. GUI thread.
#pragma once

class QMainWindow;

class MainWindowUI
{
public:
    void setup(QMainWindow* MainWindow);
};
