#pragma once
// A dossier's public token, kept apart from every other text: what names the dossier a view,
// an opening, a service call or the offline copy works in. It is made from its text only on
// purpose (`DossierToken{text}`), so a firm's token, a document's name or any other text is
// never taken for a dossier by itself; its text is the same one links, preferences and stored
// files keep.
#include <QHashFunctions>
#include <QString>

#include <compare>
#include <functional>
#include <utility>

class QDebug;

namespace kv {

class DossierToken {
public:
    DossierToken() = default;
    explicit DossierToken(QString text) : m_text(std::move(text)) {}

    const QString& text() const { return m_text; }
    bool isEmpty() const { return m_text.isEmpty(); }

    friend bool operator==(const DossierToken&, const DossierToken&) = default;
    friend std::strong_ordering operator<=>(const DossierToken& a, const DossierToken& b)
    {
        return QString::compare(a.m_text, b.m_text, Qt::CaseSensitive) <=> 0;
    }
    friend size_t qHash(const DossierToken& token, size_t seed = 0) noexcept { return ::qHash(token.m_text, seed); }

private:
    QString m_text;
};

// Logs show the token's text, as they did when it was a bare text.
QDebug operator<<(QDebug debug, const DossierToken& token);

} // namespace kv

template <>
struct std::hash<kv::DossierToken> {
    size_t operator()(const kv::DossierToken& token) const noexcept { return qHash(token, 0); }
};
