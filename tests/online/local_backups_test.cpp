/*
 * Checks which dated copies of the save remain on the player's disk, and how their file names
 * encode the time. Tests set the fixture's clock, let keep_local_copy write and prune, and compare
 * the folder with a list of expected names. Local calendar days decide which daily copies are
 * kept, while the names are in UTC, so the helpers build times from local dates and leave the
 * naming to local_copy_name.
 */
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <ctime>

#include "online/local_backups.h"
#include "online/save_file.h"
#include "rules/support/paths.h"
#include "rules_fixture.h"

namespace glimmerfen {
namespace {

using test::read_file;
using test::write_file;

class LocalBackupsTest : public test::RulesTest {
  protected:
    // A time on the player's own calendar, `days_back` days before 20 June 2024 (a month without a
    // change of clocks anywhere), so that the days counted are the player's whatever their zone.
    static double local_time(int days_back, int hour, int minute) {
        std::tm when{};
        when.tm_year = 2024 - 1900;
        // Months count from 0 in std::tm, so 5 is June.
        when.tm_mon = 5;
        when.tm_mday = 20 - days_back;
        when.tm_hour = hour;
        when.tm_min = minute;
        // With -1, mktime works out for itself whether summer time applies; a fixed value could
        // shift the hour in some zones.
        when.tm_isdst = -1;
        return static_cast<double>(std::mktime(&when));
    }

    void keep_at(double seconds) {
        // keep_local_copy is given no time, so the clock has to be set first. The same seconds go
        // into bubbleCount, which makes each record different.
        clock->seconds = seconds;
        keep_local_copy(record_of(seconds));
    }

    static Json record_of(double seconds) {
        return {{"bubbleCount", std::to_string(static_cast<std::int64_t>(seconds))},
                {"diamonds", 0},
                {"rubies", "0"},
                {"upgrades", Json::object()},
                {"username", "ann"}};
    }

    static std::vector<std::string> files_kept() {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(backups_dir())) {
            names.push_back(entry.path().filename().string());
        }
        // A directory is listed in no particular order, so the names are sorted before they are
        // compared.
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(LocalBackupsTest, TheNewestTenAndTheNewestOfEachOfTheLastSevenDaysAreKept) {
    std::vector<std::string> kept;
    // Copies are made oldest first, three a day. With seven days counted and today as one of them,
    // days 1 to 6 each keep their 17:00 copy, and days 7 to 9 vanish.
    for (int back = 9; back >= 1; --back) {
        for (int hour : {9, 13, 17}) {
            keep_at(local_time(back, hour, 0));
        }
        if (back < LOCAL_COPY_DAYS) {
            kept.push_back(local_copy_name(local_time(back, 17, 0)));
        }
    }
    // Not the game's: a note the player keeps there, a name of no real time, and what a crash in
    // the middle of a write leaves.
    std::filesystem::create_directories(backups_dir());
    write_file(backups_dir() / "notes.txt", "mine");
    write_file(backups_dir() / "save-2024-02-30T10-00-00.000Z.json", "{}");
    // This name is not added to the expected list, so a later keep_at has to clear it away, unlike
    // the two files above.
    write_file(backups_dir() / (local_copy_name(local_time(3, 12, 0)) + ".tmp"), "{\"bubb");
    kept.push_back("notes.txt");
    kept.push_back("save-2024-02-30T10-00-00.000Z.json");

    // Twelve copies for today exceed the ten that are kept, so minutes 0 and 1 drop out. The
    // quarter second is exact in binary, which allows the exact comparison at the end.
    for (int minute = 0; minute < 12; ++minute) {
        keep_at(local_time(0, 10, minute) + 0.25);
        if (minute >= 2) {
            kept.push_back(local_copy_name(local_time(0, 10, minute) + 0.25));
        }
    }
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(files_kept(), kept);
    // Today's newest copy is already among the newest ten, hence the -1: 10 + 7 - 1 = 16.
    EXPECT_EQ(local_copies().size(), LOCAL_COPIES_KEPT + LOCAL_COPY_DAYS - 1);
    EXPECT_EQ(local_copies().front().saved_at, local_time(0, 10, 11) + 0.25);
}

TEST_F(LocalBackupsTest, EachCopyIsWholePrivateAndNamedSoThatNamesSortAsTimes) {
    const double at = 1'700'000'000.125;
    keep_at(at);
    const auto copies = local_copies();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].file, backups_dir() / "save-2023-11-14T22-13-20.125Z.json");
    EXPECT_EQ(copies[0].saved_at, at);
    EXPECT_EQ(read_file(copies[0].file), save_file_text(record_of(at)));
    EXPECT_EQ(files_kept().size(), 1u) << "no temporary file is left";
#ifndef _WIN32
    struct stat info {};
    ASSERT_EQ(stat(copies[0].file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
#endif

    // The steps are a millisecond, a second, 400 days and a jump to the start of 2100, so the
    // order is tried in the smallest and the largest parts of the name.
    const double times[] = {at, at + 0.001, at + 1, at + 86'400 * 400.0, 4'102'444'800.0};
    for (std::size_t i = 0; i + 1 < std::size(times); ++i) {
        EXPECT_LT(local_copy_name(times[i]), local_copy_name(times[i + 1])) << times[i];
        // If a name cannot be read, value_or(0) turns that into a mismatch. The comparison allows
        // for rounding, as a time such as at + 0.001 has no exact binary form.
        EXPECT_DOUBLE_EQ(local_copy_time(local_copy_name(times[i + 1])).value_or(0), times[i + 1]);
    }
    // Hour 24, a month of one digit, an added .tmp and a space in place of the T: reading is
    // strict, so files with such names are not taken for copies.
    for (const char* other :
         {"save-2024-01-01T24-00-00.000Z.json", "save-2024-1-01T10-00-00.000Z.json",
          "save-2024-01-01T10-00-00.000Z.json.tmp", "save-2024-01-01 10-00-00.000Z.json"}) {
        EXPECT_FALSE(local_copy_time(other)) << other;
    }
}

}  // namespace
}  // namespace glimmerfen
