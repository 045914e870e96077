#include "local_export/writers/pdf_renderer.h"

#include <hpdf.h>
#include <hpdf_pages.h>
#include <hpdf_utils.h>
#include <hpdf_version.h>
#include <libdeflate.h>

// The page's content stream, its dictionary's filter and write hook are reached through the
// library's page attributes and object records, whose layout is that of this release: another
// release must be checked before it is built against.
static_assert(HPDF_MAJOR_VERSION == 2 && HPDF_MINOR_VERSION == 3, "libharu's page layout is assumed to be 2.3's");

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "local_export/writers/pdf_layout.h"

using namespace Qt::StringLiterals;

namespace kv {

QByteArray winAnsiBytes(const QString& text)
{
    QByteArray out;
    winAnsiBytesInto(out, text);
    return out;
}

void winAnsiBytesInto(QByteArray& out, const QString& text)
{
    // Written in place, in a buffer a table page uses again for each cell.
    out.resize(text.size());
    char* to = out.data();
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\t')
            *to++ = ' ';
        else if (u < 0x20 || (u >= 0x7F && u <= 0x9F) || u > 0xFF)
            *to++ = '?';
        else
            *to++ = static_cast<char>(u);
    }
}

char* pdfNumber(char* at, float value)
{
    // The library's own way, step by step: the whole part truncated after adding 0.000005 in
    // double precision, the fraction's five digits truncated from (rest + 0.000005) * 100000
    // in single precision, trailing zeros and a bare point dropped. Out of its clamped range
    // (and for what is no number) the library itself writes it.
    if (!(value > -32767.0f && value < 32767.0f))
        return HPDF_FToA(at, value, at + 31);
    if (value < 0) {
        *at++ = '-';
        value = -value;
    }
    const auto whole = static_cast<std::int32_t>(static_cast<double>(value) + 0.000005);
    const auto rest = static_cast<float>(static_cast<double>(value - static_cast<float>(whole)) + 0.000005);
    std::int32_t fraction = static_cast<std::int32_t>(rest * 100000.0f);
    char digits[8];
    int n = 0;
    std::int32_t w = whole;
    do {
        digits[n++] = static_cast<char>('0' + w % 10);
        w /= 10;
    } while (w > 0);
    while (n > 0)
        *at++ = digits[--n];
    char decimals[5];
    for (int i = 4; i >= 0; --i) {
        decimals[i] = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
    }
    int kept = 5;
    while (kept > 0 && decimals[kept - 1] == '0')
        --kept;
    if (kept > 0) {
        *at++ = '.';
        std::memcpy(at, decimals, static_cast<std::size_t>(kept));
        at += kept;
    }
    return at;
}

