/*
 * Maps a label text to one of three list widgets and forwards each request to that widget. The
 * public operations resolve their label through listFor first, so an unmatched label ends as a
 * no-op or an empty result. Paths picked in a dialog go straight from FileDialogs into the list,
 * whose own corpus format decides what the dialog offers.
 */
#include "files/CorpusLists.h"

#include "files/FileDialogs.h"
#include "files/ListWidgetDragDrop.h"

#include <QAbstractItemView>

using namespace Qt::Literals::StringLiterals;

CorpusLists::CorpusLists(ListWidgetDragDrop* target, ListWidgetDragDrop* reference, ListWidgetDragDrop* keywords,
                         FileDialogs& dialogs, QObject* parent)
    : QObject(parent)
    , m_target(target)
    , m_reference(reference)
    , m_keywords(keywords)
    , m_dialogs(dialogs)
{
    for (ListWidgetDragDrop* list : {m_target, m_reference, m_keywords})
        list->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

ListWidgetDragDrop* CorpusLists::listFor(const QString& labelType) const
{
    // The match is exact and case-sensitive: "target" falls through to null.
    if (labelType == u"Target")
        return m_target;
    if (labelType == u"Reference")
        return m_reference;
    if (labelType == u"Keywords")
        return m_keywords;
    return nullptr;
}

void CorpusLists::openFiles(const QString& labelType)
{
    // The label also serves as the dialog kind, so files and folders of one list share a
    // remembered folder. The lookup comes first, so an unmatched label shows no dialog.
    if (ListWidgetDragDrop* list = listFor(labelType))
        list->addFiles(
            m_dialogs.chooseFiles(labelType, u"Open %1 file(s)"_s.arg(labelType), false, list->corpusFormat()));
}

void CorpusLists::openDir(const QString& labelType)
{
    if (ListWidgetDragDrop* list = listFor(labelType))
        list->addFiles(
            m_dialogs.chooseFiles(labelType, u"Open %1 Directory"_s.arg(labelType), true, list->corpusFormat()));
}

void CorpusLists::closeFiles(const QString& listType)
{
    if (ListWidgetDragDrop* list = listFor(listType))
        list->removeAllFiles();
}

QStringList CorpusLists::fileNames(const QString& labelType) const
{
    const ListWidgetDragDrop* list = listFor(labelType);
    return list != nullptr ? list->getFileNames() : QStringList();
}

void CorpusLists::setFiles(const QString& labelType, const QStringList& paths)
{
    if (ListWidgetDragDrop* list = listFor(labelType))
        list->setFiles(paths);
}
