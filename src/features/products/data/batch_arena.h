#pragma once

#include <boost/json/memory_resource.hpp>
#include <boost/json/storage_ptr.hpp>

#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

// Memory for the maps read from one batch of records, on one thread. While the batch is read it
// hands out memory from large blocks without a lock, so a record's many small values cost no
// trip to the allocator each; the blocks go back all at once when the last value made in them
// goes, and are kept for the next arenas while a shelf is open (see keepFreedBlocks). A
// catalogue's maps are read, kept unchanged and dropped together, which is the one case where
// this pays.
//
// Once sealed it may be reached from any thread (a map made here copied, a value added to
// one): that memory comes from the ordinary heap and goes back there, and nothing is taken
// from the blocks any more.
class BatchArena final : public boost::json::memory_resource
{
public:
    // A shared handle for the maps to carry, and the arena itself to seal.
    static std::pair<boost::json::storage_ptr, BatchArena *> make();

    // From now on blocks let go of are kept for the next arenas, no more of them than live
    // arenas hold: called as a build starts that another is likely to follow.
    static void keepFreedBlocks();
    // Hands the kept blocks back to the system and keeps none until keepFreedBlocks is called
    // again: for when no build is expected.
    static void releaseShelf();
    static std::size_t shelvedBytes();

    // Tells where it was made: the shared handle wraps the arena in a holder of its own.
    explicit BatchArena(BatchArena **made) { *made = this; }
    ~BatchArena() override;
    BatchArena(const BatchArena &) = delete;
    BatchArena &operator=(const BatchArena &) = delete;

    // From now on memory comes from the heap. Called by the thread that read the batch, before
    // any other thread can see a map made here.
    void seal() { m_sealed.store(true, std::memory_order_release); }

private:
    struct Block
    {
        std::byte *begin;
        std::byte *end;
    };

    void *do_allocate(std::size_t bytes, std::size_t align) override;
    void do_deallocate(void *p, std::size_t bytes, std::size_t align) override;
    bool do_is_equal(const boost::json::memory_resource &other) const noexcept override { return this == &other; }

    bool owns(const void *p) const;
    void grow(std::size_t atLeast);

    std::atomic<bool> m_sealed{false};
    std::vector<Block> m_blocks;
    std::byte *m_next = nullptr;
    std::byte *m_end = nullptr;
};