namespace {

struct Rgb {
    float r, g, b;
};
constexpr Rgb rgb(unsigned hex)
{
    return {((hex >> 16) & 0xFF) / 255.0f, ((hex >> 8) & 0xFF) / 255.0f, (hex & 0xFF) / 255.0f};
}
constexpr Rgb kInk = rgb(0x0F172A);
constexpr Rgb kSlate700 = rgb(0x334155);
constexpr Rgb kSlate600 = rgb(0x475569);
constexpr Rgb kSlate500 = rgb(0x64748B);
constexpr Rgb kSlate400 = rgb(0x94A3B8);
constexpr Rgb kSlate300 = rgb(0xCBD5E1);
constexpr Rgb kSlate200 = rgb(0xE2E8F0);
constexpr Rgb kPassed = rgb(0x059669);
constexpr Rgb kFailed = rgb(0xDC2626);

enum class Face { Regular, Bold, Italic, BoldItalic };
enum class Align { Left, Centre, Right };

Face faceOf(bool bold, bool italic)
{
    return bold ? (italic ? Face::BoldItalic : Face::Bold) : (italic ? Face::Italic : Face::Regular);
}

struct Rule {
    double width;
    Rgb colour;
};

// The weight, slant, colours and rules of a table row by its kind.
struct RowStyle {
    bool bold = false;
    bool italic = false;
    Rgb colour = kInk;
    std::optional<Rgb> background;
    std::optional<Rule> top;
    std::optional<Rule> bottom;
};

RowStyle rowStyleOf(const QString& kind)
{
    const Rule light{0.28, kSlate200};
    if (kind == u"group")
        return {true, false, kInk, rgb(0xF1F5F9), std::nullopt, Rule{0.43, kSlate300}};
    if (kind == u"head")
        return {true, false, kInk, std::nullopt, Rule{0.43, kSlate400}, std::nullopt};
    if (kind == u"sub")
        return {true, false, kInk, std::nullopt, Rule{0.57, kInk}, light};
    if (kind == u"total")
        return {true, false, kInk, rgb(0xE8EEF5), Rule{1, kInk}, Rule{1, kInk}};
    if (kind == u"carry")
        return {true, true, kInk, rgb(0xF8FAFC), Rule{0.57, kInk}, Rule{0.57, kInk}};
    if (kind == u"muted")
        return {false, true, kSlate500, std::nullopt, std::nullopt, light};
    if (kind == u"entrytotal")
        return {false, true, kSlate600, std::nullopt, std::nullopt, light};
    return {false, false, kInk, std::nullopt, std::nullopt, light};
}

const RowStyle kHeaderRowStyle{true, false, kInk, rgb(0xF1F5F9), Rule{0.7, kInk}, Rule{0.7, kInk}};

struct HaruErrors {
    HPDF_STATUS error = HPDF_OK;
    HPDF_STATUS detail = HPDF_OK;
};

// Records the library's first error; the canvas turns it into PdfError at its next check.
void HPDF_STDCALL recordHaruError(HPDF_STATUS error, HPDF_STATUS detail, void* user)
{
    auto* errors = static_cast<HaruErrors*>(user);
    if (errors->error == HPDF_OK) {
        errors->error = error;
        errors->detail = detail;
    }
}

// libharu's document with top-down coordinates (points from the page's top-left corner).
class Canvas {
public:
    Canvas() : m_doc(HPDF_New(&recordHaruError, &m_errors))
    {
        if (!m_doc)
            throw PdfError("the PDF library could not start a document");
        HPDF_SetCompressionMode(m_doc, HPDF_COMP_ALL);
        static constexpr std::array<const char*, 4> kFaces{"Helvetica", "Helvetica-Bold", "Helvetica-Oblique",
                                                           "Helvetica-BoldOblique"};
        for (std::size_t i = 0; i < kFaces.size(); ++i)
            m_fonts[i] = HPDF_GetFont(m_doc, kFaces[i], "WinAnsiEncoding");
        HPDF_SetCurrentEncoder(m_doc, "WinAnsiEncoding");
        check("loading the fonts");
        // The advance of each byte in each face, as the library measures a text (the sum of
        // its bytes' widths in thousandths of the size): a table page measures every cell.
        for (std::size_t i = 0; i < kFaces.size(); ++i) {
            for (unsigned b = 0; b < 256; ++b) {
                const auto byte = static_cast<HPDF_BYTE>(b);
                m_advances[i][b] = HPDF_Font_TextWidth(m_fonts[i], &byte, 1).width;
            }
        }
        check("measuring the fonts");
    }
    // The library holds no text object or saved state of ours (the page's operators are all
    // written here), so a build that failed halfway has nothing to close.
    ~Canvas()
    {
        if (m_compressor)
            libdeflate_free_compressor(m_compressor);
        HPDF_Free(m_doc);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    void check(const char* step) const
    {
        if (m_errors.error != HPDF_OK)
            throw PdfError(QString::asprintf("PDF library error 0x%04X (detail %u) while %s",
                                             static_cast<unsigned>(m_errors.error),
                                             static_cast<unsigned>(m_errors.detail), step)
                               .toStdString());
    }

    void info(HPDF_InfoType type, const QByteArray& value) { HPDF_SetInfoAttr(m_doc, type, value.constData()); }

    void newPage(double width, double height)
    {
        endPage();
        m_page = HPDF_AddPage(m_doc);
        m_content = nullptr;
        if (m_page) {
            // The page's content is compressed here, whole, and handed to the library as it is
            // saved: the library copies it unchanged, and the dictionary's own write hook names
            // the filter (the library names one only for the streams it compresses itself).
            const HPDF_Dict contents = static_cast<HPDF_PageAttr>(m_page->attr)->contents;
            if (contents->write_fn)
                throw PdfError("the PDF library writes the page contents' dictionary itself");
            contents->filter = HPDF_STREAM_FILTER_NONE;
            contents->write_fn = &nameFlateFilter;
            m_content = contents->stream;
        }
        forgetState();
        m_fontNames = {};
        HPDF_Page_SetWidth(m_page, static_cast<HPDF_REAL>(width));
        HPDF_Page_SetHeight(m_page, static_cast<HPDF_REAL>(height));
        m_height = height;
        check("adding a page");
    }

    double width(Face face, double size, const QByteArray& text) const
    {
        if (text.isEmpty())
            return 0;
        const auto& advances = m_advances[static_cast<std::size_t>(face)];
        HPDF_UINT width = 0;
        for (const char c : text)
            width += advances[static_cast<unsigned char>(c)];
        return width * size / 1000.0;
    }

    // One line of text in a box `lineHeight` high whose top is `top`.
    void text(Face face, double size, Rgb colour, double x, double top, double lineHeight, const QByteArray& bytes,
              double wordSpace = 0)
    {
        if (bytes.isEmpty())
            return;
        // Helvetica's ascender and descender (718 and -207 per 1000) centred in the line box.
        const double baseline = top + (lineHeight - 0.925 * size) / 2 + 0.718 * size;
        // Texts in a row share one text object, and the font and colour are set only when they
        // change: a table page is thousands of texts.
        if (!m_textOpen) {
            put("BT\012");
            m_textOpen = true;
            m_textX = 0;
            m_textY = 0;
        }
        if (!m_state.fill || m_state.fill->r != colour.r || m_state.fill->g != colour.g || m_state.fill->b != colour.b) {
            colourOperator(colour, " rg\012");
            m_state.fill = colour;
        }
        if (m_state.font != font(face) || m_state.size != size) {
            fontOperator(face, static_cast<HPDF_REAL>(size));
            m_state.font = font(face);
            m_state.size = size;
        }
        if (wordSpace != 0)
            wordSpaceOperator(static_cast<HPDF_REAL>(wordSpace));
        placeText(face, static_cast<HPDF_REAL>(x), static_cast<HPDF_REAL>(m_height - baseline), bytes);
        if (wordSpace != 0)
            wordSpaceOperator(0);
    }

    // Ends the open text object, before anything that is not text.
    void endText()
    {
        if (m_textOpen)
            put("ET\012");
        m_textOpen = false;
    }

    // A line too wide for its box, drawn later with the others of its column (`clippedLines`).
    struct ClippedLine {
        Face face;
        double size;
        Rgb colour;
        double top;
        double lineHeight;
        QByteArray bytes;
    };
    // The lines kept for one column of boxes (one left edge and width).
    struct ClippedColumn {
        double x;
        double boxWidth;
        std::vector<ClippedLine> lines;
    };

    // One line aligned in a box of `boxWidth`; clipped to it when it does not fit. With
    // `later`, a line that does not fit is added to those lines instead.
    void line(Face face, double size, Rgb colour, double x, double top, double boxWidth, double lineHeight,
              const QByteArray& bytes, Align align, std::vector<ClippedColumn>* later = nullptr)
    {
        const double w = width(face, size, bytes);
        double left = x;
        if (align == Align::Right)
            left = x + boxWidth - w;
        else if (align == Align::Centre)
            left = x + (boxWidth - w) / 2;
        if (w <= boxWidth) {
            text(face, size, colour, left, top, lineHeight, bytes);
            return;
        }
        // Too wide: its start shows, whatever the alignment (an amount keeps its leading digits).
        if (later) {
            auto column = std::find_if(later->begin(), later->end(), [&](const ClippedColumn& c) {
                return c.x == x && c.boxWidth == boxWidth;
            });
            if (column == later->end())
                column = later->insert(later->end(), ClippedColumn{x, boxWidth, {}});
            column->lines.push_back({face, size, colour, top, lineHeight, bytes});
            return;
        }
        clip(x, top, boxWidth, lineHeight);
        text(face, size, colour, x, top, lineHeight, bytes);
        restore();
    }

    // The kept lines of a column under one clip, the union of their boxes. The boxes of a
    // column's one-line rows lie apart by more than any glyph reaches out of its box, so each
    // line shows just what its own box would show, in one saved state instead of one a line.
    void clippedLines(const ClippedColumn& column)
    {
        if (column.lines.empty())
            return;
        strokeRules(); // before the clip, which would cut them
        endText();
        saveState();
        for (const ClippedLine& l : column.lines)
            rectangle(column.x, m_height - l.top - l.lineHeight, column.boxWidth, l.lineHeight);
        put("W\012n\012");
        for (const ClippedLine& l : column.lines)
            text(l.face, l.size, l.colour, column.x, l.top, l.lineHeight, l.bytes);
        restore();
    }

    // The lines a text wraps into at `boxWidth`: broken at line feeds, then after the last space
    // that fits, a word longer than the box broken where it fills it.
    std::vector<QByteArray> wrap(Face face, double size, const QByteArray& bytes, double boxWidth) const
    {
        std::vector<QByteArray> out;
        wrap(face, size, bytes, boxWidth, out);
        return out;
    }
    // The same lines into `out`, emptied first (a table keeps one list a column).
    void wrap(Face face, double size, const QByteArray& bytes, double boxWidth, std::vector<QByteArray>& out) const
    {
        out.clear();
        // Most cells are one line that fits: measured once, nothing cut (trailing spaces, which a
        // line drops, take the long way).
        if (!bytes.contains('\n') && !bytes.endsWith(' ') && width(face, size, bytes) <= std::max(boxWidth, 1.0)) {
            out.push_back(bytes);
            return;
        }
        for (const QByteArray& paragraph : bytes.split('\n')) {
            QByteArray rest = paragraph;
            if (rest.isEmpty()) {
                out.emplace_back();
                continue;
            }
            while (!rest.isEmpty()) {
                const auto* data = reinterpret_cast<const HPDF_BYTE*>(rest.constData());
                const auto len = static_cast<HPDF_UINT>(rest.size());
                const auto w = static_cast<HPDF_REAL>(std::max(boxWidth, 1.0));
                HPDF_REAL real = 0;
                HPDF_UINT n = HPDF_Font_MeasureText(font(face), data, len, w, static_cast<HPDF_REAL>(size), 0, 0,
                                                    HPDF_TRUE, &real);
                if (n == 0)
                    n = HPDF_Font_MeasureText(font(face), data, len, w, static_cast<HPDF_REAL>(size), 0, 0, HPDF_FALSE,
                                              &real);
                n = std::max<HPDF_UINT>(n, 1);
                QByteArray taken = rest.left(n);
                while (taken.size() > 1 && taken.endsWith(' '))
                    taken.chop(1);
                out.push_back(taken);
                // The spaces at a break belong to neither line.
                rest = rest.mid(n);
                while (rest.startsWith(' '))
                    rest.remove(0, 1);
            }
        }
    }

    void fill(Rgb colour, double x, double top, double w, double h)
    {
        strokeRules();
        endText();
        colourOperator(colour, " rg\012");
        m_state.fill = colour;
        rectangle(x, m_height - top - h, w, h);
        put("f\012");
    }

    // Rules of one look are stroked together as one path: a table puts one under every row,
    // and a text object closed and opened again around each costs more than the rule. They are
    // drawn before anything that could cover them (a fill) or change what they draw on (a
    // clip, a restore, the next page).
    void rule(const Rule& r, double x, double y, double w)
    {
        if (m_ruleLook && !sameRule(*m_ruleLook, r))
            strokeRules();
        m_ruleLook = r;
        m_rules.push_back({x, y, w});
    }

    void strokeRules()
    {
        if (m_rules.empty())
            return;
        endText();
        const Rule& r = *m_ruleLook;
        if (!m_state.stroke || !sameRule(*m_state.stroke, r)) {
            lineWidthOperator(static_cast<HPDF_REAL>(r.width));
            colourOperator(r.colour, " RG\012");
            m_state.stroke = r;
        }
        // Written as the library writes a move, a line and a stroke, without its per-call costs.
        for (const PendingRule& p : m_rules) {
            const auto y = static_cast<HPDF_REAL>(m_height - p.y);
            char* at = room(64);
            at = number(at, static_cast<HPDF_REAL>(p.x));
            *at++ = ' ';
            at = number(at, y);
            at = copy(at, " m\012");
            at = number(at, static_cast<HPDF_REAL>(p.x + p.w));
            *at++ = ' ';
            at = number(at, y);
            at = copy(at, " l\012");
            taken(at);
        }
        put("S\012");
        m_rules.clear();
    }

    void clip(double x, double top, double w, double h)
    {
        strokeRules();
        endText();
        saveState();
        rectangle(x, m_height - top - h, w, h);
        put("W\012n\012");
    }
    void restore()
    {
        strokeRules();
        endText();
        // The restored graphics state has the font, colours and line of the saved one.
        if (m_saved.empty()) {
            recordHaruError(HPDF_PAGE_CANNOT_RESTORE_GSTATE, 0, &m_errors);
            forgetState();
            return;
        }
        put("Q\012");
        m_state = m_saved.back();
        m_saved.pop_back();
    }

    QByteArray save()
    {
        endPage();
        HPDF_SaveToStream(m_doc);
        check("saving the document");
        QByteArray out(static_cast<qsizetype>(HPDF_GetStreamSize(m_doc)), Qt::Uninitialized);
        HPDF_UINT32 size = static_cast<HPDF_UINT32>(out.size());
        HPDF_ResetStream(m_doc);
        HPDF_ReadFromStream(m_doc, reinterpret_cast<HPDF_BYTE*>(out.data()), &size);
        check("reading the saved document");
        out.truncate(size);
        return out;
    }

private:
    // The operators the library's page functions write, to the byte, with the checks through
    // which they refuse a value (the library's error codes): written here, the page's content
    // stays in one piece until it is compressed.
    void colourOperator(const Rgb& c, const char (&op)[5])
    {
        if (!unit(c.r) || !unit(c.g) || !unit(c.b))
            recordHaruError(HPDF_PAGE_OUT_OF_RANGE, 0, &m_errors);
        char* at = room(48);
        at = number(at, c.r);
        *at++ = ' ';
        at = number(at, c.g);
        *at++ = ' ';
        at = number(at, c.b);
        std::memcpy(at, op, 4);
        taken(at + 4);
    }
    static bool unit(float v) { return v >= 0 && v <= 1; }
    void fontOperator(Face face, HPDF_REAL size)
    {
        if (size <= 0 || size > HPDF_MAX_FONTSIZE)
            recordHaruError(HPDF_PAGE_INVALID_FONT_SIZE, static_cast<HPDF_STATUS>(size), &m_errors);
        // The page lists a face among its resources when it is first set on the page, under the
        // name the library gives it.
        const char*& name = m_fontNames[static_cast<std::size_t>(face)];
        if (!name && m_page)
            name = HPDF_Page_GetLocalFontName(m_page, font(face));
        if (!name) {
            recordHaruError(HPDF_PAGE_INVALID_FONT, 0, &m_errors);
            return;
        }
        const std::size_t length = std::strlen(name);
        char* at = room(length + 24);
        *at++ = '/';
        std::memcpy(at, name, length);
        at += length;
        *at++ = ' ';
        at = number(at, size);
        taken(copy(at, " Tf\012"));
    }
    void wordSpaceOperator(HPDF_REAL space)
    {
        if (space < HPDF_MIN_WORDSPACE || space > HPDF_MAX_WORDSPACE)
            recordHaruError(HPDF_PAGE_OUT_OF_RANGE, 0, &m_errors);
        char* at = number(room(24), space);
        taken(copy(at, " Tw\012"));
    }
    void lineWidthOperator(HPDF_REAL width)
    {
        if (width < 0)
            recordHaruError(HPDF_PAGE_OUT_OF_RANGE, 0, &m_errors);
        char* at = number(room(24), width);
        taken(copy(at, " w\012"));
    }
    void saveState()
    {
        if (m_saved.size() >= HPDF_LIMIT_MAX_GSTATE)
            recordHaruError(HPDF_EXCEED_GSTATE_LIMIT, 0, &m_errors);
        put("q\012");
        m_saved.push_back(m_state);
    }

    // The page's content, compressed into the stream the library saves. Its last rules and
    // text object end first.
    void endPage()
    {
        if (!m_page)
            return;
        strokeRules();
        endText();
        while (!m_saved.empty())
            restore();
        if (m_content) {
            if (!m_compressor)
                m_compressor = libdeflate_alloc_compressor(kCompression);
            if (!m_compressor)
                throw PdfError("the compressor could not start");
            m_packed.resize(libdeflate_zlib_compress_bound(m_compressor, m_used));
            const std::size_t packed =
                libdeflate_zlib_compress(m_compressor, m_out.data(), m_used, m_packed.data(), m_packed.size());
            const HPDF_STATUS status =
                packed == 0 ? HPDF_ZLIB_ERROR
                            : HPDF_Stream_Write(m_content, m_packed.data(), static_cast<HPDF_UINT>(packed));
            if (status != HPDF_OK)
                recordHaruError(status, 0, &m_errors);
        }
        m_used = 0;
        m_page = nullptr;
        m_content = nullptr;
    }
    // The compression of the page contents: libdeflate's level 5 packs a table page a little
    // tighter than the library's own (zlib's default level), in under half its time.
    static constexpr int kCompression = 5;
    // Names the filter of a page's content, which endPage compressed.
    static HPDF_STATUS HPDF_STDCALL nameFlateFilter(HPDF_Dict, HPDF_Stream stream)
    {
        return HPDF_Stream_WriteStr(stream, "/Filter /FlateDecode\012");
    }

    // A text placed as the library's HPDF_Page_TextOut places it, the same operators and
    // numbers written straight into the page's content stream: the library clears a 512-byte
    // buffer for each operator it writes and measures the text again, which a table page pays
    // thousands of times. The position moves from the last text's as the library works it
    // out (single precision), a text the library would skip (no width) is skipped, and the
    // bytes are escaped as it escapes them.
    void placeText(Face face, HPDF_REAL x, HPDF_REAL y, const QByteArray& bytes)
    {
        const HPDF_REAL dx = x - m_textX;
        const HPDF_REAL dy = y - m_textY;
        m_textX += dx;
        m_textY += dy;
        const qsizetype n = std::min<qsizetype>(bytes.size(), HPDF_LIMIT_MAX_STRING_LEN);
        char* at = room(64 + 4 * static_cast<std::size_t>(n));
        at = number(at, dx);
        *at++ = ' ';
        at = number(at, dy);
        at = copy(at, " Td\012");
        const auto& advances = m_advances[static_cast<std::size_t>(face)];
        HPDF_UINT width = 0;
        for (qsizetype i = 0; i < n; ++i)
            width += advances[static_cast<unsigned char>(bytes[i])];
        if (width != 0) {
            *at++ = '(';
            for (qsizetype i = 0; i < n; ++i) {
                const auto c = static_cast<unsigned char>(bytes[i]);
                if (kEscaped[c]) {
                    *at++ = '\\';
                    *at++ = static_cast<char>('0' + (c >> 6));
                    *at++ = static_cast<char>('0' + ((c >> 3) & 7));
                    *at++ = static_cast<char>('0' + (c & 7));
                } else {
                    *at++ = static_cast<char>(c);
                }
            }
            at = copy(at, ") Tj\012");
        }
        taken(at);
    }

    // A rectangle path as the library writes one ("re"); the operator after it (fill, clip) is
    // written here too, as the library's path state is never entered.
    void rectangle(double x, double y, double w, double h)
    {
        char* at = room(64);
        at = number(at, static_cast<HPDF_REAL>(x));
        *at++ = ' ';
        at = number(at, static_cast<HPDF_REAL>(y));
        *at++ = ' ';
        at = number(at, static_cast<HPDF_REAL>(w));
        *at++ = ' ';
        at = number(at, static_cast<HPDF_REAL>(h));
        taken(copy(at, " re\012"));
    }

    // A page writes a few hundred different numbers tens of thousands of times (the columns'
    // moves, the rules' ends, the rows' steps): each is worked out once and kept by its bits.
    char* number(char* at, HPDF_REAL value)
    {
        const auto bits = std::bit_cast<std::uint32_t>(value);
        KeptNumber& kept = m_numbers[(bits * 2654435761u) >> 24];
        if (kept.size == 0 || kept.bits != bits) {
            char text[32];
            const auto size = static_cast<std::size_t>(pdfNumber(text, value) - text);
            if (size > sizeof kept.text) {
                std::memcpy(at, text, size);
                return at + size;
            }
            kept.bits = bits;
            kept.size = static_cast<std::uint8_t>(size);
            std::memcpy(kept.text, text, size);
        }
        std::memcpy(at, kept.text, kept.size);
        return at + kept.size;
    }
    struct KeptNumber {
        std::uint32_t bits = 0;
        std::uint8_t size = 0; // none kept
        char text[15];
    };
    std::array<KeptNumber, 256> m_numbers{};
    template<std::size_t N>
    static char* copy(char* at, const char (&text)[N])
    {
        std::memcpy(at, text, N - 1);
        return at + N - 1;
    }
    template<std::size_t N>
    void put(const char (&text)[N])
    {
        taken(copy(room(N), text));
    }

    // The page's content is written here whole, in a buffer kept from page to page.
    char* room(std::size_t n)
    {
        if (m_used + n > m_out.size())
            m_out.resize(std::max(m_out.size() * 2, m_used + n));
        return m_out.data() + m_used;
    }
    void taken(char* end) { m_used = static_cast<std::size_t>(end - m_out.data()); }

    // The bytes a text string escapes, as the library's HPDF_NEEDS_ESCAPE.
    static constexpr std::array<bool, 256> kEscaped = [] {
        std::array<bool, 256> out{};
        for (unsigned c = 0; c < 256; ++c)
            out[c] = HPDF_NEEDS_ESCAPE(c);
        return out;
    }();

    struct PendingRule {
        double x, y, w;
    };
    static bool sameRule(const Rule& a, const Rule& b)
    {
        return a.width == b.width && a.colour.r == b.colour.r && a.colour.g == b.colour.g && a.colour.b == b.colour.b;
    }
    HPDF_Font font(Face face) const { return m_fonts[static_cast<std::size_t>(face)]; }
    void forgetState()
    {
        m_state = {};
        m_saved.clear();
    }

    HaruErrors m_errors;
    HPDF_Doc m_doc;
    std::array<HPDF_Font, 4> m_fonts{};
    HPDF_Page m_page = nullptr;
    HPDF_Stream m_content = nullptr; // the page's content stream
    std::array<const char*, 4> m_fontNames{}; // the faces' names in the page's resources
    std::vector<char> m_out = std::vector<char>(std::size_t{1} << 16); // the page's content
    std::size_t m_used = 0;
    std::vector<HPDF_BYTE> m_packed; // and compressed
    libdeflate_compressor* m_compressor = nullptr;
    HPDF_REAL m_textX = 0, m_textY = 0; // where the open text object's last text was placed
    double m_height = 0;
    bool m_textOpen = false;
    // What the page's graphics state holds, as far as it was set here (nothing: unknown),
    // and the states the open saves will bring back.
    struct State {
        std::optional<Rgb> fill;
        std::optional<Rule> stroke;
        HPDF_Font font = nullptr;
        double size = 0;
    };
    State m_state;
    std::vector<State> m_saved;
    std::array<std::array<HPDF_UINT, 256>, 4> m_advances{};
    std::vector<PendingRule> m_rules;
    std::optional<Rule> m_ruleLook;
};

// Draws the pages PdfLayout made, with the page header and footer.
class PageDrawer {
public:
    PageDrawer(Canvas& canvas, const PdfGeometry& geometry, const PdfMeta& meta, const ExportText& text)
        : m_canvas(canvas), m_geometry(geometry), m_meta(meta), m_text(text)
    {}

