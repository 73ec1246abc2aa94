#pragma once

#include "online/save_file.h"
#include "rules/support/record_fields.h"
#include "stub_service.h"
#include "test_doubles.h"

namespace glimmerfen::test {

// The player ann logged in at a stub service that keeps versions of the save, with the game's own
// online objects and cloud save installed and pointing at it, and her game loaded as a new run's
// would be (she has no save yet). For a rules test: its clock is the one saves are made at.
class VersionedService {
  public:
    explicit VersionedService(ManualClock& clock);
    ~VersionedService();
    VersionedService(const VersionedService&) = delete;
    VersionedService& operator=(const VersionedService&) = delete;

    // Plays to these balances and saves at `seconds`, on the game's clock and the service's.
    void save_with(double seconds, const SaveBalances& balances);
    // Starts the game afresh, as the next run of the game would: the remembered login, the game
    // loaded again. Whether it was loaded.
    bool start_new_run();
    // The record the service holds now.
    Json stored() const;

    StubService stub;

  private:
    ManualClock& clock_;
};

}  // namespace glimmerfen::test
