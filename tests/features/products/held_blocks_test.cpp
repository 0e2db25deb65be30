#include "features/products/data/catalog_index.h"
#include "features/products/data/catalog_workers.h"
#include "features/products/data/held_blocks.h"

#include "core/utils/json.h"

#include <QThreadPool>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kHeldMb = std::size_t(1) << 20;

// Values filling several blocks: each block goes back with the last value made in it, whichever
// thread gives it back, and not while the filler still writes into it.
TEST(HeldBlocks, ABlockGoesBackWithItsLastValueOnAnyThread)
{
    // A catalogue an earlier test let go of is freed on a worker: done before counting.
    CatalogWorkers::builds().waitForDone();
    const std::size_t before = HeldBlocks::mappedBytes();
    std::vector<std::byte *> values;
    std::optional<HeldBlocks> filler(std::in_place);
    for (int i = 0; i < 5000; ++i) { // about 5 MiB: a small first block, then large ones
        auto *value = static_cast<std::byte *>(filler->take(1000, 16));
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(value) % 16, 0u);
        std::memset(value, i & 0xff, 1000);
        values.push_back(value);
    }
    // A value larger than any block has one of its own.
    auto *large = static_cast<std::byte *>(filler->take(3 * kHeldMb));
    std::memset(large, 1, 3 * kHeldMb);
    const std::size_t mapped = HeldBlocks::mappedBytes() - before;
    EXPECT_GE(mapped, 8 * kHeldMb);
    EXPECT_LE(mapped, 14 * kHeldMb);
    HeldBlocks::giveBack(large);
    EXPECT_LT(HeldBlocks::mappedBytes() - before, 7 * kHeldMb);

    // All but the first value, from another thread: the first block stays, and the one the
    // filler still writes into.
    std::thread([&] {
        for (std::size_t i = 1; i < values.size(); ++i)
            HeldBlocks::giveBack(values[i]);
    }).join();
    EXPECT_EQ(HeldBlocks::mappedBytes() - before, 256 * 1024 + 2 * kHeldMb);
    EXPECT_EQ(values.front()[999], std::byte{0}) << "what is still held is untouched";

    filler.reset();
    EXPECT_EQ(HeldBlocks::mappedBytes() - before, 256 * 1024) << "a value still held keeps its block";
    HeldBlocks::giveBack(values.front());
    EXPECT_EQ(HeldBlocks::mappedBytes(), before);

    // The block being filled goes with its filler once its values are back.
    {
        HeldBlocks short_lived;
        HeldBlocks::giveBack(short_lived.take(0));
        EXPECT_GT(HeldBlocks::mappedBytes(), before);
    }
    EXPECT_EQ(HeldBlocks::mappedBytes(), before);
}

std::vector<StoredText<qint64>> productTexts(int count, int renamed = -1)
{
    std::vector<StoredText<qint64>> texts;
    for (qint64 id = 1; id <= count; ++id) {
        const std::string name = (id == renamed ? "Renamed " : "Item ") + std::to_string((id * 7919) % count);
        const json::object row{{"id", id}, {"name", name}, {"sku", "S" + std::to_string(id)},
                               {"barcodes", json::array{json::object{{"barcode", "B" + std::to_string(id)}}}}};
        texts.push_back({id, QByteArray::fromStdString(Json::writeStd(row))});
    }
    return texts;
}

// A whole catalogue read afresh keeps its products in large blocks; a product the till keeps
// (a cart line) outlives the index it came from, and its memory goes back with it.
TEST(CatalogHeldProducts, AProductOutlivesItsBuildAndTheBlocksGoBackWithTheLast)
{
    CatalogWorkers::builds().waitForDone();
    const std::size_t before = HeldBlocks::mappedBytes();
    const std::vector<StoredText<QString>> stock{
        {LocalDb::stockKey(17, 1), QByteArray::fromStdString(Json::writeStd(LocalDb::stockRecord(4)))}};
    std::optional<CatalogIndex> index = CatalogIndex::build(productTexts(20000), stock);
    ASSERT_EQ(index->browsable().size(), 20000);
    EXPECT_GT(HeldBlocks::mappedBytes(), before + 2 * kHeldMb);

    std::optional<Product> kept = index->findByCode(QStringLiteral("s17"))->product;
    const std::string asRead = Json::writeStd(kept->json());
    EXPECT_DOUBLE_EQ(kept->stockIn(1), 4);

    // Built beside it, the products whose records did not change are shared and the one that
    // did is read again on the heap: once the new index is gone, that product holds no block.
    const std::size_t withOne = HeldBlocks::mappedBytes();
    std::optional<Product> reRead;
    {
        CatalogIndex::Builder builder(stock, &*index);
        builder.addProducts(productTexts(20000, 5));
        const CatalogIndex next = builder.finish();
        reRead = next.findByCode(QStringLiteral("s5"))->product;
    }
    EXPECT_EQ(reRead->name(), QStringLiteral("Renamed 19595"));
    EXPECT_EQ(HeldBlocks::mappedBytes(), withOne) << "the build's lists and tables went with it";
    reRead.reset();

    index.reset();
    EXPECT_GT(HeldBlocks::mappedBytes(), before) << "the kept product holds its block";
    EXPECT_LT(HeldBlocks::mappedBytes(), before + 3 * kHeldMb);
    EXPECT_EQ(Json::writeStd(kept->json()), asRead);
    EXPECT_EQ(kept->name(), QStringLiteral("Item 14623"));
    kept.reset();
    EXPECT_EQ(HeldBlocks::mappedBytes(), before);
}

} // namespace