    void page(const PdfPage& page, int number, int pages)
    {
        m_canvas.newPage(m_geometry.pageWidth, m_geometry.pageHeight);
        const double x = PdfGeometry::kMarginLeft;
        const double headerTop = PdfGeometry::kMarginTop;
        header(x, headerTop);
        const double bodyTop = headerTop + PdfGeometry::kHeaderBox + PdfGeometry::kGap;
        m_canvas.clip(x, bodyTop, m_geometry.usable, m_geometry.capacity);
        double y = bodyTop;
        const double bodyBottom = bodyTop + m_geometry.capacity;
        m_clipped.clear();
        for (const PdfBlock& block : page.blocks) {
            if (y >= bodyBottom)
                break;
            y += draw(block, x, y, bodyTop);
        }
        // The table cells too wide for their boxes, a column at a time, after the rest of the
        // page: nothing else on the page reaches into their boxes.
        for (const Canvas::ClippedColumn& column : m_clipped)
            m_canvas.clippedLines(column);
        m_canvas.restore();
        footer(x, bodyTop + m_geometry.capacity + PdfGeometry::kGap, number, pages);
        m_canvas.check("drawing a page");
    }

private:
    QByteArray bytes(const QString& text) const { return winAnsiBytes(pdfSafe(text)); }

