#include "settings/AnalysisSettings.h"

#include <utility>

namespace zz {

Status checkSettings(const AnalysisSettings& settings)
{
    for (Status s :
         {checkSetting(settings.tabIndex), checkSetting(settings.keyness_measure), checkSetting(settings.threshold),
          checkSetting(settings.effect_measure), checkSetting(settings.sort_section)}) {
        if (!s) {
            Error error = std::move(s).error();
            error.detail += "\nFound while checking the settings, before any file was read.";
            return error;
        }
    }
    return Ok {};
}

} // namespace zz
