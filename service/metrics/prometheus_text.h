#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace glimmerfen::service {

using metric_labels = std::vector<std::pair<std::string_view, std::string_view>>;

// Prometheus's text exposition format (version 0.0.4): each family once with its HELP and TYPE
// lines, then its samples.
class prometheus_text {
  public:
    void family(std::string_view name, std::string_view type, std::string_view help);
    void sample(std::string_view name, const metric_labels& labels, std::uint64_t value);
    void sample(std::string_view name, const metric_labels& labels, std::int64_t value);
    void sample(std::string_view name, const metric_labels& labels, double value);

    std::string take() { return std::move(text_); }

  private:
    void begin_sample(std::string_view name, const metric_labels& labels);

    std::string text_;
};

// A sample value or bucket bound as the format writes it.
std::string prometheus_number(double value);

inline constexpr const char* PROMETHEUS_CONTENT_TYPE = "text/plain; version=0.0.4; charset=utf-8";

}  // namespace glimmerfen::service
