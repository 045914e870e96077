#pragma once
// The suspected duplicates of the inbox's documents: the candidate lists the tab has loaded
// (per document: never searched, loading, or a list), the duplicates section of a document's
// details, and what it does (load, open from the row badge, choose, compare in the resolver,
// merge, declare distinct) with the tab's busy mark, unfolded row and reloads.
#include <QObject>
#include <QWidget>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "models/document.h"
#include "models/duplicate.h"

namespace kv {

class DocumentActions;
class DocumentsState;

// The loaded candidate lists of one documents tab; lives as long as the tab's state.
class DocumentDuplicates : public QObject {
    Q_OBJECT
public:
    // The lists of this state (made on first use, owned by the state).
    static DocumentDuplicates& of(DocumentsState& state);

    // No entry: never searched. An entry without a list: loading.
    bool searched(std::int64_t documentId) const { return m_lists.count(documentId) > 0; }
    const std::optional<std::vector<DuplicateCandidate>>* entry(std::int64_t documentId) const;

    void setLoading(std::int64_t documentId);
    void setList(std::int64_t documentId, std::vector<DuplicateCandidate> list);
    void forget(std::int64_t documentId);
    // Drops the candidate with the same type and id from a loaded list.
    void removeCandidate(std::int64_t documentId, const DuplicateCandidate& candidate);
    void clear();

Q_SIGNALS:
    void changed();

private:
    explicit DocumentDuplicates(QObject* parent) : QObject(parent) {}
    std::map<std::int64_t, std::optional<std::vector<DuplicateCandidate>>> m_lists;
};

// The duplicates section of a document's details; none for a merged document. It follows the
// tab's lists by itself.
QWidget* documentDuplicatesSection(DocumentActions& actions, const ImportedDocument& document, QWidget* parent);

// Logs where a row's duplicates badge shows, for end-to-end runs.
void traceDuplicatesBadge(QWidget* badge, const ImportedDocument& document);

// The operations, each completing when what it opened closed.
QCoro::Task<void> loadDocumentDuplicates(DocumentActions& actions, ImportedDocument document);
QCoro::Task<void> compareDocumentDuplicate(DocumentActions& actions, ImportedDocument document,
                                           DuplicateCandidate candidate);
QCoro::Task<void> mergeDocumentDuplicate(DocumentActions& actions, ImportedDocument document,
                                         DuplicateCandidate candidate, QString strategy);
QCoro::Task<void> dismissDocumentDuplicatePair(DocumentActions& actions, ImportedDocument document,
                                               DuplicateCandidate candidate);

} // namespace kv
