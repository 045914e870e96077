#pragma once
// A desktop that records what the application hands to it and answers as the test says, so no
// test ever launches a program or touches the real clipboard.
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

#include "util/file_saver.h"

namespace kvtest {

class RecordingDesktop : public kv::SystemHandoff {
public:
    bool openUrl(const QUrl& url) override
    {
        opened << url.toString(QUrl::FullyEncoded);
        return urlsOpen;
    }
    void copyToClipboard(const QString& text) override { clipboard = text; }
    bool openLocalFile(const QString& path) override
    {
        openedFiles << path;
        return true;
    }
    bool revealLocalFile(const QString& path) override
    {
        revealed << path;
        return true;
    }
    QCoro::Task<std::optional<QStringList>> pickFiles(QString title, QStringList extensions, bool multiple,
                                                      QString startFolder) override
    {
        pickedWith << title + u':' + extensions.join(u',');
        pickedFrom << startFolder;
        pickedMany << multiple;
        // A copy: the coroutine's return would move the member away, and the next dialog
        // would answer an empty choice.
        std::optional<QStringList> answer = picked;
        co_return answer;
    }

    bool urlsOpen = true;
    QStringList opened, openedFiles, revealed, pickedWith;
    QStringList pickedFrom; // the folder each open dialog started in (empty: its own)
    QList<bool> pickedMany;
    QString clipboard;
    std::optional<QStringList> picked;
};

} // namespace kvtest
