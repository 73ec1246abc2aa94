/*
 * Builds the text of a scrape by appending to one string. A caller names a family, then writes its
 * samples; each sample overload has begin_sample write the name and labels and adds only the value
 * and the line end. Nothing checks that order, and take() moves the text out, so it comes last.
 */
#include "metrics/prometheus_text.h"

#include <charconv>
#include <cmath>

namespace glimmerfen::service {

namespace {

// Label values may hold any text; the format escapes exactly these three.
void append_escaped(std::string& out, std::string_view value) {
    for (char c : value) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\n':
                out += "\\n";
                break;
            default:
                out += c;
        }
    }
}

}  // namespace

// The three texts go in unescaped, so they must hold no line break.
void prometheus_text::family(std::string_view name, std::string_view type, std::string_view help) {
    text_.append("# HELP ").append(name).append(" ").append(help).append("\n");
    text_.append("# TYPE ").append(name).append(" ").append(type).append("\n");
}

// Leaves the line open after the space, for the value: the name x with the label a of value 1
// gives x{a="1"} and a space. Without labels the braces are left out.
void prometheus_text::begin_sample(std::string_view name, const metric_labels& labels) {
    text_.append(name);
    if (!labels.empty()) {
        text_ += '{';
        const char* separator = "";
        for (const auto& [label, value] : labels) {
            text_.append(separator).append(label).append("=\"");
            append_escaped(text_, value);
            text_ += '"';
            separator = ",";
        }
        text_ += '}';
    }
    text_ += ' ';
}

// Integers are not passed through double, which cannot hold each of them above 2^53.
void prometheus_text::sample(std::string_view name, const metric_labels& labels,
                             std::uint64_t value) {
    begin_sample(name, labels);
    text_.append(std::to_string(value)).append("\n");
}

void prometheus_text::sample(std::string_view name, const metric_labels& labels,
                             std::int64_t value) {
    begin_sample(name, labels);
    text_.append(std::to_string(value)).append("\n");
}

void prometheus_text::sample(std::string_view name, const metric_labels& labels, double value) {
    begin_sample(name, labels);
    text_.append(prometheus_number(value)).append("\n");
}

std::string prometheus_number(double value) {
    if (std::isinf(value)) {
        return value > 0 ? "+Inf" : "-Inf";
    }
    if (std::isnan(value)) {
        return "NaN";
    }
    // The shortest text that reads back as the same double.
    char digits[32];
    // The longest such text has 24 characters, so the buffer is large enough; 0.25 gives 0.25 and
    // 10.0 gives 10.
    auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
    return std::string(digits, error == std::errc() ? end : digits);
}

}  // namespace glimmerfen::service
