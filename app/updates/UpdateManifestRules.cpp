// The rules of the update manifest; see UpdateManifestRules.h.
#include "updates/UpdateManifestRules.h"

#include "updates/ReleaseVersion.h"
#include "updates/UpdatePlatform.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

// Turns a manifest into one decision by a chain of checks in which the first failure returns its
// text. evaluateManifest() validates the document and both versions, then looks up the platform's
// entry and compares version first and build second. isEmptyValue() decides what counts as absent,
// _coerce_build() reduces a build of any JSON kind to a 64-bit number, and kindOf() words the type
// errors. Nothing is kept between calls apart from constants.
const QString kProcessingError = u"Error processing version data: "_s;

// How a failure text names the kind of a JSON value.
QString kindOf(const UpdateManifest& value)
{
    if (value.is_null())
        return u"null"_s;
    if (value.is_boolean())
        return u"a boolean"_s;
    if (value.is_number())
        return u"a number"_s;
    if (value.is_string())
        return u"a text"_s;
    if (value.is_array())
        return u"an array"_s;
    // JSON text yields no kinds beyond these six, so an object is what remains.
    return u"an object"_s;
}

qint64 clampedInteger(double value)
{
    // A double cannot hold 9223372036854775807, so the literal becomes 2^63. The comparisons
    // therefore include equality, and whatever passes them fits, which matters because converting
    // an out-of-range double to an integer is undefined.
    constexpr double limit = 9223372036854775807.0;
    if (value >= limit)
        return std::numeric_limits<qint64>::max();
    if (value <= -limit)
        return std::numeric_limits<qint64>::min();
    // Cuts toward zero: 3.9 gives 3 and -3.9 gives -3.
    return qint64(std::trunc(value));
}

} // namespace

namespace UpdateCheck {

qint64 _coerce_build(const UpdateManifest& value)
{
    if (value.is_boolean())
        return value.get<bool>() ? 1 : 0;
    // Must come before the is_number_integer() test, which is also true for unsigned values and
    // would read those above the signed maximum wrongly.
    if (value.is_number_unsigned()) {
        const auto n = value.get<std::uint64_t>();
        return n > std::uint64_t(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max() : qint64(n);
    }
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    if (value.is_number_float())
        return clampedInteger(value.get<double>());
    if (value.is_string()) {
        // The anchors demand that the whole text be a number: " +12 " gives 12 after trimming,
        // while "1.5" and "12a" do not match and give 1.
        static const QRegularExpression integer(uR"(\A([+-]?)([0-9]+)\z)"_s);
        const QRegularExpressionMatch m = integer.match(QString::fromStdString(value.get<std::string>()).trimmed());
        if (!m.hasMatch())
            return 1;
        const bool negative = m.capturedView(1) == u"-";
        qint64 n = 0;
        for (const QChar digit : m.capturedView(2)) {
            // Tested before multiplying, so n * 10 + 9 cannot overflow; a longer number stops here
            // at the limit for its sign.
            if (n > (std::numeric_limits<qint64>::max() - 9) / 10)
                return negative ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
            n = n * 10 + (digit.unicode() - u'0');
        }
        // n is never negative, so negating it cannot overflow.
        return negative ? -n : n;
    }
    return 1;
}

// Looks only at the value itself: the text "0" and an array holding null both count as non-empty.
bool isEmptyValue(const UpdateManifest& value)
{
    switch (value.type()) {
        case UpdateManifest::value_t::null:
            return true;
        case UpdateManifest::value_t::boolean:
            return !value.get<bool>();
        case UpdateManifest::value_t::number_integer:
            return value.get<std::int64_t>() == 0;
        case UpdateManifest::value_t::number_unsigned:
            return value.get<std::uint64_t>() == 0;
        case UpdateManifest::value_t::number_float:
            return value.get<double>() == 0.0;
        case UpdateManifest::value_t::string:
            return value.get_ref<const std::string&>().empty();
        case UpdateManifest::value_t::array:
        case UpdateManifest::value_t::object:
            return value.empty();
        default:
            return true;
    }
}

UpdateDecision evaluateManifest(const UpdateManifest& manifest, const QString& current_version,
                                const QString& platform_key)
{
    using Kind = UpdateDecision::Kind;
    const auto failed = [](const QString& text) {
        return UpdateDecision {Kind::Failed, text};
    };

    if (!manifest.is_object())
        return failed(kProcessingError + u"the update data is %1, not a JSON object"_s.arg(kindOf(manifest)));

    const auto version = manifest.find("version");
    // A version of "", 0 or null gets the same message as a missing one; other non-texts are
    // reported by kind further down.
    if (version == manifest.end() || isEmptyValue(*version))
        return failed(u"Invalid version data from server."_s);

    QString error;
    // Parsed before the server's version, so a bad running version is the one reported when both
    // are bad.
    const std::optional<ReleaseVersion> current = ReleaseVersion::parse(current_version, &error);
    if (!current)
        return failed(u"Invalid version format: "_s + error);
    if (!version->is_string())
        return failed(kProcessingError + u"\"version\" is %1, not a text"_s.arg(kindOf(*version)));
    const std::optional<ReleaseVersion> latest
        = ReleaseVersion::parse(QString::fromStdString(version->get<std::string>()), &error);
    if (!latest)
        return failed(u"Invalid version format: "_s + error);

    const qint64 localBuild = _get_local_platform_build(platform_key);

    // Stands in for a missing "platforms", which then means no update and not a failure. It is a
    // named object because the reference below binds to it.
    const UpdateManifest noPlatforms = UpdateManifest::object();
    const auto platformsIt = manifest.find("platforms");
    const UpdateManifest& platforms = platformsIt == manifest.end() ? noPlatforms : *platformsIt;
    if (!platforms.is_object())
        return failed(kProcessingError + u"\"platforms\" is %1, not a JSON object"_s.arg(kindOf(platforms)));

    // Stays unset when the platform has no entry or an empty one, and then even a newer version is
    // not offered.
    std::optional<qint64> remoteBuild;
    const auto entry = platforms.find(platform_key.toStdString());
    if (entry != platforms.end() && !isEmptyValue(*entry)) {
        if (!entry->is_object()) {
            return failed(
                kProcessingError
                + u"the entry \"%1\" of \"platforms\" is %2, not a JSON object"_s.arg(platform_key, kindOf(*entry)));
        }
        const auto build = entry->find("build");
        // An entry without "build" counts as build 1, the same value _coerce_build() gives for
        // null.
        remoteBuild = build == entry->end() ? 1 : _coerce_build(*build);
    }

    // The build matters only between equal versions: 1.2.0 build 4 beats a running 1.2.0 build 3,
    // but 1.1.0 build 9 does not.
    const bool available = remoteBuild && (*latest > *current || (*latest == *current && *remoteBuild > localBuild));
    return UpdateDecision {available ? Kind::UpdateAvailable : Kind::NoUpdate, {}};
}

} // namespace UpdateCheck
