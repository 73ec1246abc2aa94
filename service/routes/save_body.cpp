#include "routes/save_body.h"

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "http/http_json.h"
#include "routes/compact_save_body.h"
#include "storage/save_balances.h"
#include "storage/save_versions.h"

namespace glimmerfen::service {

namespace {

using json = nlohmann::ordered_json;

// One open object or array. Keys are remembered by hash: a clash, a key twice or not, sends the
// body the general way, which is never wrong, only slower.
struct open_value {
    bool object = false;
    bool empty = true;
    std::vector<std::size_t> key_hashes;
};

// SAX events of the whole body. Of the top-level object it keeps userId and prints gameState;
// any other field is only checked for being well-formed, as the general reader does.
class save_body_reader : public nlohmann::json_sax<json> {
  public:
    explicit save_body_reader(save_body& out)
        : out_(out),
          printer_(nlohmann::detail::output_adapter<char, std::string>(out.game_state), ' ',
                   json::error_handler_t::replace) {}

    bool complete() const { return has_user_id_ && has_game_state_; }
    const json& top_level_balances() const { return balances_; }

    bool null() override { return scalar(json(nullptr)); }
    bool boolean(bool value) override { return scalar(json(value)); }
    bool number_integer(number_integer_t value) override { return scalar(json(value)); }
    bool number_unsigned(number_unsigned_t value) override { return scalar(json(value)); }
    bool number_float(number_float_t value, const string_t&) override {
        return scalar(json(value));
    }
    bool string(string_t& value) override;
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override { return open(true); }
    bool key(string_t& value) override;
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(false); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

  private:
    enum class field { other, user_id, game_state };

    bool printing() const { return printing_from_ != 0 && depth_ >= printing_from_; }
    bool at_record_top() const { return printing_from_ != 0 && depth_ == printing_from_; }
    void separate();
    void print(const json& value) { printer_.dump(value, false, false, 0); }
    bool scalar(const json& value);
    bool open(bool object);
    bool close();

    save_body& out_;
    nlohmann::detail::serializer<json> printer_;
    std::vector<open_value> open_;
    std::size_t depth_ = 0;
    // The depth of the record's own object while it is being printed; 0 before and after.
    std::size_t printing_from_ = 0;
    field next_field_ = field::other;
    const char* balance_key_ = nullptr;
    json text_ = json::string_t();
    json balances_ = json::object();
    bool has_user_id_ = false;
    bool has_game_state_ = false;
};

void save_body_reader::separate() {
    auto& current = open_[depth_ - 1];
    if (!current.empty && !current.object) {
        out_.game_state.push_back(',');
    }
    current.empty = false;
}

bool save_body_reader::scalar(const json& value) {
    if (depth_ == 0) {
        return false;
    }
    if (depth_ == 1) {
        // A top-level field: only userId matters, and it must be text.
        return next_field_ != field::user_id && next_field_ != field::game_state;
    }
    if (printing()) {
        separate();
        print(value);
        if (at_record_top() && balance_key_) {
            balances_[balance_key_] = value;
        }
    }
    return true;
}

bool save_body_reader::string(string_t& value) {
    if (depth_ == 1 && next_field_ == field::user_id) {
        out_.user_id = std::move(value);
        has_user_id_ = true;
        return true;
    }
    if (!printing()) {
        return scalar(json(nullptr));
    }
    text_.get_ref<json::string_t&>().swap(value);
    return scalar(text_);
}

bool save_body_reader::key(string_t& value) {
    auto& current = open_[depth_ - 1];
    auto hash = std::hash<std::string>{}(value);
    for (auto seen : current.key_hashes) {
        if (seen == hash) {
            return false;
        }
    }
    current.key_hashes.push_back(hash);
    if (depth_ == 1) {
        next_field_ = value == "userId"      ? field::user_id
                      : value == "gameState" ? field::game_state
                                             : field::other;
        return true;
    }
    if (printing()) {
        if (!current.empty) {
            out_.game_state.push_back(',');
        }
        current.empty = false;
        text_.get_ref<json::string_t&>().swap(value);
        print(text_);
        out_.game_state.push_back(':');
        if (at_record_top()) {
            const auto& name = text_.get_ref<const json::string_t&>();
            balance_key_ = name == "bubbleCount" ? "bubbleCount"
                           : name == "diamonds"  ? "diamonds"
                           : name == "rubies"    ? "rubies"
                                                 : nullptr;
        }
    }
    return true;
}

bool save_body_reader::open(bool object) {
    if (depth_ == 0 && !object) {
        return false;
    }
    if (depth_ == 1) {
        if (next_field_ == field::user_id) {
            return false;
        }
        if (next_field_ == field::game_state) {
            if (!object) {
                return false;
            }
            printing_from_ = 2;
            has_game_state_ = true;
        }
    } else if (printing()) {
        separate();
        if (at_record_top() && balance_key_) {
            // A balance that is no number or text reads as 0, as null does.
            balances_[balance_key_] = nullptr;
        }
    }
    if (++depth_ > static_cast<std::size_t>(MAX_BODY_NESTING)) {
        return false;
    }
    if (open_.size() < depth_) {
        open_.emplace_back();
    }
    auto& opened = open_[depth_ - 1];
    opened.object = object;
    opened.empty = true;
    opened.key_hashes.clear();
    if (printing()) {
        out_.game_state.push_back(object ? '{' : '[');
    }
    return true;
}

bool save_body_reader::close() {
    if (printing()) {
        out_.game_state.push_back(open_[depth_ - 1].object ? '}' : ']');
    }
    if (depth_ == printing_from_) {
        printing_from_ = 0;
    }
    --depth_;
    return true;
}

}  // namespace

std::optional<save_body> read_save_body(const std::string& body) {
    // The JSON lexer takes a NUL byte for the end of the text, so what follows one would go
    // unread here while the full path's checks still see it: leave such a body to the full path.
    if (body.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    if (auto compact = read_compact_save_body(body)) {
        return compact;
    }
    save_body read;
    read.game_state.reserve(body.size());
    save_body_reader reader(read);
    if (!json::sax_parse(body, &reader) || !reader.complete()) {
        return std::nullopt;
    }
    read.balances = balances_of(reader.top_level_balances());
    return read;
}

}  // namespace glimmerfen::service
