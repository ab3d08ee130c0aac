/*
 * Carries one engine run on a thread of its own and passes its reports on as Qt signals. start()
 * brings the thread into run(), which gives the engine the Emitter; each Emitter function then
 * emits the worker's signal of the same name, with strings converted from UTF-8 on the way. The
 * emits happen on the worker thread, so a receiver living on the GUI thread gets them later,
 * through its event loop.
 */
#include "run/WorkThread.h"

#include <QCoreApplication>
#include <utility>

WorkThread::WorkThread(zz::AnalysisSettings settings, QObject* parent)
    : QThread(parent)
    , m_analysis(std::move(settings))
{
    // The name and version are read once, here, so the application must have set them before it
    // creates a worker.
    m_analysis.setProgram(QCoreApplication::applicationName().toStdString(),
                          QCoreApplication::applicationVersion().toStdString());
    // Queued delivery copies the payloads through the meta-type system.
    qRegisterMetaType<zz::FileRef>();
    qRegisterMetaType<zz::KeywordRow>();
    qRegisterMetaType<zz::FileKeywordsRow>();
    qRegisterMetaType<zz::FileRankRow>();
    qRegisterMetaType<zz::KeywordSelectionCounts>();
    qRegisterMetaType<zz::CorpusTotals>();
    qRegisterMetaType<std::vector<zz::KeywordDispersion>>();
    qRegisterMetaType<std::vector<zz::KeywordRow>>();
}

WorkThread::~WorkThread()
{
    // run() uses m_analysis and m_emitter, which are destroyed right after this body, so the
    // thread must be over first. Without an earlier mystop() this blocks for the rest of the run.
    wait();
}

void WorkThread::mystop()
{
    m_analysis.mystop();
}

void WorkThread::run()
{
    m_analysis.run(m_emitter);
}

void WorkThread::Emitter::progressTotal(std::int64_t files)
{
    // std::int64_t and qint64 may be different types of the same width, so the cast loses nothing.
    emit m_thread.progressTotal(static_cast<qint64>(files));
}

void WorkThread::Emitter::processed(const std::string& path)
{
    emit m_thread.processed(QString::fromStdString(path));
}

void WorkThread::Emitter::totalled(const zz::CorpusTotals& totals)
{
    emit m_thread.totalled(totals);
}

void WorkThread::Emitter::selected(const zz::KeywordSelectionCounts& counts)
{
    emit m_thread.selected(counts);
}

void WorkThread::Emitter::keyed(const zz::KeywordRow& row)
{
    emit m_thread.keyed(row);
}

void WorkThread::Emitter::filekeyed(const zz::FileKeywordsRow& row)
{
    emit m_thread.filekeyed(row);
}

void WorkThread::Emitter::ranked(const zz::FileRankRow& row)
{
    emit m_thread.ranked(row);
}

void WorkThread::Emitter::negativeKeyed(const std::vector<zz::KeywordRow>& rows)
{
    emit m_thread.negativeKeyed(rows);
}

void WorkThread::Emitter::negativeDispersed(const std::vector<zz::KeywordDispersion>& rows)
{
    emit m_thread.negativeDispersed(rows);
}

void WorkThread::Emitter::dispersed(const std::vector<zz::KeywordDispersion>& rows)
{
    emit m_thread.dispersed(rows);
}

void WorkThread::Emitter::leftOut(const std::string& path, const std::string& reason)
{
    emit m_thread.leftOut(QString::fromStdString(path), QString::fromStdString(reason));
}

void WorkThread::Emitter::warned(const std::string& text)
{
    emit m_thread.warned(QString::fromStdString(text));
}

void WorkThread::Emitter::errored(const std::string& message)
{
    emit m_thread.errored(QString::fromStdString(message));
}
