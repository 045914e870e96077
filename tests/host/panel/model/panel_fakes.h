/*
 * Lets a test drive the quick panel's model step by step, with no network, disk or timer behind
 * it. Calls that carry a callback are mostly recorded and left open until the test completes them;
 * the callback then runs inside that completing call and may start new work before it returns.
 * PanelFixture owns the fakes, passes their addresses to the model and collects what the model
 * asks of the host. make() has to run before the model is used, and settings it reads once, such
 * as the decoder, must be in place by then. State sits in public members that tests both set and
 * inspect.
 */
#pragma once
// Fakes of every host service the quick panel's model takes: the service answers from a
// table or one by one when the test says, and nothing waits for real time.
#include <QMap>
#include <QString>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "panel_model.h"
#include "support/fake_clock.h"

namespace kvtest::panel {

using namespace kv::panel;
using namespace Qt::StringLiterals;

// Cancelling only sets a flag. FakeApi reads it when an answer is due and then drops the call
// without running its callback.
class FakeRequest : public QxPanelRequest {
public:
    void cancel() override { cancelled = true; }
    bool cancelled = false;
};

class FakeApi : public QxPanelApi {
public:
    struct Call {
        QString path;
        QMap<QString, QString> query;
        std::function<void(QxPanelAnswer)> done;
        std::shared_ptr<FakeRequest> request;
    };
    struct Download {
        QUrl url;
        std::function<void(std::optional<QByteArray>, QString)> done;
        std::shared_ptr<FakeRequest> request;
    };

    std::shared_ptr<QxPanelRequest> get(const QString& path, const QMap<QString, QString>& query,
                                        std::function<void(QxPanelAnswer)> done) override
    {
        // One object shared by the caller and the queue, so a cancel made by the model is seen
        // here later.
        auto request = std::make_shared<FakeRequest>();
        // The history keeps each request for count(), answered or cancelled ones included; the
        // queue beside it holds only those still to be completed.
        sent.push_back({path, query});
        pending.push_back({path, query, std::move(done), request});
        return request;
    }
    std::shared_ptr<QxPanelRequest> download(const QUrl& url,
                                             std::function<void(std::optional<QByteArray>, QString)> done) override
    {
        auto request = std::make_shared<FakeRequest>();
        downloads.push_back({url, std::move(done), request});
        return request;
    }

    // Completes the oldest live request for `path` with `answer`; false when none waits.
    bool reply(const QString& path, QxPanelAnswer answer)
    {
        for (auto it = pending.begin(); it != pending.end(); ++it) {
            if (it->path != path)
                continue;
            // Taken out of the queue before the callback runs, because the callback may call get()
            // again, and adding to a deque invalidates its iterators.
            Call call = std::move(*it);
            pending.erase(it);
            if (call.request->cancelled)
                return false; // a cancelled request never completes
            call.done(std::move(answer));
            return true;
        }
        return false;
    }
    // Answers every live request from the table (a failure for a path it lacks), also those
    // that the answers themselves start.
    void replyAll()
    {
        // The queue is checked afresh each time round, so follow-up requests are answered in the
        // same call. An answer that always causes another request would keep this loop from
        // ending.
        while (!pending.empty()) {
            Call call = std::move(pending.front());
            pending.pop_front();
            if (call.request->cancelled)
                continue;
            const auto it = table.find(call.path);
            // The table's answer is copied, so one entry serves any number of requests for its
            // path.
            call.done(it != table.end() ? it->second : QxPanelAnswer(QxPanelFailure{QxPanelError::offline}));
        }
    }
    bool replyDownload(const QUrl& url, std::optional<QByteArray> body)
    {
        for (auto it = downloads.begin(); it != downloads.end(); ++it) {
            if (it->url != url)
                continue;
            Download d = std::move(*it);
            downloads.erase(it);
            if (d.request->cancelled)
                return false;
            // The error text is always empty; a test plays a failed download by passing no body.
            d.done(std::move(body), QString());
            return true;
        }
        return false;
    }
    int count(const QString& path) const
    {
        int n = 0;
        for (const auto& s : sent)
            n += s.path == path;
        return n;
    }
    // Tells whether the model still wants an answer, so a cancelled request that is still queued
    // does not count.
    bool waiting(const QString& path) const
    {
        for (const auto& call : pending)
            if (call.path == path && !call.request->cancelled)
                return true;
        return false;
    }

