// The application's main window: its identity texts, the About box and the build number of the
// running platform. The analysis controller and the update handlers join it here. GUI thread.
#pragma once

#include "ui/MainWindowUI.h"

#include <QMainWindow>
#include <QString>

class MainWindow : public QMainWindow, public MainWindowUI
{
    Q_OBJECT

public:
    // Builds the widgets, sizes the window to 1344 x 756 and centres it on the primary screen.
    MainWindow();

    // Identity texts handed over once at start-up; each setter only stores its text.
    void setCopyright(const QString& copyrightYear);
    void setReleaseDate(const QString& releaseDate);
    void setInitialDescription(const QString& text);

    // The About box's title and rich-text body. Name and version come from the application object.
    QString aboutTitle() const;
    QString aboutText() const;

    // The build number of the platform this process runs on.
    int get_platform_build_number() const;

    // Moves the window so that its frame's centre lies on the centre of the primary screen's
    // available area.
    void center();

public slots:
    // Shows the About box, modal, with this window as parent.
    void helpAbout();

private:
    QString copyrightYear;
    QString releaseDate;
    QString description;
};
