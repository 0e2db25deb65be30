/*
 * Checks the store behind the fake server without any HTTP. State keeps its tables in a snapshot
 * file with a journal next to it: commit appends what changed, fromFile reads the snapshot and
 * replays the journal, and keepIn folds everything into a new snapshot. The file tests change a
 * State, commit it, load a second one from the same path and compare. The index tests stay in
 * memory and check that lookups, ids and remembered selections follow the rows however these were
 * changed, including through references handed out earlier.
 */
#include "fake_server.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace json = boost::json;
using FakeApi::Index;
using FakeApi::State;

namespace {

// A small store, kept in a temporary folder.
class StateFileTest : public ::testing::Test
{
protected:
    // Fills the store first and calls keepIn last, so the rows, the tenant and the token are
    // already in the file when a test loads it without a commit of its own. If the folder can't be
    // made, the fatal assertion keeps the test body from running.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        state.table("products") = json::array{json::object{{"id", 1}, {"name", "Tea"}, {"sku", "T-1"}},
                                              json::object{{"id", 2}, {"name", "Coffee"}, {"sku", "C-2"}},
                                              json::object{{"id", 3}, {"name", "Sugar"}, {"sku", "S-3"}}};
        state.record("tenant") = json::object{{"id", 1}, {"name", "Corner shop"}};
        state.issueToken(1);
        state.keepIn(path());
    }

    QString path() const { return m_dir.filePath(QStringLiteral("state.json")); }
    QString journal() const { return State::journalPath(path()); }
    qint64 journalSize() const { return QFileInfo(journal()).size(); }

    // Compares two stores by their serialised data, so the order of the rows counts as well as
    // their values.
    static QByteArray bytesOf(const State &s) { return FakeApi::toBytes(s.data()); }

    State state;