    void header(double x, double top)
    {
        const double usable = m_geometry.usable;
        const double leftW = usable * 54 / 100;
        const double rightW = usable - leftW;
        const double rightX = x + leftW;

        // Left: the name (with the legal form unless the name ends with it), address, identifiers.
        const QString legal = m_meta.identity.legalForm.value_or(QString()).trimmed();
        const QByteArray name = bytes(m_meta.identity.name);
        const double nameW = m_canvas.width(Face::Bold, 11, name);
        const bool withLegal = !legal.isEmpty() && !m_meta.identity.name.trimmed().toLower().endsWith(legal.toLower());
        if (withLegal) {
            m_canvas.clip(x, top, leftW, 14);
            m_canvas.text(Face::Bold, 11, kInk, x, top, 14, name);
            // On the name's baseline: the smaller text sits lower in the same line box.
            const double baselineShift = (11 - 8) * (0.718 - 0.925 / 2);
            m_canvas.text(Face::Regular, 8, kInk, x + nameW + m_canvas.width(Face::Regular, 8, " "),
                          top + baselineShift, 14, bytes(legal));
            m_canvas.restore();
        } else {
            m_canvas.line(Face::Bold, 11, kInk, x, top, leftW, 14, name, Align::Left);
        }
        const QString address = m_meta.identity.address.isEmpty() ? u" "_s : m_meta.identity.address;
        m_canvas.line(Face::Regular, 7, kSlate700, x, top + 14, leftW, 9, bytes(address), Align::Left);
        QStringList ids;
        if (!m_meta.identity.enterpriseNumber.isEmpty())
            ids.append(m_text(u"identity.enterprise_number_short"_s) + u' ' + m_meta.identity.enterpriseNumber);
        if (m_meta.identity.vatNumber && !m_meta.identity.vatNumber->isEmpty())
            ids.append(m_text(u"identity.vat_short"_s) + u' ' + *m_meta.identity.vatNumber);
        ids.append(m_meta.identity.registerLine);
        QStringList kept;
        for (const QString& part : ids)
            if (!part.trimmed().isEmpty())
                kept.append(part);
        m_canvas.line(Face::Regular, 7, kSlate700, x, top + 23, leftW, 9, bytes(kept.join(u" · "_s)), Align::Left);

        // Right: the title on at most two lines, the year and period, the subtitle and currency.
        std::vector<QByteArray> title = m_canvas.wrap(Face::Bold, 12, bytes(m_meta.title), rightW);
        title.resize(std::min<std::size_t>(title.size(), 2));
        double y = top;
        for (const QByteArray& l : title) {
            m_canvas.line(Face::Bold, 12, kInk, rightX, y, rightW, 14, l, Align::Right);
            y += 14;
        }
        y = std::max(y, top + 14.0);
        QStringList year;
        if (m_meta.fiscalYearCode)
            year.append(m_text(u"fiscal_year"_s, {{u"code"_s, *m_meta.fiscalYearCode}}));
        if (m_meta.periodLabel)
            year.append(*m_meta.periodLabel);
        m_canvas.line(Face::Regular, 7.5, kSlate700, rightX, y, rightW, 9.75, bytes(year.join(u" · "_s)), Align::Right);
        QStringList sub;
        if (!m_meta.subtitle.isEmpty())
            sub.append(m_meta.subtitle);
        sub.append(m_text(u"currency"_s, {{u"currency"_s, m_meta.identity.currency}}));
        m_canvas.line(Face::Regular, 7.5, kSlate700, rightX, y + 9.75, rightW, 9.75, bytes(sub.join(u" · "_s)),
                      Align::Right);

        m_canvas.rule({0.85, kInk}, x, top + PdfGeometry::kHeaderBox, usable);
    }

