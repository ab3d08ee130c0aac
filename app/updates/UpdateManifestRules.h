// The update manifest and the rules that decide it against the running version: build coercion,
// empty values and the one decision a check ends with. Plain functions of their inputs, used on an
// update checker's thread; the update dialog on the GUI thread reads manifests too.
#pragma once

#include <QMetaType>
#include <QString>
#include <nlohmann/json.hpp>

// The update server's JSON document, keys in the order received. Normally an object, but whatever
// JSON value the server sent is kept and handed on as it is.
using UpdateManifest = nlohmann::ordered_json;
Q_DECLARE_METATYPE(UpdateManifest)

// The outcome of evaluating a manifest: the one signal a check ends with.
struct UpdateDecision
{
    enum class Kind { UpdateAvailable, NoUpdate, Failed };
    Kind kind = Kind::Failed;
    // The failure text for Failed; empty otherwise.
    QString message;
};

namespace UpdateCheck {

// A manifest or constant value as a whole number: integers unchanged, fractions cut toward zero,
// true 1 and false 0, a text of decimal digits (optional sign, white space around it) its number,
// anything else 1. Numbers beyond the 64-bit range are clamped to it.
qint64 _coerce_build(const UpdateManifest& value);

// Whether a JSON value counts as empty: null, false, zero, an empty text, array or object.
bool isEmptyValue(const UpdateManifest& value);

// Decides a manifest against the running version and PlatformKey. Never throws; every problem is a
// Failed decision with the failure text the user sees.
UpdateDecision evaluateManifest(const UpdateManifest& manifest, const QString& current_version,
                                const QString& platform_key);

} // namespace UpdateCheck
