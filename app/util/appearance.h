/*
 * Converts the five appearance enums to and from text through one name table per enum. A value's
 * number is the index of its name, so nameOf reads the table at that index, while enumFromName
 * searches the same table and casts the index it finds back to the enum. Enumerators and table
 * entries must therefore keep the same order, or stored names would read back as other values.
 */
#pragma once
// The enumerations of the appearance choices. Each value is stored and sent by its name;
// the declaration order is meaningful (density comparisons use it).
#include <QString>

#include <array>
#include <optional>

namespace kv {

enum class Density { compact, normal, comfortable };
enum class GridDensity { compact, normal };
enum class ListLayout { grid, list };
enum class ContentWidth { unlimited, w1200, w1440 };
enum class NumberFormatStyle { language, belgian, continental, anglo };

namespace appearance_detail {
// A value outside the table, such as one cast from a bad integer, gives a null QString instead of
// reading past the end.
template <typename E, std::size_t N>
QString nameOf(E value, const std::array<const char16_t*, N>& names)
{
    const auto i = static_cast<std::size_t>(value);
    return i < N ? QString::fromUtf16(names[i]) : QString();
}
// The match is exact and case-sensitive: "normal" in kDensity is found at i = 1 and gives
// Density::normal, while "Normal" gives nothing.
template <typename E, std::size_t N>
std::optional<E> fromName(const QString& name, const std::array<const char16_t*, N>& names)
{
    for (std::size_t i = 0; i < N; ++i)
        if (name == QStringView(names[i]))
            return static_cast<E>(i);
    return std::nullopt;
}
// An enumerator added without a name here still compiles, but nameOf then gives no text for it and
// it cannot be read back.
inline constexpr std::array<const char16_t*, 3> kDensity{u"compact", u"normal", u"comfortable"};
inline constexpr std::array<const char16_t*, 2> kGridDensity{u"compact", u"normal"};
inline constexpr std::array<const char16_t*, 2> kListLayout{u"grid", u"list"};
inline constexpr std::array<const char16_t*, 3> kContentWidth{u"unlimited", u"w1200", u"w1440"};
inline constexpr std::array<const char16_t*, 4> kNumberFormat{u"language", u"belgian", u"continental", u"anglo"};
} // namespace appearance_detail

// Value names as stored and synchronised; the reverse gives nothing for an unknown name.
inline QString nameOf(Density v) { return appearance_detail::nameOf(v, appearance_detail::kDensity); }
inline QString nameOf(GridDensity v) { return appearance_detail::nameOf(v, appearance_detail::kGridDensity); }
inline QString nameOf(ListLayout v) { return appearance_detail::nameOf(v, appearance_detail::kListLayout); }
inline QString nameOf(ContentWidth v) { return appearance_detail::nameOf(v, appearance_detail::kContentWidth); }
inline QString nameOf(NumberFormatStyle v) { return appearance_detail::nameOf(v, appearance_detail::kNumberFormat); }

// Only the specialisations below have a body, so another enum fails at link time. Callers name the
// type because the text alone is ambiguous: "compact" is both a Density and a GridDensity.
template <typename E>
std::optional<E> enumFromName(const QString& name);
template <>
inline std::optional<Density> enumFromName<Density>(const QString& n)
{
    return appearance_detail::fromName<Density>(n, appearance_detail::kDensity);
}
template <>
inline std::optional<GridDensity> enumFromName<GridDensity>(const QString& n)
{
    return appearance_detail::fromName<GridDensity>(n, appearance_detail::kGridDensity);
}
template <>
inline std::optional<ListLayout> enumFromName<ListLayout>(const QString& n)
{
    return appearance_detail::fromName<ListLayout>(n, appearance_detail::kListLayout);
}
template <>
inline std::optional<ContentWidth> enumFromName<ContentWidth>(const QString& n)
{
    return appearance_detail::fromName<ContentWidth>(n, appearance_detail::kContentWidth);
}
template <>
inline std::optional<NumberFormatStyle> enumFromName<NumberFormatStyle>(const QString& n)
{
    return appearance_detail::fromName<NumberFormatStyle>(n, appearance_detail::kNumberFormat);
}

} // namespace kv
