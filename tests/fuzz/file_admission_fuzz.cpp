// libFuzzer driver for the rules that let a picked or dropped file in: a message's
// attachments (kind, size, count, the picture kept for its preview) and the files sent for
// import (kind, emptiness, a PDF that looks whole, dropped addresses). The input's first line
// is the file's name as the user's system gave it, the rest its content; the file is written
// under that name to a scratch folder and offered both from the disk and as bytes already
// held. A refused file says why, an admitted one keeps the size rules; a crash, a sanitizer
// report, a hang or a broken promise is a finding.
#include <QList>
#include <QUrl>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "features/documents/logic/import_files.h"
#include "features/imports/logic/import_drop_rules.h"
#include "features/imports/logic/import_file_check.h"
#include "features/messenger/logic/messenger_attachments.h"
#include "fuzz_support.h"

using namespace kv;

namespace {

void checkInspection(const messenger::Inspection& inspection, const QByteArray& content)
{
    if (inspection.refusalKey.isEmpty()
        && (inspection.size > messenger::kMaxFileBytes || (inspection.preview && *inspection.preview != content)))
        std::abort();
}

QCoro::Task<void> admitBoth(PickedFile fromDisk, PickedFile held, QByteArray content)
{
    messenger::MessengerAttachments attachments;
    std::vector<PickedFile> files(messenger::kMaxFiles, held);
    files.push_back(fromDisk);
    const messenger::AdmissionReport report = co_await attachments.admit(std::move(files));
    if (std::ssize(attachments.pending()) > messenger::kMaxFiles || report.added != std::ssize(attachments.pending())
        || report.added + std::ssize(report.refusals) > messenger::kMaxFiles + 1)
        std::abort();
    for (const messenger::Refusal& refusal : report.refusals)
        if (refusal.key.isEmpty())
            std::abort();
    for (const QByteArray& preview : attachments.previews())
        if (preview != content)
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const qsizetype newline = input.indexOf('\n');
    const QString name = QString::fromUtf8(newline < 0 ? input : input.left(newline));
    const QByteArray content = newline < 0 ? QByteArray() : input.mid(newline + 1);

    // The name's rules alone, as the pickers and lists apply them.
    (void)messenger::acceptedExtension(messenger::extensionOf(name));
    (void)messenger::nameOfPath(name);
    (void)importKindOf(name);
    if (isImportableFile(name) != kImportableExtensions.contains(fileExtension(name)))
        std::abort();

    // A file of that name on disk: one folder level, never outside the scratch folder, and a
    // name the file system takes (80 UTF-16 units are at most 240 bytes).
    QString leaf = name;
    leaf.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QChar(0), QLatin1Char('_'));
    const QString path = kvfuzz::scratchFolder() + QStringLiteral("/f-") + leaf.left(80);
    QFile::remove(path);
    kvfuzz::writeAll(path, content);

    const PickedFile fromDisk{name, path};
    const PickedFile held{name, {}, content};
    checkInspection(messenger::inspectFile(fromDisk), content);
    checkInspection(messenger::inspectFile(held), content);

    const ImportFileRefusal refusal = importFileRefusal(path);
    if (refusal == ImportFileRefusal::none && (content.isEmpty() || !isImportableFile(path)))
        std::abort();
    const CheckedImportFiles checked = checkImportFiles({path, path + QStringLiteral(".missing")});
    if (checked.accepted.size() + checked.refused + checked.unreadable != 2)
        std::abort();
    (void)importRefusalText(checked);
    // Dropped addresses: the file's own, and the name read as an address when it is not a
    // local one (what a local address names outside the scratch folder is not this run's).
    QList<QUrl> urls{QUrl::fromLocalFile(path)};
    const QUrl asUrl(name);
    if (!asUrl.isLocalFile())
        urls << asUrl;
    const DroppedFiles dropped = splitDroppedUrls(urls);
    if (dropped.accepted.size() + dropped.refused + dropped.unreadable != urls.size())
        std::abort();

    kvfuzz::run([&] { return admitBoth(fromDisk, held, content); });
    QFile::remove(path);
    return 0;
}