    struct Sent {
        QString path;
        QMap<QString, QString> query;
    };
    std::vector<Sent> sent;
    std::deque<Call> pending;
    std::deque<Download> downloads;
    std::map<QString, QxPanelAnswer> table;
};

class FakeSettings : public QxPanelSettings {
public:
    QString text(const QString& key) const override { return texts.value(key); }
    void setText(const QString& key, const QString& value) override { texts.insert(key, value); }
    // The fallback is returned only for a key that was never set; a stored false stays false.
    bool flag(const QString& key, bool fallback) const override { return flags.value(key, fallback); }
    void setFlag(const QString& key, bool value) override { flags.insert(key, value); }
    std::optional<bool> protection() const override { return protect; }
    QStringList pins(qint64 userId) const override { return pinsOf.value(userId); }
    void setPins(qint64 userId, const QStringList& ids) override { pinsOf.insert(userId, ids); }
    QStringList recents(qint64 userId) const override { return recentsOf.value(userId); }
    // Cut to eight on writing, the first eight being kept. A list that a test puts straight into
    // recentsOf is not cut.
    void setRecents(qint64 userId, const QStringList& ids) override { recentsOf.insert(userId, ids.mid(0, 8)); }
    QString language() const override { return lang.isEmpty() ? u"fr"_s : lang; }

    QMap<QString, QString> texts;
    QMap<QString, bool> flags;
    std::optional<bool> protect;
    QMap<qint64, QStringList> pinsOf;
    QMap<qint64, QStringList> recentsOf;
    QString lang;
};

// Two separate flags hold the state, so a test can set one alone without a notice, or use set() to
// change both and tell the model.
class FakeLock : public QxPanelLock {
public:
    bool unlocked() const override { return isUnlocked; }
    void touch() override { ++touches; }
    bool isLocked() const override { return lockedNow; }
    void setOnChange(std::function<void()> onChange) override { changed = std::move(onChange); }
    void unlock(const QString& reason, std::function<void(bool)> done) override
    {
        reasons.push_back(reason);
        // A request to unlock is refused at once; a test that wants it to succeed calls
        // set(false). The callback may be empty and is checked first.
        if (done)
            done(false);
    }
    void setEnabled(bool on, const QString& reason, std::function<void()> done) override
    {
        reasons.push_back(reason);
        // Nothing is switched here: the wish and its callback are kept until the test runs the
        // callback itself.
        enabling.push_back({on, std::move(done)});
    }

    // Locks or unlocks as the lock would, and tells the model.
    void set(bool locked)
    {
        // Both flags change before the notice goes out, since the model may read them from within
        // the callback.
        lockedNow = locked;
        isUnlocked = !locked;
        if (changed)
            changed();
    }

    bool isUnlocked = true;
    bool lockedNow = false;
    int touches = 0;
    std::function<void()> changed;
    std::vector<QString> reasons;
    std::vector<std::pair<bool, std::function<void()>>> enabling;
};

class FakeHotKey : public QxPanelHotKey {
public:
    void apply() override { ++applied; }
    bool hotKeyAvailable() const override { return available; }
    int applied = 0;
    bool available = true;
};

class FakeLoginItem : public QxLoginItem {
public:
    // With accepts off, a request to switch on leaves the item off, as when the system refuses it.
    void set(bool on) override { on_ = on && accepts; }
    bool enabled() const override { return on_; }
    bool accepts = true;
    bool on_ = false;
};

// Records what the model asks of the offline index. Searches and file reads stay open with their
// callbacks; the other calls are only counted or listed.
class FakeIndex : public QxPanelIndex {
public:
    struct Search {
        QString query, dossier;
        std::function<void(QList<QxHit>)> done;
    };
    void setOnStats(std::function<void(const QxOfflineStats&)> onStats) override { stats = std::move(onStats); }
    void search(const QString& query, const kv::DossierToken& dossier, std::function<void(QList<QxHit>)> done) override
    {
        searches.push_back({query, dossier.text(), std::move(done)});
    }
    void readFile(qint64 rowId, std::function<void(std::optional<QByteArray>)> done) override
    {
        reads.push_back({rowId, std::move(done)});
    }
    void retain(const QStringList& dossiers) override { retained.push_back(dossiers); }
    void sync(qint64 owner, const QStringList& dossiers) override { synced.push_back({owner, dossiers}); }
    void refreshStats() override { ++refreshed; }
    void purge() override { ++purged; }

