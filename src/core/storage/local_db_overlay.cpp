/*
 * Keeps each store's unsettled writes in memory, so that a lookup can tell whether a pending write
 * decides a key or the file does. Writes and clears take effect here at once and append what they
 * replaced to the caller's undo list, for a rollback. Lookups skip batches up to the settled
 * number they are given, so pruning with that number changes no answer. The map holds views of the
 * store names, whose characters must outlive it.
 */
#include "core/storage/local_db_overlay.h"

void LocalDbOverlay::write(std::string_view store, const QString &key, std::optional<QByteArray> text, quint64 batch,
                           quint64 settled, std::vector<Undo> &undo)
{
    StoreState &state = m_stores[store];
    auto it = state.entries.find(key);
    // Taken before anything below changes the entry. A settled one may be recorded too; putting it
    // back changes no answer, as lookups skip it by its batch.
    undo.push_back({store, key, false, it == state.entries.end() ? std::nullopt : std::optional<Entry>(*it), {}});
    // An entry whose batch has settled says nothing any more: the file holds what it said.
    if (it != state.entries.end() && it->batch <= settled) {
        state.entries.erase(it);
        it = state.entries.end();
    }
    if (it == state.entries.end()) {
        Entry entry;
        entry.text = std::move(text);
        entry.batch = batch;
        // After a pending emptying of the store the key is new to it.
        entry.keepsPlace = state.clearedIn <= settled;
        entry.ordinal = ++m_ordinals;
        // A removal is stored as well, as an entry without text; if it were left out, find would
        // fall through to the file's old record.
        state.entries.insert(key, std::move(entry));
        return;
    }
    Entry &entry = *it;
    if (text && !entry.text) {
        // Removed, then written again: the record comes back at the end of a store in
        // first-write order.
        entry.keepsPlace = false;
        entry.ordinal = ++m_ordinals;
    }
    entry.text = std::move(text);
    entry.batch = batch;
}

void LocalDbOverlay::clear(std::string_view store, quint64 batch, std::vector<Undo> &undo)
{
    StoreState &state = m_stores[store];
    undo.push_back({store, {}, true, {}, state});
    state.entries.clear();
    state.clearedIn = batch;
}

void LocalDbOverlay::undo(std::vector<Undo> &undo)
{
    // Newest first: if a new key was written as A and then B, this puts back A and then removes
    // the key; oldest first would leave A behind.
    for (auto it = undo.rbegin(); it != undo.rend(); ++it) {
        StoreState &state = m_stores[it->store];
        if (it->whole)
            state = std::move(*it->state);
        else if (it->entry)
            state.entries.insert(it->key, std::move(*it->entry));
        else
            state.entries.remove(it->key);
    }
    undo.clear();
}

void LocalDbOverlay::prune(quint64 settled)
{
    for (auto it = m_stores.begin(); it != m_stores.end();) {
        StoreState &state = it->second;
        state.entries.removeIf([settled](const auto &entry) { return entry.value().batch <= settled; });
        if (state.clearedIn <= settled)
            state.clearedIn = 0;
        if (state.entries.isEmpty() && state.clearedIn == 0)
            it = m_stores.erase(it);
        else
            ++it;
    }
}

std::optional<std::optional<QByteArray>> LocalDbOverlay::find(std::string_view store, const QString &key,
                                                              quint64 settled) const
{
    const auto s = m_stores.find(store);
    if (s == m_stores.end())
        return std::nullopt;
    const auto entry = s->second.entries.constFind(key);
    // Asked before the clear, because clear drops the earlier entries and one found here came
    // after it. With a clear in batch 7, k written in batch 8 and 6 settled, k gives its text and
    // other keys count as removed.
    if (entry != s->second.entries.constEnd() && entry->batch > settled)
        return entry->text;
    if (s->second.clearedIn > settled)
        return std::optional<QByteArray>();
    return std::nullopt;
}

bool LocalDbOverlay::touches(std::string_view store, quint64 settled) const
{
    const auto s = m_stores.find(store);
    if (s == m_stores.end())
        return false;
    if (s->second.clearedIn > settled)
        return true;
    for (const Entry &entry : s->second.entries)
        if (entry.batch > settled)
            return true;
    return false;
}

bool LocalDbOverlay::cleared(std::string_view store, quint64 settled) const
{
    const auto s = m_stores.find(store);
    return s != m_stores.end() && s->second.clearedIn > settled;
}

// The pointers lead into the store's hash and hold only until it changes. The order is the hash's
// own, so first-write order needs a sort by ordinal; removals are listed too.
std::vector<std::pair<QString, const LocalDbOverlay::Entry *>> LocalDbOverlay::entries(std::string_view store,
                                                                                       quint64 settled) const
{
    std::vector<std::pair<QString, const Entry *>> live;
    const auto s = m_stores.find(store);
    if (s == m_stores.end())
        return live;
    for (auto it = s->second.entries.cbegin(); it != s->second.entries.cend(); ++it)
        if (it->batch > settled)
            live.emplace_back(it.key(), &it.value());
    return live;
}