    void footer(double x, double top, int number, int pages)
    {
        const double usable = m_geometry.usable;
        m_canvas.rule({0.57, kSlate400}, x, top, usable);
        const double y = top + 1.2 * kMm;
        const double lineH = 6.3 * 1.3;
        const double leftW = usable * 40 / 100;
        const double centreW = usable * 46 / 100;
        const double rightW = usable - leftW - centreW;

        m_canvas.line(Face::Regular, 6.3, kSlate600, x, y, leftW, lineH, bytes(m_meta.editedLine), Align::Left);
        if (m_meta.firmName && !m_meta.firmName->isEmpty())
            m_canvas.line(Face::Regular, 6.3, kSlate600, x, y + lineH, leftW, lineH, bytes(*m_meta.firmName),
                          Align::Left);

        const double centreX = x + leftW;
        const QByteArray status = bytes(m_text(m_meta.isFinal ? u"final_document"_s : u"provisional_document"_s));
        const QByteArray print = bytes(u" · "_s + m_text(u"fingerprint"_s, {{u"hash"_s, m_meta.fingerprint.left(16)}}));
        const double statusW = m_canvas.width(Face::Bold, 6.3, status);
        const double whole = statusW + m_canvas.width(Face::Regular, 6.3, print);
        const double start = centreX + std::max(0.0, (centreW - whole) / 2);
        m_canvas.clip(centreX, y, centreW, lineH);
        m_canvas.text(Face::Bold, 6.3, kInk, start, y, lineH, status);
        m_canvas.text(Face::Regular, 6.3, kSlate600, start + statusW, y, lineH, print);
        m_canvas.restore();
        if (!m_meta.deviceMention.isEmpty())
            m_canvas.line(Face::BoldItalic, 6.3, kInk, centreX, y + lineH, centreW, lineH, bytes(m_meta.deviceMention),
                          Align::Centre);

        const QString page =
            m_text(u"page_of"_s, {{u"page"_s, std::int64_t(number)}, {u"pages"_s, std::int64_t(pages)}});
        m_canvas.line(Face::Regular, 6.3, kSlate600, x + leftW + centreW, y, rightW, lineH, bytes(page), Align::Right);
    }

