/*
 * Keeps the format controls, the file lists and the proposed lemma, tag and separator in step with
 * each other. A change of format or of the list buttons goes through update(), which ends in
 * detect(); a change of files or of the token element goes to detect() directly. detect() reads
 * the start of one file and fills the open fields through propose(). The flags m_proposing and the
 * three "proposed" ones tell its own writing from other changes, and m_detectedKey keeps it from
 * repeating a detection.
 */
#include "settings/LayerControls.h"

#include "files/FileIO.h"
#include "files/ListWidgetDragDrop.h"
#include "formats/LayerDetection.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace {

// The combo's item data must hold the enum's numbers. With no item chosen the data is invalid and
// toInt() gives 0, the format numbered 0.
zz::CorpusFormat chosenFormat(const QComboBox* combo)
{
    return static_cast<zz::CorpusFormat>(combo->currentData().toInt());
}

QString fromStd(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string toStd(const QString& text)
{
    // The byte array needs a name: constData() points into it until the string has copied the
    // bytes.
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

} // namespace

LayerControls::LayerControls(const Widgets& widgets, QObject* parent)
    : QObject(parent)
    , m_w(widgets)
{
    connect(m_w.targetFormat, &QComboBox::currentIndexChanged, this, &LayerControls::update);
    connect(m_w.referenceFormat, &QComboBox::currentIndexChanged, this, &LayerControls::update);
    connect(m_w.targetList, &QRadioButton::toggled, this, &LayerControls::update);
    connect(m_w.referenceList, &QRadioButton::toggled, this, &LayerControls::update);
    // New files change neither the formats nor the controls shown, so detection alone runs.
    for (ListWidgetDragDrop* list : {m_w.targetFiles, m_w.referenceFiles})
        connect(list, &ListWidgetDragDrop::signalFileListChanged, this, [this] { detect(); });
    // The XML layers are those of the token element named.
    connect(m_w.tokenElement, &QLineEdit::editingFinished, this, [this] { detect(); });
    // Any change but detection's own makes a field the user's.
    const auto owned = [this](bool& proposed) {
        // Makes a handler for one flag. The flag is captured by reference, which holds because the
        // flags passed in are members of this object and the connections end with it.
        return [this, &proposed] {
            if (!m_proposing)
                proposed = false;
        };
    };
    // textChanged also reports text set by code, so a value loaded into the field from elsewhere
    // counts as the user's too.
    connect(m_w.lemma, &QLineEdit::textChanged, this, owned(m_lemmaProposed));
    connect(m_w.tag, &QLineEdit::textChanged, this, owned(m_tagProposed));
    connect(m_w.tagSeparator, &QLineEdit::textChanged, this, owned(m_separatorProposed));
    // The signals report changes only, so the first state is set by hand.
    update();
}

zz::CorpusFormat LayerControls::targetFormat() const
{
    return m_w.targetList->isChecked() ? zz::CorpusFormat::Plain : chosenFormat(m_w.targetFormat);
}

zz::CorpusFormat LayerControls::referenceFormat() const
{
    return m_w.referenceList->isChecked() ? zz::CorpusFormat::Plain : chosenFormat(m_w.referenceFormat);
}

QString LayerControls::detectionNote() const
{
    return m_w.detected->text();
}

void LayerControls::update()
{
    // A frequency list is read as a list whatever the format says.
    m_w.targetFormat->setEnabled(!m_w.targetList->isChecked());
    m_w.referenceFormat->setEnabled(!m_w.referenceList->isChecked());
    m_w.targetFiles->setCorpusFormat(targetFormat());
    m_w.referenceFiles->setCorpusFormat(referenceFormat());
    showControls();
    // Last, because it works on the formats and files as they stand after the steps above.
    detect();
}

void LayerControls::showControls()
{
    // Tests both corpora, so a control stays visible or enabled as long as one of the two needs
    // it.
    const auto either = [this](auto test) {
        return test(targetFormat()) || test(referenceFormat());
    };
    m_w.layers->setVisible(either([](zz::CorpusFormat f) { return zz::hasLayers(f); }));
    const bool xml = either([](zz::CorpusFormat f) { return f == zz::CorpusFormat::Xml; });
    const bool tagged = either([](zz::CorpusFormat f) { return f == zz::CorpusFormat::Tagged; });
    const bool placed = either([](zz::CorpusFormat f) {
        return f == zz::CorpusFormat::Xml || f == zz::CorpusFormat::Vertical || f == zz::CorpusFormat::Conllu;
    });
    m_w.tokenElementLabel->setVisible(xml);
    m_w.tokenElement->setVisible(xml);
    m_w.tagSeparatorLabel->setVisible(tagged);
    m_w.tagSeparator->setVisible(tagged);
    // Tagged text has its tag at the separator and no lemma: columns and attributes mean nothing there.
    m_w.lemma->setEnabled(placed);
    m_w.tag->setEnabled(placed);
}

void LayerControls::propose(QLineEdit* field, bool& proposed, const QString& text)
{
    // setText() sends textChanged before it returns, and m_proposing makes the handlers ignore it.
    // The flag is set afterwards: an empty proposal clears it, but the field stays open because
    // detect() also fills empty fields.
    m_proposing = true;
    field->setText(text);
    m_proposing = false;
    proposed = !text.isEmpty();
}

void LayerControls::detect()
{
    ListWidgetDragDrop* files = nullptr;
    zz::CorpusFormat format = zz::CorpusFormat::Plain;
    // The target leads as soon as its format has layers, even while its list is empty; the
    // reference is not looked at then.
    if (zz::hasLayers(targetFormat())) {
        files = m_w.targetFiles;
        format = targetFormat();
    } else if (zz::hasLayers(referenceFormat())) {
        files = m_w.referenceFiles;
        format = referenceFormat();
    }
    if (files == nullptr || files->fileNames.isEmpty()) {
        // Forgetting the key lets the same file be detected afresh when it is added again.
        m_detectedKey.clear();
        m_w.detected->clear();
        m_w.detected->setToolTip({});
        return;
    }
    const QString path = files->fileNames.first();
    QString tokenElement = m_w.tokenElement->text().trimmed();
    if (tokenElement.isEmpty())
        tokenElement = fromStd(zz::LayerChoice {}.tokenElement);
    // For the file /c/a.xml, a format numbered 3 and the element tok the key is "/c/a.xml", "3"
    // and "tok" on three lines. An empty element field gives the same key as the default name
    // typed out. The file's content is no part of it, so an edited file is not read again.
    const QString key = path + u'\n' + QString::number(static_cast<int>(format)) + u'\n' + tokenElement;
    if (key == m_detectedKey)
        return;
    // Stored before the result is known, so a file that fails is not tried again until file,
    // format or element changes.
    m_detectedKey = key;

    // At most 64 KiB are read: quick enough to do here.
    const zz::Result<zz::DetectedLayers> found = zz::detectLayers(toStd(path), format, toStd(tokenElement));
    QString note;
    if (!found) {
        // After a failure the fields keep their text, earlier proposals included; the error takes
        // the note's place.
        note = fromStd(found.error().description);
    } else {
        // If one file put "x" here, the next file may replace it. Once the user types "y" the flag
        // is off and "y" stays, until the field is emptied and another detection runs.
        if (m_w.lemma->text().isEmpty() || m_lemmaProposed)
            propose(m_w.lemma, m_lemmaProposed, fromStd(zz::layerPlaceText(found->lemmaColumn, found->lemmaAttribute)));
        if (m_w.tag->text().isEmpty() || m_tagProposed)
            propose(m_w.tag, m_tagProposed, fromStd(zz::layerPlaceText(found->tagColumn, found->tagAttribute)));
        // The default separator is no choice of the user's.
        const QString separator = m_w.tagSeparator->text();
        // Finding no separator leaves the field as it is, whereas an empty lemma or tag result
        // above clears an earlier proposal.
        if (!found->tagSeparator.empty()
            && (separator.isEmpty() || separator == fromStd(zz::LayerChoice {}.tagSeparator) || m_separatorProposed))
            propose(m_w.tagSeparator, m_separatorProposed, fromStd(found->tagSeparator));
        note = fromStd(zz::detectionNote(toStd(FileIO::baseName(path)), *found));
    }
    m_w.detected->setText(note);
    m_w.detected->setToolTip(path);
    emit layersDetected(note);
}
