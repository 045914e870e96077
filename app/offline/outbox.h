#pragma once
// The changes made while the service could not be reached, in the order they were made,
// persisted in the local store until the sync engine has pushed them. Only the outbox adds
// or removes changes; the sync engine edits one in place and then saves it.
//
// Every write reaches the disk before the call completes, and a failed write fails the call:
// a change the user was told is queued is on disk, and no counter (sequence, temporary id,
// provisional number) is ever handed out twice.
//
// The outbox's writes of changes (enqueue, save, remove, remapTempId and the settling of an
// accepted change) take turns: each reads the changes, writes and updates them in memory
// before the next one starts, so none writes back a copy that another has overtaken. They
// change the live records in place, never by copying a record over them, so an edit made
// meanwhile by the sync engine (status, attempts, sent mark) stays.
#include <QMap>
#include <QObject>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

#include "models/dossier_token.h"
#include "offline/local_store.h"
#include "offline/offline_contract.h"
#include "offline/pending_mutation.h"
#include "util/clock.h"

namespace kv {

class AsyncQueue;

class Outbox : public QObject {
    Q_OBJECT
public:
    using Change = std::shared_ptr<PendingMutation>;

    // Loads the stored changes; the contracts name the fields that carry temporary ids.
    Outbox(std::shared_ptr<LocalStore> store, OfflineContracts contracts, Now now = {}, QObject* parent = nullptr);
    ~Outbox() override;

    // Empties the list and reads every stored change in queue order.
    void reload();

    const std::vector<Change>& all() const { return m_changes; }
    std::vector<Change> forUser(const QString& scope) const;
    std::vector<Change> forCompany(const QString& scope, const DossierToken& company) const;
    Change byId(const QString& clientMutationId) const;

    // Stores a new change, or folds an edit or deletion of a record created offline into
    // that record's creation while the creation has not been sent; answers the change that
    // now stands for it. The fold goes into the creation as it stands when the fold is made,
    // at once; a change naming a record the service has created since it was made carries
    // the service's id.
    QCoro::Task<Change> enqueue(PendingMutation change);
    // Writes an edited change.
    QCoro::Task<void> save(Change change);
    // Drops every change with the change's client mutation id and deletes its record.
    QCoro::Task<void> remove(Change change);
    // Marks changes as handed to the service, durably, before they are pushed. They count as
    // sent from the moment this is called: an edit of such a creation saved from then on
    // queues as a change of its own instead of being folded into what is being posted. When
    // the mark cannot be stored, the changes count as unsent again and this fails.
    QCoro::Task<void> markSent(std::vector<Change> changes);

    // The dossier's pending changes in push order, cut into batches of at most 50. A change
    // that names a temporary id (its own id, its parent or a foreign key in its data) comes
    // after the creation of that id, whatever their classes, and waits while that creation
    // waits for the user; it opens a batch of its own, so the creation is settled (and the id
    // replaced) before it is sent.
    std::vector<std::vector<Change>> batches(const QString& scope, const DossierToken& company) const;

    // Replaces a temporary id by the service's id in every change of the dossier, at once.
    QCoro::Task<void> remapTempId(QString scope, DossierToken company, QString resource, qint64 tempId, qint64 realId);

    // The settling of a change the service accepted, for the caller to commit in its own
    // transaction (with the cache's copy of the record): the change leaves the outbox and,
    // for a creation, the dossier's other changes move from its temporary id to the real one.
    // Nothing changes here until finishAccepted(), called once the commit has landed. The
    // settling holds the outbox's turn until it is destroyed: other writes of changes wait
    // for it, so none lands between its records and the memory that finishAccepted updates.
    struct Settling {
        Change accepted;
        std::vector<std::pair<Change, PendingMutation>> remapped;
        QString scope;
        DossierToken company;
        QString resource;
        std::optional<qint64> tempId;
        std::optional<qint64> realId;
        std::shared_ptr<void> turn;
        // Adds the outbox's writes to the caller's batch.
        void addTo(StoreBatch& batch) const;
    };
    QCoro::Task<Settling> prepareAccepted(Change accepted, std::optional<qint64> realId);
    void finishAccepted(const Settling& settling);

    // -1, -2, ...: one counter for every user and dossier of this installation.
    QCoro::Task<qint64> nextTempId();
    // "HL-0001", "HL-0002", ... per dossier.
    QCoro::Task<QString> nextProvisionalNumber(DossierToken company);

    bool dependsOnTempId(const PendingMutation& change) const;

    // A read's answer with the scope's pending and conflicted changes of its dossier laid over
    // it, in queue order: lists show records made offline at their head, edits, deletions and
    // new statuses, their "total" kept in step; records show the same. Path and query are
    // those of the read below the service root; `answer` is none when nothing was cached (a
    // record made offline still answers its own path). Changes and cache are only read.
    std::optional<Json> overlay(const QString& scope, const QString& path, const QMap<QString, QString>& query,
                                std::optional<Json> answer) const;
    // The same over an answer given as the text dumpJson wrote of it (as the cache holds
    // answers), written as the text dumpJson would write of overlay()'s answer: the rows a
    // change edits are built as trees, the rest kept as the text they came as. None when a change needs the whole
    // answer as a tree (a record's own answer, a feature's own overlay of a read it edits other
    // than in rows of its list), or the text is no list answer its
    // text can stand for: overlay() lays it then.
    std::optional<std::string> overlayText(const QString& scope, const QString& path,
                                           const QMap<QString, QString>& query, std::string_view text) const;
    // False when overlay() would hand the answer of `path` back as it came: no change of the
    // scope lies over it. A cached answer is then passed on as its text, unread.
    bool laysOver(const QString& scope, const QString& path) const;

Q_SIGNALS:
    void changed();

private:
    // overlayText over the list outside a dossier.
    std::optional<std::string> overlayOutsideText(const OutsideOverlay& outside, const QString& scope,
                                                  std::string_view text) const;
    // Waits for the outbox's turn; it passes on when the answer is destroyed. Fails with
    // StoreError when the outbox went meanwhile.
    QCoro::Task<std::shared_ptr<void>> takeTurn();
    QCoro::Task<Change> enqueueInTurn(PendingMutation change);
    QCoro::Task<void> saveInTurn(Change change);
    QCoro::Task<void> removeInTurn(Change change);

    std::vector<std::pair<Change, PendingMutation>> remapEdits(const QString& scope, const DossierToken& company,
                                                               const QString& resource, qint64 tempId,
                                                               qint64 realId) const;
    // Moves the dossier's changes, as they stand now, from tempId to realId, and lets
    // changes queued later name realId too.
    void applyRemap(const QString& scope, const DossierToken& company, const QString& resource, qint64 tempId,
                    qint64 realId);
    // A change queued after the record it names was created by the service names its id.
    void nameSettledRecords(PendingMutation& change) const;

    std::shared_ptr<LocalStore> m_store;
    OfflineContracts m_contracts;
    Now m_now;
    std::vector<Change> m_changes;
    std::shared_ptr<AsyncQueue> m_turns;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    // (scope, dossier, temporary id) -> (resource, the service's id), since this start.
    std::map<std::tuple<QString, DossierToken, qint64>, std::pair<QString, qint64>> m_settled;
};

} // namespace kv