    // A paragraph of wrapped lines; the height it took. Justified lines stretch their spaces,
    // except the last line before each line feed and at the end.
    double lines(Face face, double size, Rgb colour, double x, double top, double boxWidth, double lineHeight,
                 const QString& text, Align align = Align::Left, bool justify = false)
    {
        double y = top;
        for (const QByteArray& paragraph : winAnsiBytes(text).split('\n')) {
            const std::vector<QByteArray> wrapped = m_canvas.wrap(face, size, paragraph, boxWidth);
            for (std::size_t i = 0; i < wrapped.size(); ++i) {
                const QByteArray& l = wrapped[i];
                const qsizetype spaces = l.count(' ');
                if (justify && i + 1 < wrapped.size() && spaces > 0) {
                    const double ws = (boxWidth - m_canvas.width(face, size, l)) / static_cast<double>(spaces);
                    m_canvas.text(face, size, colour, x, y, lineHeight, l, std::max(0.0, ws));
                } else {
                    m_canvas.line(face, size, colour, x, y, boxWidth, lineHeight, l, align);
                }
                y += lineHeight;
            }
        }
        return y - top;
    }

    double draw(const PdfBlock& block, double x, double top, double bodyTop)
    {
        const double usable = m_geometry.usable;
        switch (block.kind) {
        case PdfBlock::Kind::Spacer:
            return block.height;
        case PdfBlock::Kind::NoData:
            m_canvas.line(Face::Regular, 9, kSlate600, x, bodyTop + 10 * kMm, usable, 12, winAnsiBytes(block.texts[0]),
                          Align::Centre);
            return block.height;
        case PdfBlock::Kind::Heading:
            return lines(Face::Bold, 9.5, kInk, x, top, usable, 9.5 * 1.3, block.texts[0]) + 1 * kMm;
        case PdfBlock::Kind::Note:
            return lines(Face::Italic, 6.8, kSlate600, x, top, usable, 6.8 * 1.3, block.texts[0]) + 1 * kMm;
        case PdfBlock::Kind::Paragraph:
            return lines(Face::Regular, 8, kInk, x, top, usable, 12.5, block.texts[0], Align::Left, true) + 2 * kMm;
        case PdfBlock::Kind::Pair: {
            const double padX = 1.4 * kMm, padY = 1.1 * kMm;
            const double labelW = 0.32 * usable - 2.8 * kMm;
            const double valueW = usable - 2 * padX - labelW;
            const double a = lines(Face::Regular, 8, kSlate600, x + padX, top + padY, labelW, 10, block.texts[0]);
            const double b = lines(Face::Bold, 8, kInk, x + padX + labelW, top + padY, valueW, 10, block.texts[1]);
            const double h = std::max(a, b) + 2 * padY;
            m_canvas.rule({0.28, kSlate200}, x, top + h, usable);
            return h + 0.28;
        }
        case PdfBlock::Kind::Check: {
            const double padX = 1.4 * kMm, padY = 1 * kMm;
            const double markW = 9 * kMm;
            const double labelW = 0.38 * usable;
            const double detailW = usable - 2 * padX - markW - labelW;
            const QByteArray mark = !block.verdict ? "i" : (*block.verdict ? "OK" : "!");
            const Rgb markColour = !block.verdict ? kSlate500 : (*block.verdict ? kPassed : kFailed);
            m_canvas.line(Face::Bold, 7.5, markColour, x + padX, top + padY, markW, 9.375, mark, Align::Centre);
            const double a = lines(Face::Bold, 7.5, kInk, x + padX + markW, top + padY, labelW, 9.375, block.texts[0]);
            const double b =
                lines(Face::Regular, 7.5, kInk, x + padX + markW + labelW, top + padY, detailW, 9.375, block.texts[1]);
            const double h = std::max(a, b) + 2 * padY;
            m_canvas.rule({0.28, kSlate200}, x, top + h, usable);
            return h + 0.28;
        }
        case PdfBlock::Kind::TableHeader:
            return tableRow(block, x, top, kHeaderRowStyle, true);
        case PdfBlock::Kind::TableRow:
            return tableRow(block, x, top, rowStyleOf(block.rowKind), false);
        }
        return block.height;
    }

