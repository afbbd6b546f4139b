#pragma once

// Leaves the test function when a support helper has failed. The helper has already recorded
// the failure and its cause; QVERIFY inside a helper would only leave the helper, and the test
// would go on with a fixture that is not there.
#define MBP_REQUIRE(helperCall)                                                                    \
    do {                                                                                           \
        if (!(helperCall))                                                                         \
            return;                                                                                \
    } while (false)
