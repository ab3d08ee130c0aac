/*
 * Words the texts that other features show about the results on display, from the fields of the
 * shared record.
 */
#include "results/ShownResults.h"

using namespace Qt::Literals::StringLiterals;

QString ShownResults::needsManifestMessage(const QString& view)
{
    return u"%1 reads the target files again, which the opened results do not name: their folder holds no run "
           "manifest (logger_run.json)."_s.arg(view);
}

QString ShownResults::totalsText() const
{
    // startProcessing resets the totals to a default value, so equality with one means that none
    // have been reported.
    if (running || lastRunTotals == zz::CorpusTotals {})
        return {};
    // The two flags tell the engine whether the run used a keyword list and whether it counted
    // something other than words.
    return QString::fromStdString(zz::describeTotals(lastRunTotals,
                                                     lastRunSettings.tabIndex == zz::AnalysisMode::KeywordList,
                                                     lastRunSettings.unit != zz::CountingUnit::Words));
}
