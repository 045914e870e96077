/*
 * Cuts text into words by user-perceived character, for queries and for indexed text alike.
 * queryTokens and searchable share walkGraphemes and isWordCharacter, so a document number is
 * split in the same places on both sides. matchQuery builds the full-text query from queryTokens,
 * which composes its input first. searchable works on the text as given, so a caller that needs it
 * composed has to do that beforehand.
 */
#include "panel_index/index_text.h"

#include <QStringList>
#include <QTextBoundaryFinder>

namespace kv::panel_index {

namespace {

// A user-perceived character counts by its first code point (a base letter with its
// combining marks is a letter).
bool isWordCharacter(QStringView grapheme)
{
    if (grapheme.isEmpty())
        return false;
    char32_t first = grapheme.at(0).unicode();
    if (grapheme.at(0).isHighSurrogate() && grapheme.size() > 1 && grapheme.at(1).isLowSurrogate())
        first = QChar::surrogateToUcs4(grapheme.at(0), grapheme.at(1));
    return QChar::isLetter(first) || QChar::isNumber(first);
}

// The runs of word characters and of the others, in order.
template <typename F>
void walkGraphemes(const QString& text, F&& visit)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = finder.toNextBoundary();
        // The finder returns -1 when it has no further boundary. Taking the rest of the text then
        // keeps the loop moving to its end.
        if (end <= start)
            end = text.size();
        visit(QStringView(text).mid(start, end - start));
        start = end;
    }
}

} // namespace

QString composed(const QString& text) { return text.normalized(QString::NormalizationForm_C); }

std::optional<QString> composed(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    return composed(*text);
}

QStringList queryTokens(const QString& text)
{
    QStringList tokens;
    QString current;
    walkGraphemes(composed(text), [&](QStringView grapheme) {
        if (isWordCharacter(grapheme)) {
            current += grapheme;
        } else if (!current.isEmpty()) {
            tokens << current;
            current.clear();
        }
    });
    // A word that ends the text has no separator after it to push it.
    if (!current.isEmpty())
        tokens << current;
    return tokens;
}

std::optional<QString> matchQuery(const QString& text)
{
    const QStringList tokens = queryTokens(text);
    if (tokens.isEmpty())
        return std::nullopt;
    QStringList phrases;
    // "dupont 2024/12" becomes "dupont"* "2024"* "12"*. The quotes make a typed OR or NOT a plain
    // word instead of an operator.
    for (qsizetype i = 0; i < tokens.size() && i < kMaxQueryTokens; ++i)
        phrases << u'"' + tokens.at(i) + u"\"*";
    return phrases.join(u' ');
}

std::optional<QString> searchable(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    QString spaced;
    bool inGap = false;
    walkGraphemes(*text, [&](QStringView grapheme) {
        if (isWordCharacter(grapheme)) {
            spaced += grapheme;
            inGap = false;
        } else if (!inGap) {
            // A run of separators leaves one space: "A--/B" is spaced as "A B".
            spaced += u' ';
            inGap = true;
        }
    });
    if (spaced == *text)
        return text;
    return *text + u' ' + spaced;
}

} // namespace kv::panel_index
