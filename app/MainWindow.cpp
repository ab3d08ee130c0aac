// The main window; see MainWindow.h.
#include "MainWindow.h"

#include "Global.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QSysInfo>

using namespace Qt::Literals::StringLiterals;

// The compiled-in resources (window icon) live in a static library, whose registration object the
// linker drops unless something refers to it; this reference keeps it. Q_INIT_RESOURCE must be
// used outside any namespace.
static void initResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(resources);
        return true;
    }();
    Q_UNUSED(done);
}

MainWindow::MainWindow()
{
    initResources();
    setup(this);

    // The controller's set-up (file dialogs, paths, token definition, tables, connections) goes
    // here; the file lists' edit triggers and the start-up update timer follow the sizing below.

    resize(1344, 756);
    center();
}

void MainWindow::setCopyright(const QString& copyrightYear)
{
    this->copyrightYear = copyrightYear;
}

void MainWindow::setReleaseDate(const QString& releaseDate)
{
    this->releaseDate = releaseDate;
}

void MainWindow::setInitialDescription(const QString& text)
{
    description = text;
}

QString MainWindow::aboutTitle() const
{
    return u"About %1"_s.arg(QApplication::applicationName());
}

QString MainWindow::aboutText() const
{
    // Four lines: name, version and build; release date; copyright; description. The description's
    // paragraph is left open, the rich-text reader closes it. Every value is plain text, escaped.
    const QString name = QApplication::applicationName().toHtmlEscaped();
    const QString version = QApplication::applicationVersion().toHtmlEscaped();
    return QStringList {
        u"<b>%1</b> version %2 (build %3)"_s.arg(name, version, QString::number(get_platform_build_number())),
        u"<p>Released on %1</p>"_s.arg(releaseDate.toHtmlEscaped()),
        u"<p>Copyright \u00a9 %1 %2</p>"_s.arg(copyrightYear.toHtmlEscaped(), QString(Global::About::ORG_NAME)),
        u"<p>%1"_s.arg(description.toHtmlEscaped()),
    }
        .join(u'\n');
}

int MainWindow::get_platform_build_number() const
{
    using Global::Version;
    return Version::build_number_for(
        Version::build_platform_for(QSysInfo::kernelType(), QSysInfo::currentCpuArchitecture()));
}

void MainWindow::center()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

void MainWindow::helpAbout()
{
    QMessageBox::about(this, aboutTitle(), aboutText());
}
