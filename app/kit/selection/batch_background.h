#pragma once
// The document batches a user sent to the background ("keep working"): they go on polling
// after their dialog has closed and offer their file in the window's message bar once ready.
// The registry belongs to the signed-in user's session, never to a dialog: signing out or a
// change of user ends every batch in it, its polls and its message, so one user's file is never
// offered to the next.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "models/batch_run.h"

namespace kv {

class FileSaver;
class MessageBar;

class BackgroundBatches : public QObject {
    Q_OBJECT
public:
    explicit BackgroundBatches(QObject* parent = nullptr);
    ~BackgroundBatches() override;

    // Takes the batch over; its ready file (or its failure) is announced in the window of `host`.
    // `userId` is the user who started it: a change of user ends it.
    void adopt(std::unique_ptr<DocumentBatchRun> run, QWidget* host, QString userId = {});
    // Ends every batch: no more polls, and the messages they showed go.
    void endAll();
    // Ends the batches of another user than `userId`.
    void keepOnly(const QString& userId);

    int size() const { return static_cast<int>(m_entries.size()); }
    // Saves go through this saver (tests); the application's own by default.
    void setSaver(FileSaver* saver) { m_saver = saver; }

private:
    struct Entry {
        std::unique_ptr<DocumentBatchRun> run;
        QPointer<QWidget> host;
        QPointer<MessageBar> bar;
        QString userId;
    };
    void announce(Entry* entry);
    QCoro::Task<void> takeFile(QPointer<DocumentBatchRun> run, QPointer<QWidget> host);
    Entry* entryOf(const DocumentBatchRun* run);
    void drop(const DocumentBatchRun* run);

    std::vector<std::unique_ptr<Entry>> m_entries;
    FileSaver* m_saver = nullptr;
};

} // namespace kv