    // Answers the latest search.
    void answer(QList<QxHit> hits)
    {
        // Needs at least one open search. It is removed before its callback runs, since the
        // callback may start another, and earlier searches stay queued so that a test can answer
        // them late.
        auto s = std::move(searches.back());
        searches.pop_back();
        s.done(std::move(hits));
    }

    std::function<void(const QxOfflineStats&)> stats;
    std::vector<Search> searches;
    std::vector<std::pair<qint64, std::function<void(std::optional<QByteArray>)>>> reads;
    std::vector<QStringList> retained;
    std::vector<std::pair<qint64, QStringList>> synced;
    int refreshed = 0;
    int purged = 0;
};

class FakeSaveFolder : public QxSaveFolder {
public:
    bool remembered() const override { return !folder.isEmpty(); }
    std::optional<QString> write(const QByteArray& bytes, const QString& fileName, QString* error) override
    {
        // Recorded before the outcome is decided, so failed attempts are listed too. No file is
        // written: success only returns the path it would have had.
        writes.push_back({fileName, bytes});
        // Two kinds of failure: with no folder chosen the error text is left alone, while a
        // failing write also reports "full".
        if (folder.isEmpty() || fails) {
            if (error && fails)
                *error = u"full"_s;
            return std::nullopt;
        }
        return folder + u'/' + fileName;
    }
    void setPanelOpen(bool open) override { panelOpen.push_back(open); }

    QString folder;
    bool fails = false;
    std::vector<std::pair<QString, QByteArray>> writes;
    std::vector<bool> panelOpen;
};

// The model over every fake, with a debounce and a save dialog the test drives.
struct PanelFixture {
    FakeApi api;
    FakeSettings settings;
    FakeLock lock;
    FakeHotKey hotKey;
    FakeLoginItem loginItem;
    FakeIndex index;
    FakeSaveFolder saveFolder;
    double uptime = 1000.0;
    // The debounce created last. The model owns it, so this pointer is null before the first one
    // is made and must not be used once the model has dropped it.
    kvtest::ManualDebounce* debounce = nullptr;
    bool alwaysSave = false;
    std::vector<QString> asked;
    // Holds the save dialog open: the test calls it with a path to accept, or with nothing to
    // cancel.
    std::function<void(std::optional<QString>)> dialog;
    std::vector<QString> revealed;
    std::vector<QUrl> opened;
    int closed = 0;
    // Declared after the fakes so that it is destroyed before them, since it works through their
    // addresses.
    std::unique_ptr<QxPanelModel> model;
    std::function<QxPreviewKind(const QByteArray&)> decoder; // the screens' tests lend the real one

    QxPanelServices services()
    {
        // The clock is a function reading the member, so a test moves time on by changing uptime
        // after the model is built.
        return {&api, &settings, &lock, &hotKey, &loginItem, &index, &saveFolder, [this] { return uptime; }};
    }

    // A second call builds a new model over the same fakes, so stored settings and recorded calls
    // carry over from the first.
    QxPanelModel& make()
    {
        QxPanelModelOptions options;
        options.debounces = [this] {
            auto d = std::make_unique<kvtest::ManualDebounce>();
            debounce = d.get();
            return d;
        };
        // Content alone decides, as the real decoders do.
        options.decode = decoder ? decoder : [](const QByteArray& bytes) {
            if (bytes.startsWith("%PDF-"))
                return QxPreviewKind::pdf;
            if (bytes.startsWith("\x89PNG"))
                return QxPreviewKind::image;
            return QxPreviewKind::none;
        };
        options.alwaysSave = [this] { return alwaysSave; };
        options.askSavePath = [this](const QString& name, bool, std::function<void(std::optional<QString>)> done) {
            asked.push_back(name);
            dialog = std::move(done);
        };
        options.reveal = [this](const QString& path) { revealed.push_back(path); };
        model = std::make_unique<QxPanelModel>(services(), std::move(options));
        // Links are collected instead of opened and closings are counted; the third action does
        // nothing.
        model->setHostActions([this](const QUrl& url) { opened.push_back(url); }, [this] { ++closed; }, [] {});
        return *model;
    }
};

} // namespace kvtest::panel
