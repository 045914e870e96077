#pragma once
// The cloud archive's and its mirroring dialog's rules, apart from their widgets: the category
// table, search highlighting, the date form, paging, and the mirroring form with the body it
// saves.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

#include "models/json_read.h"

namespace kv::cloud {

inline constexpr int kPageSize = 50;

struct CloudCategory {
    const char* code;
    const char* icon; // the Material name
};
// In the order the tree panel and the chips list them.
const std::vector<CloudCategory>& categories();
// The icon of a category code; "folder" for a code not in the table.
QString categoryIcon(const QString& code);
QString categoryLabelKey(const QString& code);

// Accented Latin letters to their plain letter, then lower case; nothing else changes, so the
// result has the text's length.
QString fold(const QString& text);

// A stretch of the text, marked or not.
struct TextSpan {
    int start = 0;
    int length = 0;
    bool marked = false;
};
// The text cut into stretches, the search tokens of at least two characters marked where they
// first occur from each position (the earlier token wins a tie). One unmarked stretch when there
// is nothing to mark or folding changed the text's length.
std::vector<TextSpan> highlightSpans(const QString& text, const QStringList& tokens);

// "2024-03-05" as "05/03/2024"; any text that is not three parts around "-" as it stands.
QString dateOnly(const QString& text);

int pageCount(std::int64_t total);
bool showsPager(std::int64_t total);

// The mirroring dialog's form, filled from the service's settings.
struct MirrorForm {
    bool accountingFiles = false;
    bool messengerFiles = false;
    bool allCompanies = true;
    QStringList companies;
    int sizeLimitGiB = 5;
    std::int64_t keepDays = 0;
    bool canEditFirm = false;

    // Throws RecordReadError when "effective" is not an object.
    static MirrorForm fromAnswer(const Json& answer);
    bool mirrors(const QString& token) const { return allCompanies || companies.contains(token); }
    void setMirrors(const QString& token, bool on);
    // Every member, always: the size limit in bytes.
    Json body(const QString& scope) const;
};

inline const std::vector<int> kSizeChoices{1, 2, 5, 10, 20, 50, 100};
inline const std::vector<int> kKeepChoices{0, 30, 90, 180, 365};
// What the selects show: the value when it is a choice, else the default one (5 GiB, never).
int shownSizeChoice(int sizeLimitGiB);
int shownKeepChoice(std::int64_t keepDays);
// GiB from the service's byte count: rounded up, then held between 1 and 2048.
int sizeLimitFromBytes(std::int64_t bytes);
// "12.3 Mo": bytes in MiB with one decimal and the French unit, whatever the language.
QString usedText(std::int64_t bytes);

} // namespace kv::cloud
