/*
 * Keeps dated copies of the game in the backups folder and thins them out, with the file name as
 * the only record of a copy's time. keep_local_copy clears leftovers of unfinished writes, writes
 * the new copy and only then prunes, so a write that throws costs no finished copy.
 * local_copy_name and local_copy_time turn times into names and back, resting on two calendar
 * functions that must stay exact inverses. Names are in UTC, but pruning groups copies by the
 * player's local date.
 */
#include "online/local_backups.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <set>
#include <system_error>

#include "online/private_file.h"
#include "online/save_file.h"
#include "rules/seams/clock.h"
#include "rules/support/debug_log.h"
#include "rules/support/paths.h"

namespace glimmerfen {

namespace {

constexpr std::string_view PREFIX = "save-";
constexpr std::string_view SUFFIX = ".json";
constexpr std::string_view TEMPORARY_SUFFIX = ".tmp";
constexpr std::int64_t SECONDS_A_DAY = 86'400;
// Names keep four digits for the year.
constexpr double LAST_NAMED_SECOND = 253'402'300'799.999;

struct CivilDate {
    std::int64_t year;
    int month;
    int day;
};

// The proleptic Gregorian calendar in UTC, by arithmetic alone: the system's gmtime and timegm
// differ between platforms, and a name must read back to the time it was made from.
std::int64_t days_from_civil(CivilDate date) {
    // Years are counted from March, which puts the leap day at the very end: January and February
    // belong to the year before.
    std::int64_t year = date.year - (date.month <= 2 ? 1 : 0);
    // An era is 400 years, or 146,097 days, after which the calendar repeats. Taking off 399 first
    // makes the division round down for negative years too.
    std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    std::int64_t year_of_era = year - era * 400;
    // From March on, each five months hold 153 days, which this formula spreads over the months. 5
    // January is month 10 of the shifted year: (153 * 10 + 2) / 5 + 5 - 1 = 310.
    std::int64_t day_of_year =
        (153 * (date.month + (date.month > 2 ? -3 : 9)) + 2) / 5 + date.day - 1;
    std::int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    // Day 0 of the sum is 1 March of year 0, which lies 719,468 days before 1 January 1970. For 5
    // January 2024: 5 * 146,097 + 8,710 - 719,468 = 19,727.
    return era * 146'097 + day_of_era - 719'468;
}

CivilDate civil_from_days(std::int64_t days) {
    days += 719'468;
    std::int64_t era = (days >= 0 ? days : days - 146'096) / 146'097;
    std::int64_t day_of_era = days - era * 146'097;
    // The leap days are taken out first, so that a plain division by 365 finds the year: day 8,710
    // of an era gives (8,710 - 5) / 365 = 23.
    std::int64_t year_of_era =
        (day_of_era - day_of_era / 1460 + day_of_era / 36'524 - day_of_era / 146'096) / 365;
    std::int64_t day_of_year =
        day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    // The reverse of the 153-day formula: day 310 gives (5 * 310 + 2) / 153 = 10, which is
    // January, and the day is 310 - 306 + 1 = 5.
    std::int64_t shifted_month = (5 * day_of_year + 2) / 153;
    int day = static_cast<int>(day_of_year - (153 * shifted_month + 2) / 5 + 1);
    int month = static_cast<int>(shifted_month < 10 ? shifted_month + 3 : shifted_month - 9);
    return {year_of_era + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

bool digits_at(std::string_view text, std::size_t from, std::size_t count, int& value) {
    value = 0;
    for (std::size_t i = from; i < from + count; ++i) {
        if (i >= text.size() || text[i] < '0' || text[i] > '9') {
            return false;
        }
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

// The player's calendar dates of today and the days before it, each found from its local noon
// so that a day of 23 or 25 hours is neither skipped nor counted twice.
std::set<std::string> recent_dates(double now, int days) {
    auto instant = static_cast<std::time_t>(std::floor(now));
    std::tm today{};
    if (!localtime_r(&instant, &today)) {
        // Without a local time no date is kept for its own sake, and pruning goes by the number of
        // copies alone.
        return {};
    }
    std::set<std::string> dates;
    for (int back = 0; back < days; ++back) {
        std::tm noon = today;
        // The day may drop to zero or below; mktime carries it into the month before. 3 March less
        // 5 is day -2, which is 26 February in a common year.
        noon.tm_mday -= back;
        noon.tm_hour = 12;
        noon.tm_min = 0;
        noon.tm_sec = 0;
        // Lets mktime work out whether summer time holds on that day, since today's flag may be
        // wrong across a change of clocks.
        noon.tm_isdst = -1;
        std::time_t day = std::mktime(&noon);
        if (day != static_cast<std::time_t>(-1)) {
            dates.insert(local_date_text(static_cast<double>(day)));
        }
    }
    return dates;
}

void remove_quietly(const std::filesystem::path& file) {
    std::error_code error;
    std::filesystem::remove(file, error);
    if (error) {
        debug_log("A local copy of the game could not be removed: " + file.string() + ": " +
                  error.message());
    }
}

void prune_local_copies(double now) {
    const auto kept_dates = recent_dates(now, LOCAL_COPY_DAYS);
    std::set<std::string> dates_taken;
    const auto copies = local_copies();
    for (std::size_t index = 0; index < copies.size(); ++index) {
        const std::string date = local_date_text(copies[index].saved_at);
        // insert() reports true only for the first copy of a date, and as the list runs newest
        // first, that is the day's newest.
        bool newest_of_a_kept_day = kept_dates.contains(date) && dates_taken.insert(date).second;
        // Copies among the newest ten also claim their dates above. With twelve copies from today
        // and one from yesterday, indexes 0 to 9 stay, 10 and 11 go, and 12 stays as yesterday's
        // newest.
        if (index >= LOCAL_COPIES_KEPT && !newest_of_a_kept_day) {
            remove_quietly(copies[index].file);
        }
    }
}

// What a write cut off by a crash left behind: no copy is being written while this runs.
void remove_unfinished_copies(const std::filesystem::path& folder) {
    // A folder that is missing or cannot be listed ends the loop at once without an exception.
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        std::string name = entry->path().filename().string();
        // Only a valid copy name followed by ".tmp" qualifies, so other temporary files in the
        // folder are left alone.
        if (name.ends_with(TEMPORARY_SUFFIX) && local_copy_time(std::string_view(name).substr(
                                                    0, name.size() - TEMPORARY_SUFFIX.size()))) {
            remove_quietly(entry->path());
        }
    }
}

}  // namespace

std::string local_copy_name(double saved_at) {
    // NaN, infinities and times before 1970 are all named as the epoch, which keeps the divisions
    // below free of negative remainders.
    if (!std::isfinite(saved_at) || saved_at < 0) {
        saved_at = 0;
    }
    // Rounded, so that the time a name reads back as names the same copy again.
    std::int64_t milliseconds = std::llround(std::min(saved_at, LAST_NAMED_SECOND) * 1000.0);
    // 1,704,463,407.125 splits into day 19,727 and second 50,607 of that day, giving
    // "2024-01-05T14-03-27.125Z".
    std::int64_t seconds = milliseconds / 1000;
    std::int64_t days = seconds / SECONDS_A_DAY;
    std::int64_t of_day = seconds % SECONDS_A_DAY;
    CivilDate date = civil_from_days(days);
    char name[64];
    std::snprintf(name, sizeof name, "save-%04d-%02d-%02dT%02d-%02d-%02d.%03dZ.json",
                  static_cast<int>(date.year), date.month, date.day,
                  static_cast<int>(of_day / 3600), static_cast<int>(of_day / 60 % 60),
                  static_cast<int>(of_day % 60), static_cast<int>(milliseconds % 1000));
    return name;
}

std::optional<double> local_copy_time(std::string_view name) {
    // "save-" YYYY-MM-DD "T" HH-MM-SS "." mmm "Z" ".json"
    if (name.size() != PREFIX.size() + 24 + SUFFIX.size() || !name.starts_with(PREFIX) ||
        !name.ends_with(SUFFIX)) {
        return std::nullopt;
    }
    std::string_view stamp = name.substr(PREFIX.size(), 24);
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
    if (!digits_at(stamp, 0, 4, year) || !digits_at(stamp, 5, 2, month) ||
        !digits_at(stamp, 8, 2, day) || !digits_at(stamp, 11, 2, hour) ||
        !digits_at(stamp, 14, 2, minute) || !digits_at(stamp, 17, 2, second) ||
        !digits_at(stamp, 20, 3, millisecond) || month < 1 || month > 12 || day < 1 || day > 31 ||
        stamp[4] != '-' || stamp[7] != '-' || stamp[10] != 'T' || stamp[13] != '-' ||
        stamp[16] != '-' || stamp[19] != '.' || stamp[23] != 'Z') {
        return std::nullopt;
    }
    std::int64_t days = days_from_civil({year, month, day});
    // days_from_civil accepts 31 February 2024 and lands on 2 March, so converting back and
    // comparing shows up a date that does not exist.
    CivilDate read_back = civil_from_days(days);
    // Only names a time is given count: "2024-02-31" or "T25" name no copy.
    if (read_back.month != month || read_back.day != day || hour > 23 || minute > 59 ||
        second > 59) {
        return std::nullopt;
    }
    std::int64_t seconds = days * SECONDS_A_DAY + hour * 3600 + minute * 60 + second;
    return static_cast<double>(seconds) + millisecond / 1000.0;
}

std::vector<LocalCopy> local_copies() {
    std::vector<LocalCopy> copies;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(backups_dir(), error), end;
         !error && entry != end; entry.increment(error)) {
        if (auto saved_at = local_copy_time(entry->path().filename().string())) {
            copies.push_back({entry->path(), *saved_at});
        }
    }
    // prune_local_copies depends on this order, both for its count and for finding each day's
    // newest copy.
    std::sort(copies.begin(), copies.end(),
              [](const LocalCopy& a, const LocalCopy& b) { return a.saved_at > b.saved_at; });
    return copies;
}

void keep_local_copy(const Json& record) {
    // One clock reading serves both the name and the pruning, so a midnight passing during the
    // write cannot make them disagree about today.
    const double now = now_seconds();
    const auto folder = backups_dir();
    remove_unfinished_copies(folder);
    write_private_file_atomically(folder / local_copy_name(now), save_file_text(record));
    prune_local_copies(now);
}

}  // namespace glimmerfen
