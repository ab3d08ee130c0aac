// The three corpus file lists (target, reference, keyword list): their buttons and menu entries,
// which add files and folders through the file dialogs or empty a list, and the paths they hold.
// The lists are the layout's widgets, handed over here. GUI thread only.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class FileDialogs;
class ListWidgetDragDrop;

class CorpusLists : public QObject
{
    Q_OBJECT

public:
    // The three lists and the dialogs that fill them; all stay the window's.
    CorpusLists(ListWidgetDragDrop* target, ListWidgetDragDrop* reference, ListWidgetDragDrop* keywords,
                FileDialogs& dialogs, QObject* parent);

    // labelType is "Target", "Reference" or "Keywords"; other texts do nothing. The dialogs offer
    // and take the files of the list's format; the chosen paths (none when the dialog is cancelled)
    // go to the matching list's addFiles.
    void openFiles(const QString& labelType);
    void openDir(const QString& labelType);
    void closeFiles(const QString& listType);

    // The list of labelType, or null.
    ListWidgetDragDrop* listFor(const QString& labelType) const;
    // The paths a list holds, in its order.
    QStringList fileNames(const QString& labelType) const;
    // Replaces what a list holds.
    void setFiles(const QString& labelType, const QStringList& paths);

private:
    ListWidgetDragDrop* m_target;
    ListWidgetDragDrop* m_reference;
    ListWidgetDragDrop* m_keywords;
    FileDialogs& m_dialogs;
};