private:
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(StateFileTest, EveryKindOfChangeComesBackAfterARestart)
{
    struct Case
    {
        const char *name;
        std::function<void(State &)> change;
    };
    // The cases build on one another, since they share one file: the two appended rows make five
    // products, the shortened table drops Rice again, and the replaced table leaves just id 9 for
    // the last case to add to. Moving a case can change what the later ones work on.
    const Case cases[] = {
        {"a row taken by id", [](State &s) { (*s.findById("products", 2))["name"] = "Espresso"; }},
        {"a row taken by place", [](State &s) { s.rowAt("products", 0)["sku"] = nullptr; }},
        {"rows appended", [](State &s) {
             s.append("products", json::object{{"id", 4}, {"name", "Salt"}});
             s.append("products", json::object{{"id", 5}, {"name", "Rice"}});
         }},
        {"a new table", [](State &s) { s.append("notes", json::object{{"text", "ملاحظة"}}); }},
        {"a table shortened through the whole table", [](State &s) { s.table("products").pop_back(); }},
        {"a table replaced whole", [](State &s) { s.table("products") = json::array{json::object{{"id", 9}}}; }},
        {"a record", [](State &s) { s.record("tenant")["name"] = "Corner shop 2"; }},
        {"an append through a reference held from before", [](State &s) {
             // The table is handed out before the first commit and changed after it, with no
             // further call on the State in between. The second commit must still notice the new
             // row.
             json::array &products = s.table("products");
             s.commit();
             products.push_back(json::object{{"id", 6}, {"name", "Flour"}});
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from what the previous case left in the file, and keepIn then makes this State
        // the one whose commits are written there.
        State fresh = State::fromFile(path());
        fresh.keepIn(path());
        c.change(fresh);
        fresh.commit();
        const State restarted = State::fromFile(path());
        // The reloaded store is compared with the one in memory, not with a fixed text, so
        // replaying the journal must give exactly what the change produced.
        EXPECT_EQ(bytesOf(restarted), bytesOf(fresh));
    }
}

TEST_F(StateFileTest, TokensIssuedAndRevokedComeBackAndNeverRepeat)
{
    const QString kept = state.issueToken(2);
    const QString revoked = state.issueToken(3);
    // Issued and revoked before a single commit, so the file has to carry the final state of both
    // tokens.
    state.revokeToken(revoked);
    state.commit();

    State restarted = State::fromFile(path());
    EXPECT_EQ(restarted.userForToken(kept), 2);
    EXPECT_FALSE(restarted.userForToken(revoked));
    // A token made after the restart is a new one, not one a revoked session once held.
    const QString next = restarted.issueToken(3);
    // The revoked token is no longer valid, yet it must not be handed out again, or an old session
    // would come back to life as user 3.
    EXPECT_NE(next, revoked);
    EXPECT_NE(next, kept);
}

TEST_F(StateFileTest, AWriteJournalsWhatItChangedNotTheWholeStore)
{
    json::array &products = state.table("products");
    // Continues after the three rows of SetUp, which gives 2000 products and a snapshot far larger
    // than one change.
    for (qint64 id = 4; id <= 2000; ++id)
        products.push_back(json::object{{"id", id}, {"name", "Product " + std::to_string(id)}, {"sku", "P-" + std::to_string(id)}});
    state.keepIn(path()); // the folded snapshot holds them
    const qint64 snapshot = QFileInfo(path()).size();

    // Measured after the fold, so the difference below is the cost of one commit and not of the
    // rows added above.
    const qint64 before = journalSize();
    (*state.findById("products", 1500))["name"] = "Renamed";
    state.append("products", json::object{{"id", 2001}, {"name", "New"}});
    state.commit();
    const qint64 line = journalSize() - before;
    EXPECT_GT(line, 0);
    // One renamed row and one appended row have to fit in under 300 bytes. Writing the whole
    // table, or every row after the changed one, would go far beyond that.
    EXPECT_LT(line, 300) << "of a snapshot of " << snapshot << " bytes";

    // Reading changes nothing, so it writes nothing.
    (void)state.find("products", 7);
    (void)state.rows("products");
    state.commit();
    // find and rows are the reading counterparts of findById and table, so a commit after them
    // leaves the journal at the same length.
    EXPECT_EQ(journalSize() - before, line);
}

TEST_F(StateFileTest, AJournalCutShortByAKillKeepsEveryWholeLine)
{
    (*state.findById("products", 1))["name"] = "Green tea";
    state.commit();
    QFile file(journal());
    ASSERT_TRUE(file.open(QIODevice::Append));
    // Half an entry: the text stops inside a key, with no closing brackets and no newline, as when
    // the process dies in the middle of a write.
    file.write(R"([{"set":"products","at":1,"value":{"id":2,"na)");
    file.close();

    State restarted = State::fromFile(path());
    // The complete line before the broken one is replayed, and the broken one is dropped whole, so
    // row 2 keeps its old name.
    EXPECT_EQ(restarted.find("products", 1)->at("name"), "Green tea");
    EXPECT_EQ(restarted.find("products", 2)->at("name"), "Coffee");

    // Kept there again, the broken line is folded away and later writes replay cleanly.
    restarted.keepIn(path());
    (*restarted.findById("products", 2))["name"] = "Mocha";
    // This write goes into the journal begun by keepIn, not behind the half line, where it could
    // not be read back.
    restarted.commit();
    const State again = State::fromFile(path());
    EXPECT_EQ(again.find("products", 1)->at("name"), "Green tea");
    EXPECT_EQ(again.find("products", 2)->at("name"), "Mocha");
}

TEST_F(StateFileTest, AJournalLeftFromAnOlderSnapshotIsNotReplayed)
{
    (*state.findById("products", 1))["name"] = "Old name";
    state.commit();
    // Sets aside the journal that belongs to the first snapshot, so that it can be put back beside
    // a later one.
    QFile::copy(journal(), journal() + QStringLiteral(".old"));

    // The next start folds the journal in; a later write is folded in by the start after.
    State second = State::fromFile(path());
    second.keepIn(path());
    (*second.findById("products", 1))["name"] = "New name";
    second.commit();
    State third = State::fromFile(path());
    third.keepIn(path());

    // Killed after the snapshot was replaced but before its journal was emptied.
    QFile::remove(journal());
    QFile::copy(journal() + QStringLiteral(".old"), journal());
    // Replaying the old journal would bring back "Old name"; the newer snapshot must win.
    EXPECT_EQ(State::fromFile(path()).find("products", 1)->at("name"), "New name");
}

TEST(FakeApiIndex, LookupsFollowEveryWayRowsChange)
{
    const Index bySku = Index::field("sku");
    struct Case
    {
        const char *name;
        std::function<void(State &)> change;
        // Places are positions in the array counted from 0, not ids.
        std::vector<std::size_t> a, b; // places found under "A" and "B" afterwards
    };
    // Before each change the SKUs are A, B, A, so A is at places 0 and 2 and B at 1. Removing the
    // first row moves the others up, which gives B at 0 and A at 1: the index has to follow
    // shifted rows as well as changed values.
    const Case cases[] = {
        {"unchanged", [](State &) {}, {0, 2}, {1}},
        {"a row taken by id", [](State &s) { (*s.findById("items", 1))["sku"] = "B"; }, {2}, {0, 1}},
        {"a row taken by place", [](State &s) { s.rowAt("items", 2)["sku"] = nullptr; }, {0}, {1}},
        {"appended", [](State &s) { s.append("items", json::object{{"id", 4}, {"sku", "A"}}); }, {0, 2, 3}, {1}},
        {"a whole table", [](State &s) { s.table("items").erase(s.table("items").begin()); }, {1}, {0}},
        {"a reference held across lookups", [&](State &s) {
             // The lookup between taking the reference and using it brings the index up to date
             // too early; the row pushed afterwards must still be found, at place 3.
             json::array &items = s.table("items");
             (void)s.lookup("items", bySku, "A");
             items.push_back(json::object{{"id", 5}, {"sku", "B"}});
         }, {0, 2}, {1, 3}},
        {"a row changed after another lookup in its table", [&](State &s) {
             json::object &row = *s.findById("items", 2);
             (void)s.lookup("items", bySku, "A");
             // The row is written after a lookup has already dealt with the table, so
             // settleChanges is needed before the next lookup can be relied on to see it.
             row["sku"] = "A";
             s.settleChanges(); // the end of the request
         }, {0, 1, 2}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        State s;
        s.table("items") = json::array{json::object{{"id", 1}, {"sku", "A"}}, json::object{{"id", 2}, {"sku", "B"}},
                                       json::object{{"id", 3}, {"sku", "A"}}};
        s.settleChanges();
        (void)s.lookup("items", bySku, "A"); // built before the change
        c.change(s);
        const auto found = [&](const char *key) {
            const auto places = s.lookup("items", bySku, key);
            return std::vector<std::size_t>(places.begin(), places.end());
        };
        EXPECT_EQ(found("A"), c.a);
        EXPECT_EQ(found("B"), c.b);
    }
}

TEST(FakeApiIndex, IdsAndNextIdFollowAppendsAndReplacements)
{
    State s;
    // 7.0 is found as id 7 at place 1, and 7.5 doesn't push the next id beyond 8.
    s.table("items") = json::array{json::object{{"id", 3}}, json::object{{"id", 7.0}}, json::object{{"id", 7.5}}};
    EXPECT_EQ(s.nextId("items"), 8);
    EXPECT_EQ(s.positionOf("items", 7), 1u);
    EXPECT_FALSE(s.find("items", 8));
    s.append("items", json::object{{"id", 8}});
    EXPECT_EQ(s.positionOf("items", 8), 3u);
    EXPECT_EQ(s.nextId("items"), 9);
    s.table("items") = json::array{json::object{{"id", 2}}};
    EXPECT_FALSE(s.find("items", 8));
    // The next id comes from the rows now in the table, so it falls back to 3 once the higher ids
    // are gone. A table that doesn't exist starts at 1.
    EXPECT_EQ(s.nextId("items"), 3);
    EXPECT_EQ(s.nextId("nothing"), 1);
}

TEST(FakeApiIndex, ASelectionIsWorkedOutAgainOnlyWhenItsTablesChange)
{
    State s;
    s.table("items") = json::array{json::object{{"id", 1}}, json::object{{"id", 2}}};
    s.settleChanges();
    int picked = 0;
    const auto select = [&] {
        // The selection is stored under a name with the tables it depends on, and the function
        // runs again when one of them has changed. The counter shows how often that happens; just
        // the length of the result matters here.
        return s.selection(QStringLiteral("all"), {"items"}, [&] {
            ++picked;
            return std::vector<std::size_t>(s.rows("items").size());
        });
    };
    EXPECT_EQ(select()->size(), 2u);
    EXPECT_EQ(select()->size(), 2u);
    (void)s.rows("other");
    // Two calls and a look at another table cost one run.
    EXPECT_EQ(picked, 1);

    s.append("items", json::object{{"id", 3}});
    EXPECT_EQ(select()->size(), 3u);
    (*s.findById("items", 1))["id"] = 1;
    s.settleChanges();
    EXPECT_EQ(select()->size(), 3u);
    // The third run comes from taking row 1 for writing, although its id was set to the value it
    // already had: the change counts, not the difference.
    EXPECT_EQ(picked, 3);
}
