// How the corpus formats act in the window: each file list takes the files of its corpus's format,
// a format is greyed out while its corpus is frequency lists, the layer controls are shown while
// either corpus is annotated, and the lemma and tag places found in the first file of the annotated
// corpus (the target's, else the reference's) are proposed and shown. The widgets are the
// layout's, the lists the window's; all are handed over here. GUI thread only.
#pragma once

#include "formats/AnnotatedTokens.h"

#include <QObject>
#include <QString>

class ListWidgetDragDrop;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QWidget;

class LayerControls : public QObject
{
    Q_OBJECT

public:
    struct Widgets
    {
        QComboBox* targetFormat = nullptr;
        QComboBox* referenceFormat = nullptr;
        QRadioButton* targetList = nullptr; // checked: the target is frequency lists
        QRadioButton* referenceList = nullptr;
        ListWidgetDragDrop* targetFiles = nullptr;
        ListWidgetDragDrop* referenceFiles = nullptr;
        QWidget* layers = nullptr; // the group of the controls below
        QLineEdit* lemma = nullptr;
        QLineEdit* tag = nullptr;
        QWidget* tokenElementLabel = nullptr;
        QLineEdit* tokenElement = nullptr;
        QWidget* tagSeparatorLabel = nullptr;
        QLineEdit* tagSeparator = nullptr;
        QLabel* detected = nullptr;
    };
    explicit LayerControls(const Widgets& widgets, QObject* parent);

    // The format a corpus's files are read in: plain text for frequency lists, else its combo's.
    zz::CorpusFormat targetFormat() const;
    zz::CorpusFormat referenceFormat() const;

    // What the last detection found and where, as the label shows it; empty when there was none.
    QString detectionNote() const;

signals:
    // Detection ran on a first file; note is the label's new text.
    void layersDetected(const QString& note);

private:
    // Brings the lists' rules, the greying out, the shown controls and the detection up to date.
    void update();
    void showControls();
    // Runs detection on the first file of the corpus that leads when file, format or token element
    // have changed since the last time, filling the places the user has left open.
    void detect();
    // Puts text into a field that is open for detection, keeping it open.
    void propose(QLineEdit* field, bool& proposed, const QString& text);

    Widgets m_w;
    // What the last detection looked at: file, format and token element.
    QString m_detectedKey;
    // Whether a field's text is what detection put there (not the user's, so open for the next).
    bool m_lemmaProposed = false;
    bool m_tagProposed = false;
    bool m_separatorProposed = false;
    bool m_proposing = false;
};
