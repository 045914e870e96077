#include "util/json_text.h"

namespace kv {

namespace {

// nlohmann's own tree builder behind a depth count. Its parser walks the text without
// recursion; only the value it builds could be too deep, so the count stops the walk at the
// first container past the bound, before that container is made.
class DepthBoundBuilder {
public:
    using Builder = nlohmann::detail::json_sax_dom_parser<Json>;

    explicit DepthBoundBuilder(Json& root) : m_builder(root, false) {}

    bool null() { return m_builder.null(); }
    bool boolean(bool value) { return m_builder.boolean(value); }
    bool number_integer(Json::number_integer_t value) { return m_builder.number_integer(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return m_builder.number_unsigned(value); }
    bool number_float(Json::number_float_t value, const Json::string_t& text)
    {
        return m_builder.number_float(value, text);
    }
    bool string(Json::string_t& value) { return m_builder.string(value); }
    bool binary(Json::binary_t& value) { return m_builder.binary(value); }
    bool start_object(std::size_t size) { return deeper() && m_builder.start_object(size); }
    bool key(Json::string_t& value) { return m_builder.key(value); }
    bool end_object()
    {
        --m_depth;
        return m_builder.end_object();
    }
    bool start_array(std::size_t size) { return deeper() && m_builder.start_array(size); }
    bool end_array()
    {
        --m_depth;
        return m_builder.end_array();
    }
    template <class Exception>
    bool parse_error(std::size_t at, const std::string& token, const Exception& error)
    {
        return m_builder.parse_error(at, token, error);
    }

    bool tooDeep() const { return m_tooDeep; }

private:
    bool deeper()
    {
        if (++m_depth <= kJsonMaxDepth)
            return true;
        m_tooDeep = true;
        return false;
    }

    Builder m_builder;
    int m_depth = 0;
    bool m_tooDeep = false;
};

} // namespace

Json parseJson(std::string_view text, JsonFault* fault, std::size_t maxBytes)
{
    const auto refuse = [fault](JsonFault why) {
        if (fault)
            *fault = why;
        return Json(Json::value_t::discarded);
    };
    if (maxBytes > 0 && text.size() > maxBytes)
        return refuse(JsonFault::TooLarge);
    Json value;
    DepthBoundBuilder builder(value);
    bool complete = false;
    try {
        complete = Json::sax_parse(text.begin(), text.end(), &builder);
    } catch (const Json::exception&) {
        // Only a container announcing more elements than memory could hold throws here.
        complete = false;
    }
    if (builder.tooDeep())
        return refuse(JsonFault::TooDeep);
    if (!complete)
        return refuse(JsonFault::Malformed);
    if (fault)
        *fault = JsonFault::None;
    return value;
}

const char* jsonFaultText(JsonFault fault)
{
    switch (fault) {
    case JsonFault::None:
        return "no fault";
    case JsonFault::Malformed:
        return "not JSON";
    case JsonFault::TooDeep:
        return "nested too deeply";
    case JsonFault::TooLarge:
        return "too large";
    }
    return "unknown fault";
}

} // namespace kv