    double tableRow(const PdfBlock& block, double x, double top, const RowStyle& style, bool header)
    {
        const PdfTableLook& look = *block.table;
        const double usable = m_geometry.usable;
        const double padX = 3.12, padY = 1.76;
        const double font = look.font;
        const double lineH = font * 1.25;
        const Face face = faceOf(style.bold, style.italic);
        const bool oneLine = block.fixed && !header;

        // The columns' alignments, worked out once per table.
        if (m_alignsOf != &look) {
            m_aligns.clear();
            for (const QString& kind : look.kinds)
                m_aligns.push_back(kind == u"money" || kind == u"amount" || kind == u"int" || kind == u"figure"
                                       ? Align::Right
                                       : Align::Left);
            m_alignsOf = &look;
        }
        const auto alignOf = [&](std::size_t j) { return block.span ? Align::Left : m_aligns[j]; };
        const auto widthOf = [&](std::size_t j) { return block.span ? usable : look.widths[j]; };

        if (oneLine) {
            // One line a cell, each drawn as it is converted.
            if (style.background)
                m_canvas.fill(*style.background, x, top, usable, look.rowHeight);
            double cellX = x;
            for (std::size_t j = 0; j < static_cast<std::size_t>(block.texts.size()); ++j) {
                const double w = widthOf(j);
                winAnsiBytesInto(m_cell, block.texts[static_cast<qsizetype>(j)]);
                m_canvas.line(face, font, style.colour, cellX + padX, top + padY, w - 2 * padX, lineH, m_cell,
                              alignOf(j), &m_clipped);
                cellX += w;
            }
            rules(style, x, top, look.rowHeight);
            return look.rowHeight;
        }

        // The cells' lines first: a wrapping row is as high as its tallest cell. The lists and
        // the cells' bytes are kept from row to row (a line list let go before its cell's bytes
        // are written again, so that they are not shared and keep their room).
        const auto count = static_cast<std::size_t>(block.texts.size());
        if (m_lines.size() < count) {
            m_lines.resize(count);
            m_texts.resize(count);
        }
        std::size_t most = 1;
        for (std::size_t j = 0; j < count; ++j) {
            m_lines[j].clear();
            winAnsiBytesInto(m_texts[j], block.texts[static_cast<qsizetype>(j)]);
            m_canvas.wrap(face, font, m_texts[j], widthOf(j) - 2 * padX, m_lines[j]);
            most = std::max(most, m_lines[j].size());
        }
        const double height = std::max(look.rowHeight, most * lineH + 3.6);

        if (style.background)
            m_canvas.fill(*style.background, x, top, usable, height);
        double cellX = x;
        for (std::size_t j = 0; j < count; ++j) {
            const double w = widthOf(j);
            double y = top + padY;
            for (const QByteArray& l : m_lines[j]) {
                m_canvas.line(face, font, style.colour, cellX + padX, y, w - 2 * padX, lineH, l, alignOf(j));
                y += lineH;
            }
            cellX += w;
        }
        rules(style, x, top, height);
        return height;
    }

