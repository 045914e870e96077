/*
 * Writes a report out as text and takes the SHA-256 of that text while it is being written.
 * `reportFingerprint` walks the sections in order and passes separators, kinds, titles and values
 * to the `put` functions, which write into a `Sink`; the `Sink` gathers up to 64 KiB before
 * handing it to a `Sha256` or, for `appendString` and `appendValue`, to a string. The last part
 * leaves the `Sink` when it is destroyed, so its scope must close before `hex()` is called. A
 * change to a single written byte, a separator included, gives another fingerprint.
 */
#include "local_export/report/fingerprint.h"

#include <openssl/evp.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "local_export/formats/real_text.h"

namespace kv {

// Keeps the OpenSSL type out of the header. The struct does not free its pointer itself; the
// destructor of `Sha256` does.
struct Sha256::Context {
    EVP_MD_CTX* ctx = nullptr;
};

Sha256::Sha256() : m_context(std::make_unique<Context>())
{
    m_context->ctx = EVP_MD_CTX_new();
    if (!m_context->ctx || EVP_DigestInit_ex(m_context->ctx, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256: the digest cannot be set up");
}

Sha256::~Sha256() { EVP_MD_CTX_free(m_context->ctx); }

void Sha256::update(std::string_view bytes)
{
    // An empty view may carry a null pointer, so it is not passed on; feeding no bytes would leave
    // the digest as it is.
    if (!bytes.empty() && EVP_DigestUpdate(m_context->ctx, bytes.data(), bytes.size()) != 1)
        throw std::runtime_error("SHA-256: update failed");
}

QString Sha256::hex()
{
    // Sized for the longest digest OpenSSL makes; SHA-256 fills 32 bytes, and `length` cuts the
    // array to those before they become 64 digits.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(m_context->ctx, digest, &length) != 1)
        throw std::runtime_error("SHA-256: final failed");
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex());
}

namespace report_json {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// The bytes of the JSON text gathered in a buffer of its own, handed in large parts to the
// digest (or to a string): how the text is cut changes nothing. Writers ask for room first
// and then write without further checks.
class Sink {
public:
    explicit Sink(Sha256& digest) : m_digest(&digest) {}
    explicit Sink(std::string& out) : m_out(&out) {}
    // Hands on what is still in the buffer, so the digest or string must outlive the `Sink`.
    ~Sink() { flush(); }
    Sink(const Sink&) = delete;
    Sink& operator=(const Sink&) = delete;

    static constexpr std::size_t kRoom = 65536;
    // A pointer to at least `bytes` (at most kRoom) free bytes; `done` tells where writing ended.
    char* room(std::size_t bytes)
    {
        // After a flush the buffer is empty, so a request of up to `kRoom` fits. With 65530 bytes
        // used, a request for 24 flushes first and gets the start of the buffer.
        if (m_used + bytes > kRoom)
            flush();
        return m_buffer.get() + m_used;
    }
    // Counts from the start of the buffer, so `end` must come from the pointer `room` gave last,
    // with no other write in between.
    void done(const char* end) { m_used = std::size_t(end - m_buffer.get()); }
    // `room(1)` may flush and set `m_used` back to 0, so the count is raised after the character
    // is stored.
    void put(char c) { *room(1) = c, ++m_used; }
    void put(std::string_view text)
    {
        // A text longer than the buffer passes in parts: 150000 bytes go as 65536, 65536 and
        // 18928.
        while (!text.empty()) {
            const std::size_t part = std::min(text.size(), kRoom);
            char* to = room(part);
            std::memcpy(to, text.data(), part);
            m_used += part;
            text.remove_prefix(part);
        }
    }
    void flush()
    {
        if (m_used == 0)
            return;
        if (m_digest)
            m_digest->update(std::string_view(m_buffer.get(), m_used));
        else
            m_out->append(m_buffer.get(), m_used);
        m_used = 0;
    }

private:
    // Each constructor sets one of these two pointers; `flush` takes the string when there is no
    // digest.
    Sha256* m_digest = nullptr;
    std::string* m_out = nullptr;
    std::unique_ptr<char[]> m_buffer{new char[kRoom]};
    std::size_t m_used = 0;
};

// Writes one code point as one to four UTF-8 bytes and returns the place after them. It checks
// neither the room nor for surrogates, which the caller must do. U+00E9 becomes C3 A9: 0xC0 | 3,
// then 0x80 | 0x29.
char* putUtf8(char* to, char32_t c)
{
    if (c < 0x80) {
        *to++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *to++ = static_cast<char>(0xC0 | (c >> 6));
        *to++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *to++ = static_cast<char>(0xE0 | (c >> 12));
        *to++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *to++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *to++ = static_cast<char>(0xF0 | (c >> 18));
        *to++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *to++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *to++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return to;
}

void putString(Sink& sink, QStringView text)
{
    sink.put('"');
    const qsizetype n = text.size();
    const char16_t* data = text.utf16();
    qsizetype i = 0;
    while (i < n) {
        // A block of code units at a time, with room for the longest writing of each (six
        // bytes) and for the second unit of a pair that ends it.
        constexpr qsizetype kBlock = 4096;
        const qsizetype end = std::min(n, i + kBlock);
        // At most 4096 * 6 + 8 = 24584 bytes, which stays below the `kRoom` limit of a single
        // request.
        char* to = sink.room(std::size_t(end - i) * 6 + 8);
        while (i < end) {
            const char16_t u = data[i++];
            if (u >= 0x20 && u < 0x80) {
                if (u == u'"' || u == u'\\')
                    *to++ = '\\';
                *to++ = static_cast<char>(u);
                continue;
            }
            // Each `continue` here goes on with the next code unit of the inner loop; only
            // `default` reaches the tests below.
            switch (u) {
            case u'\b':
                *to++ = '\\', *to++ = 'b';
                continue;
            case u'\t':
                *to++ = '\\', *to++ = 't';
                continue;
            case u'\n':
                *to++ = '\\', *to++ = 'n';
                continue;
            case u'\f':
                *to++ = '\\', *to++ = 'f';
                continue;
            case u'\r':
                *to++ = '\\', *to++ = 'r';
                continue;
            default:
                break;
            }
            if (u < 0x20) {
                *to++ = '\\', *to++ = 'u', *to++ = '0', *to++ = '0';
                *to++ = kHexDigits[u >> 4];
                *to++ = kHexDigits[u & 0xF];
            } else if (QChar::isHighSurrogate(u) && i < n && QChar::isLowSurrogate(data[i])) {
                // `i` already points at the second unit, and it is tested against `n` rather than
                // `end`, so a pair split by a block border is still joined. D83D DE00 gives
                // U+1F600, the bytes F0 9F 98 80.
                to = putUtf8(to, QChar::surrogateToUcs4(u, data[i]));
                // This may take `i` one past `end`; the next block then starts after the pair.
                ++i;
            } else if (QChar::isSurrogate(u)) {
                *to++ = '\\', *to++ = 'u', *to++ = 'd';
                *to++ = kHexDigits[(u >> 8) & 0xF];
                *to++ = kHexDigits[(u >> 4) & 0xF];
                *to++ = kHexDigits[u & 0xF];
            } else {
                to = putUtf8(to, u);
            }
        }
        sink.done(to);
    }
    sink.put('"');
}

void putReal(Sink& sink, double d)
{
    if (!std::isfinite(d)) {
        sink.put("null");
        return;
    }
    // True for both zeros, hence the look at the sign bit: 0.0 and -0.0 give different
    // fingerprints.
    if (d == 0) {
        sink.put(std::signbit(d) ? std::string_view("-0.0") : std::string_view("0.0"));
        return;
    }
    // When `writeHundredths` returns null, `done` is not called, so the room counts as unused and
    // the next write starts at the same place.
    char* to = sink.room(24);
    if (const char* end = writeHundredths(to, d)) {
        sink.done(end);
        return;
    }
    std::string text;
    appendRealWithPoint(text, d);
    sink.put(text);
}

void putInteger(Sink& sink, std::int64_t value)
{
    // The longest value, -9223372036854775808, takes 20 characters, so `std::to_chars` cannot run
    // out of room.
    char* to = sink.room(24);
    sink.done(std::to_chars(to, to + 24, value).ptr);
}

void putValue(Sink& sink, const CellView& value)
{
    if (const double* d = std::get_if<double>(&value))
        putReal(sink, *d);
    else if (const QStringView* text = std::get_if<QStringView>(&value))
        putString(sink, *text);
    else if (std::holds_alternative<std::monostate>(value))
        sink.put("null");
    else if (const bool* b = std::get_if<bool>(&value))
        sink.put(*b ? "true" : "false");
    else
        putInteger(sink, std::get<std::int64_t>(value));
}

// A kept cell, read by its kind: the same text as `putValue` of its view.
void putCell(Sink& sink, const ReportCells& cells, std::size_t i)
{
    using report_detail::CellType;
    // What the 64 bits mean depends on the cell's type: the bit pattern of a double, the place of
    // a text, the number itself, or 0 and not 0 for a boolean.
    const std::int64_t bits = cells.bitsAt(i);
    switch (cells.typeAt(i)) {
    case CellType::real: putReal(sink, std::bit_cast<double>(bits)); return;
    case CellType::text: {
        // Unsigned, so that the shift does not carry a sign along. With 3 in the upper half and 5
        // in the lower, `textAt` gets (5, 3).
        const auto place = static_cast<std::uint64_t>(bits);
        putString(sink, cells.rows()->textAt(std::uint32_t(place), std::uint32_t(place >> 32)));
        return;
    }
    case CellType::null: sink.put("null"); return;
    case CellType::integer: putInteger(sink, bits); return;
    case CellType::boolean: sink.put(bits != 0 ? "true" : "false"); return;
    }
}

// No text is written as null without quotes, which keeps it apart from an empty text, written as
// two quotes.
void putOptionalString(Sink& sink, const std::optional<QString>& text)
{
    if (text)
        putString(sink, *text);
    else
        sink.put("null");
}

} // namespace

// What `out` already holds stays in front; the new text is complete in it once the `Sink` is
// destroyed on return.
void appendString(std::string& out, QStringView text)
{
    Sink sink(out);
    putString(sink, text);
}

void appendValue(std::string& out, const ReportValue& value) { appendValue(out, CellView(value)); }

void appendValue(std::string& out, const CellView& value)
{
    Sink sink(out);
    putValue(sink, value);
}

} // namespace report_json

// A report with code A, title B and subtitle C, and one table of kind K titled T with the row 1,
// "x", is hashed as A|B|C|K|T[1,"x"].
QString reportFingerprint(const Report& report)
{
    using namespace report_json;
    Sha256 digest;
    {
        Sink sink(digest);
        // Header texts, kinds and titles go in as plain UTF-8, without the quotes and escapes that
        // cell texts get.
        const auto text = [&](QStringView t) {
            const QByteArray utf8 = t.toUtf8();
            sink.put(std::string_view(utf8.constData(), std::size_t(utf8.size())));
        };
        text(report.code);
        sink.put('|');
        text(report.title);
        sink.put('|');
        text(report.subtitle);
        for (const auto& section : report.sections) {
            sink.put('|');
            text(section->kind());
            sink.put('|');
            // A section without a title hashes like one with an empty title. The temporary string
            // lives until the call has ended, as long as its view is needed.
            text(section->title.value_or(QString()));
            if (const auto* table = dynamic_cast<const TableSection*>(section.get())) {
                // Of a table, only the cells count here: columns, row kinds, carries, sheet name
                // and note do not change the fingerprint.
                for (std::size_t r = 0; r < table->rows.size(); ++r) {
                    const ReportCells cells = table->rows.cells(r);
                    sink.put('[');
                    for (std::size_t c = 0; c < cells.size(); ++c) {
                        if (c > 0)
                            sink.put(',');
                        putCell(sink, cells, c);
                    }
                    sink.put(']');
                }
            } else if (const auto* pairs = dynamic_cast<const KeyValueSection*>(section.get())) {
                for (const KeyValuePair& pair : pairs->pairs) {
                    sink.put('[');
                    putString(sink, pair.label);
                    sink.put(',');
                    putOptionalString(sink, pair.value);
                    sink.put(']');
                }
            } else if (const auto* paragraphs = dynamic_cast<const TextSection*>(section.get())) {
                // Paragraphs follow each other without a separator; their quotes mark where one
                // ends, as in "a""b".
                for (const QString& paragraph : paragraphs->paragraphs)
                    putString(sink, paragraph);
            } else if (const auto* checks = dynamic_cast<const ChecksSection*>(section.get())) {
                for (const CheckItem& item : checks->items) {
                    sink.put('[');
                    // A check has three states: passed, failed, or null when `ok` holds nothing.
                    sink.put(item.ok ? (*item.ok ? "true" : "false") : "null");
                    sink.put(',');
                    putString(sink, item.label);
                    sink.put(',');
                    putOptionalString(sink, item.detail);
                    sink.put(']');
                }
            }
        }
    }
    return digest.hex();
}

} // namespace kv
