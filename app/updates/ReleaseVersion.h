// Release version texts as the update server and the application write them ("1.4.0", "1.5.0-beta1",
// "2!1.0.post2.dev3+local.7") and their order. Plain values, usable on any thread.
#pragma once

#include <QString>
#include <QStringList>
#include <compare>
#include <optional>

// One parsed version. Numbers are kept as digit texts without leading zeros, so a version with
// numbers of any length compares exactly, as the release scheme allows.
class ReleaseVersion
{
public:
    // Parses text (letters in any case, white space around it ignored). On failure gives no value and,
    // when error is given, sets it to a description that names the text ("Invalid version: '1.x'").
    static std::optional<ReleaseVersion> parse(const QString& text, QString* error = nullptr);

    // Epoch, then release numbers (missing trailing numbers count as 0), then: development release of
    // the plain release, pre-releases a < b < rc, the plain release, post-releases; a development tag
    // sorts just before the same version without it, a local label just after it.
    friend std::strong_ordering operator<=>(const ReleaseVersion& a, const ReleaseVersion& b);
    friend bool operator==(const ReleaseVersion& a, const ReleaseVersion& b)
    {
        return (a <=> b) == std::strong_ordering::equal;
    }

private:
    enum class PreTag { A, B, Rc };
    struct PreRelease
    {
        PreTag tag;
        QString number;
    };

    QString m_epoch;
    QStringList m_release; // trailing zeros removed: they do not change the order
    std::optional<PreRelease> m_pre;
    std::optional<QString> m_post;
    std::optional<QString> m_dev;
    std::optional<QStringList> m_local; // lower-cased parts
};