    void rules(const RowStyle& style, double x, double top, double height)
    {
        const double usable = m_geometry.usable;
        if (style.top)
            m_canvas.rule(*style.top, x, top, usable);
        if (style.bottom)
            m_canvas.rule(*style.bottom, x, top + height, usable);
    }

    Canvas& m_canvas;
    std::vector<Canvas::ClippedColumn> m_clipped; // of the page being drawn
    QByteArray m_cell;                            // a one-line cell's bytes
    std::vector<QByteArray> m_texts;              // a wrapping row's cells' bytes
    std::vector<std::vector<QByteArray>> m_lines; // and their lines
    const PdfTableLook* m_alignsOf = nullptr;
    std::vector<Align> m_aligns;
    const PdfGeometry& m_geometry;
    const PdfMeta& m_meta;
    const ExportText& m_text;
};

} // namespace

PdfRenderer::PdfRenderer(ExportFormats formats, ExportText text)
    : m_formats(std::move(formats)), m_text(std::move(text))
{}

QByteArray PdfRenderer::build(const Report& report, const PdfMeta& meta, const WriterYield& yield) const
{
    const PdfGeometry geometry = PdfGeometry::of(report.orientation);
    PdfLayout layout(m_formats, m_text, geometry);
    const std::vector<PdfPage> pages = layout.paginate(report, yield);

    Canvas canvas;
    canvas.info(HPDF_INFO_TITLE, winAnsiBytes(pdfSafe(meta.title) + u" · "_s + pdfSafe(meta.identity.name)));
    canvas.info(HPDF_INFO_AUTHOR, winAnsiBytes(pdfSafe(meta.editedLine)));
    canvas.info(HPDF_INFO_CREATOR, "Kestravon");
    canvas.info(HPDF_INFO_SUBJECT, winAnsiBytes(u"SHA-256 "_s + meta.fingerprint));
    canvas.check("writing the document information");

    PageDrawer drawer(canvas, geometry, meta, m_text);
    const int count = static_cast<int>(pages.size());
    for (int i = 0; i < count; ++i) {
        drawer.page(pages[static_cast<std::size_t>(i)], i + 1, count);
        if ((i + 1) % 20 == 0)
            pulse(yield);
    }
    pulse(yield);
    return canvas.save();
}

} // namespace kv
