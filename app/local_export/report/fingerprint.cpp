#include "local_export/report/fingerprint.h"

#include <openssl/evp.h>

#include <charconv>
#include <cmath>
#include <stdexcept>

#include "local_export/formats/real_text.h"

namespace kv {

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
    if (!bytes.empty() && EVP_DigestUpdate(m_context->ctx, bytes.data(), bytes.size()) != 1)
        throw std::runtime_error("SHA-256: update failed");
}

QString Sha256::hex()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(m_context->ctx, digest, &length) != 1)
        throw std::runtime_error("SHA-256: final failed");
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex());
}

namespace report_json {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

void appendString(std::string& out, QStringView text)
{
    out += '"';
    const qsizetype n = text.size();
    const char16_t* data = text.utf16();
    for (qsizetype i = 0; i < n; ++i) {
        // A run of printable ASCII without quote or backslash goes in at once.
        qsizetype run = i;
        while (run < n && data[run] >= 0x20 && data[run] < 0x80 && data[run] != u'"' && data[run] != u'\\')
            ++run;
        if (run > i) {
            const std::size_t at = out.size();
            out.resize(at + std::size_t(run - i));
            for (qsizetype j = i; j < run; ++j)
                out[at + std::size_t(j - i)] = char(data[j]);
            i = run - 1;
            continue;
        }
        const char16_t u = data[i];
        switch (u) {
        case u'"':
            out += "\\\"";
            continue;
        case u'\\':
            out += "\\\\";
            continue;
        case u'\b':
            out += "\\b";
            continue;
        case u'\t':
            out += "\\t";
            continue;
        case u'\n':
            out += "\\n";
            continue;
        case u'\f':
            out += "\\f";
            continue;
        case u'\r':
            out += "\\r";
            continue;
        default:
            break;
        }
        if (u < 0x20) {
            out += "\\u00";
            out += kHexDigits[u >> 4];
            out += kHexDigits[u & 0xF];
        } else if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            appendUtf8(out, QChar::surrogateToUcs4(u, text[i + 1].unicode()));
            ++i;
        } else if (QChar::isSurrogate(u)) {
            out += "\\ud";
            out += kHexDigits[(u >> 8) & 0xF];
            out += kHexDigits[(u >> 4) & 0xF];
            out += kHexDigits[u & 0xF];
        } else {
            appendUtf8(out, u);
        }
    }
    out += '"';
}

void appendValue(std::string& out, const ReportValue& value)
{
    if (std::holds_alternative<std::monostate>(value)) {
        out += "null";
    } else if (const bool* b = std::get_if<bool>(&value)) {
        out += *b ? "true" : "false";
    } else if (const std::int64_t* i = std::get_if<std::int64_t>(&value)) {
        char digits[24];
        out.append(digits, std::to_chars(digits, digits + sizeof digits, *i).ptr);
    } else if (const double* d = std::get_if<double>(&value)) {
        if (std::isfinite(*d))
            appendRealWithPoint(out, *d);
        else
            out += "null";
    } else {
        appendString(out, std::get<QString>(value));
    }
}

} // namespace report_json

QString reportFingerprint(const Report& report)
{
    Sha256 digest;
    // The whole text passes through this piece, handed to the digest in large parts: how the
    // text is cut does not change the hash.
    std::string piece;
    auto text = [&](QStringView t) {
        const QByteArray utf8 = t.toUtf8();
        piece.append(utf8.constData(), std::size_t(utf8.size()));
    };
    auto flush = [&] {
        if (piece.size() >= 16384) {
            digest.update(piece);
            piece.clear();
        }
    };
    text(report.code);
    piece += '|';
    text(report.title);
    piece += '|';
    text(report.subtitle);
    for (const auto& section : report.sections) {
        piece += '|';
        text(section->kind());
        piece += '|';
        text(section->title.value_or(QString()));
        if (const auto* table = dynamic_cast<const TableSection*>(section.get())) {
            for (const ReportRow& row : table->rows) {
                piece += '[';
                for (std::size_t c = 0; c < row.cells.size(); ++c) {
                    if (c > 0)
                        piece += ',';
                    report_json::appendValue(piece, row.cells[c]);
                }
                piece += ']';
                flush();
            }
        } else if (const auto* pairs = dynamic_cast<const KeyValueSection*>(section.get())) {
            for (const KeyValuePair& pair : pairs->pairs) {
                piece += '[';
                report_json::appendString(piece, pair.label);
                piece += ',';
                if (pair.value)
                    report_json::appendString(piece, *pair.value);
                else
                    piece += "null";
                piece += ']';
                flush();
            }
        } else if (const auto* paragraphs = dynamic_cast<const TextSection*>(section.get())) {
            for (const QString& paragraph : paragraphs->paragraphs) {
                report_json::appendString(piece, paragraph);
                flush();
            }
        } else if (const auto* checks = dynamic_cast<const ChecksSection*>(section.get())) {
            for (const CheckItem& item : checks->items) {
                piece += '[';
                piece += item.ok ? (*item.ok ? "true" : "false") : "null";
                piece += ',';
                report_json::appendString(piece, item.label);
                piece += ',';
                if (item.detail)
                    report_json::appendString(piece, *item.detail);
                else
                    piece += "null";
                piece += ']';
                flush();
            }
        }
    }
    digest.update(piece);
    return digest.hex();
}

} // namespace kv
