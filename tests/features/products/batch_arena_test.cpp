#include "features/products/data/batch_arena.h"

#include "core/utils/json.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

constexpr std::size_t kMb = std::size_t(1) << 20;

// A map whose values fill about `megabytes` of one arena's blocks, sealed as a build leaves it.
json::object arenaOf(std::size_t megabytes)
{
    auto [storage, arena] = BatchArena::make();
    json::object map(storage);
    json::array &values = map["values"].emplace_array();
    values.reserve(megabytes * 1000);
    const std::string text(1000, 'x');
    for (std::size_t i = 0; i < megabytes * 1000; ++i)
        values.emplace_back(json::string(text, storage));
    arena->seal();
    return map;
}

// The memory a replaced catalogue leaves is kept for the next build, bounded by what the live
// catalogue holds, and handed back to the system once no build is expected.
TEST(BatchArenaShelf, KeepsAboutOneCatalogueAndLetsItGoWhenNoBuildIsExpected)
{
    BatchArena::releaseShelf();
    BatchArena::keepFreedBlocks();
    std::optional<json::object> live = arenaOf(8);
    arenaOf(20); // replaced: its blocks go, no more kept than the live arena holds
    const std::size_t kept = BatchArena::shelvedBytes();
    EXPECT_GE(kept, 8 * kMb);
    EXPECT_LE(kept, 12 * kMb);

    {
        const json::object next = arenaOf(4);
        EXPECT_LE(BatchArena::shelvedBytes(), kept - 4 * kMb) << "a new arena takes kept blocks first";
    }

    BatchArena::releaseShelf();
    EXPECT_EQ(BatchArena::shelvedBytes(), 0u);
    live.reset();
    EXPECT_EQ(BatchArena::shelvedBytes(), 0u) << "nothing is kept until a build opens the shelf again";

    BatchArena::keepFreedBlocks();
    live = arenaOf(2);
    arenaOf(2);
    EXPECT_GT(BatchArena::shelvedBytes(), 0u);
    live.reset();
    BatchArena::releaseShelf();
}

} // namespace
